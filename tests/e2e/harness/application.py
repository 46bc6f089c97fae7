"""The bundle's process: its environment (this session's display, buses, profile and build
settings), its windows and its end."""
import os
import signal
import subprocess
from pathlib import Path

from harness.accessibility import Ui
from harness.base import BUNDLE_DIR, DEVSTACK, Failure, check, log, read_json, wait_for
from harness.display import x_map_state, x_send_close, x_windows_of


class App:
    def __init__(self, session, index, proc, log_path):
        self.session = session
        self.index = index
        self.proc = proc
        self.log_path = log_path
        self.ui = Ui(proc.pid)

    @property
    def pid(self):
        return self.proc.pid

    def running(self):
        return self.proc.poll() is None

    def log_text(self):
        try:
            return Path(self.log_path).read_text(encoding="utf-8", errors="replace")
        except OSError:
            return ""

    def windows(self, visible_only=False):
        return x_windows_of(self.pid, visible_only)

    def main_window(self, timeout=20):
        return wait_for("the application's top-level window",
                        lambda: next(iter(self.windows(visible_only=True)), None), timeout)

    def window_visible(self):
        return any(x_map_state(w) == "IsViewable" for w in self.windows())

    def close_window(self):
        """Closes the top-level window as a window manager would."""
        windows = self.windows(visible_only=True)
        check(windows, "the application shows no window to close")
        for w in windows:
            x_send_close(w)

    def wait_exit(self, timeout=20):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the application (pid {self.pid}) did not end within {timeout} s")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(5)



class AppSteps:
    """The application part of a Session (which gives it `dir`, `apps`, `_spawn` and `settings_path`)."""

    @property
    def settings_file(self):
        """The application's settings store in the private profile."""
        base = Path(os.environ.get("XDG_CONFIG_HOME", Path.home() / ".config"))
        return base / "Tarvik App Development" / "Vantorel" / "settings.json"

    def stored_settings(self):
        return read_json(self.settings_file, {}) or {}

    def start_app(self, env=None, wait_ui=True, bundle=BUNDLE_DIR):
        """Starts the host program of `bundle` (the build's bundle unless named)."""
        binary = Path(bundle) / "vantorel"
        check(binary.exists(), f"the bundle is not built: {binary} is missing (scripts/build)")
        index = len(self.apps) + 1
        log_path = self.dir / f"app-{index}.log"
        proc = self._spawn(f"app-{index}", [str(binary)], env=self.app_environment(env), stdout=log_path)
        app = App(self, index, proc, log_path)
        self.apps.append(app)
        if wait_ui:
            app.ui.wait_application(30)
        log(f"application {index} started (pid {proc.pid})")
        return app

    def app_environment(self, env=None):
        """The environment the application runs with: this session's display, buses and
        profile, the stack's build settings, the browser stand-in as the default browser."""
        check(self.settings_path, "start_stack() before start_app()")
        run_env = os.environ.copy()
        for key in ("QT_QPA_PLATFORM", "QT_QUICK_BACKEND", "QT_QUICK_CONTROLS_STYLE"):
            run_env.pop(key, None)
        run_env.update({
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "VANTOREL_BUILD_SETTINGS": str(self.settings_path),
            "VANTOREL_FAKE_BROWSER_LOG": str(self.dir / "browser.log"),
            # The browser stand-in is the desktop's default browser (GIO finds its .desktop file).
            "PATH": f"{DEVSTACK / 'auth' / 'bin'}:{run_env.get('PATH', '')}",
            "XDG_DATA_DIRS": f"{DEVSTACK / 'auth' / 'desktop'}:{run_env.get('XDG_DATA_DIRS') or '/usr/local/share:/usr/share'}",
            "LC_ALL": "C.UTF-8",
        })
        run_env.update(env or {})
        return run_env

    def quit_by_closing(self, app, timeout=20):
        """Closes the window (without a tray, closing quits) and waits for the process to end."""
        app.close_window()
        code = app.wait_exit(timeout)
        check(code == 0, f"the application ended with {code}, not 0")
        log(f"application {app.index} ended with 0")
