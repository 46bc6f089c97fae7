"""One journey: the session that holds its processes, stack, desktop and applications, and
@journey, which runs a journey's body in one and gives its exit status."""
import contextlib
import functools
import os
import shutil
import signal
import stat
import subprocess
import sys
import traceback

from harness.accessibility import atspi
from harness.application import AppSteps
from harness.base import ARTIFACTS, log, wait_for
from harness.desktop import DesktopSteps
from harness.display import DisplaySteps
from harness.stack import StackSteps
from harness.tokens import TokenRecorder, scan_for_tokens


class Session(DisplaySteps, StackSteps, DesktopSteps, AppSteps):
    def __init__(self, name):
        self.name = name
        self.dir = ARTIFACTS / name
        if self.dir.exists():
            shutil.rmtree(self.dir)
        self.dir.mkdir(parents=True)
        self.tokens = TokenRecorder(self.dir / "issued-tokens.json")
        self._processes = []  # (name, Popen) started here, stopped in reverse order
        self._closers = []
        self.apps = []
        self.backend = None
        self.web = None
        self.settings_path = None
        self._shots = 0
        self._stack_env = None
        self.tray_record = None
        self.oauth_proxy = None
        self.notifications_path = None

    def _spawn(self, name, args, env=None, stdout=None):
        out = open(stdout or self.dir / f"{name}.log", "ab")
        proc = subprocess.Popen(args, env=env or os.environ.copy(), stdout=out, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL, start_new_session=True)
        out.close()
        self._processes.append((name, proc))
        return proc

    def start_accessibility(self):
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        proc = self._spawn("at-spi-bus-launcher", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        self._wait_bus_name("org.a11y.Bus", proc)
        # The registry daemon answers on the accessibility bus once the first client asks.
        wait_for("the accessibility registry", lambda: atspi().Registry.getDesktop(0) is not None, 15)

    # -- the opening most journeys share ---------------------------------------------------------

    def set_up(self, enabled=(), tray=False):
        """The recording notification server (and, with `tray`, the tray host), the local stack,
        and the Google account known with live alerts on for the channel ids `enabled`."""
        if tray:
            self.start_tray_host()
        self.start_notification_server()
        self.start_stack()
        self.seed_account(enabled=enabled)

    def start_signed_in(self, env=None):
        """The application started (with `env` added to its environment) and signed in."""
        app = self.start_app(env=env)
        self.sign_in(app)
        return app

    # -- the end ------------------------------------------------------------------------------

    def on_failure(self):
        with contextlib.suppress(Exception):
            self.screenshot("failure")
        for app in self.apps:
            if app.running():
                with contextlib.suppress(Exception):
                    app.ui.dump(self.dir / f"app-{app.index}-accessibility-tree.txt")

    def close(self):
        for app in self.apps:
            with contextlib.suppress(Exception):
                app.stop()
        self._stop_stack()
        for closer in reversed(self._closers):
            with contextlib.suppress(Exception):
                closer()
        for name, proc in reversed(self._processes):
            if proc.poll() is None:
                with contextlib.suppress(Exception):
                    os.killpg(proc.pid, signal.SIGTERM)
                try:
                    proc.wait(10)
                except subprocess.TimeoutExpired:
                    with contextlib.suppress(Exception):
                        os.killpg(proc.pid, signal.SIGKILL)
                    proc.wait(5)
        self._copy_profile()

    def _copy_profile(self):
        target = self.dir / "profile"
        for key in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
            src = os.environ.get(key)
            if not src or not os.path.isdir(src):
                continue
            dest = target / key
            with contextlib.suppress(Exception):
                shutil.copytree(src, dest, symlinks=True, ignore_dangling_symlinks=True, dirs_exist_ok=True,
                                ignore=_not_regular)


def _not_regular(folder, names):
    skip = []
    for n in names:
        try:
            mode = os.lstat(os.path.join(folder, n)).st_mode
        except OSError:
            skip.append(n)
            continue
        if not (stat.S_ISREG(mode) or stat.S_ISDIR(mode)):
            skip.append(n)
    return skip



def journey(name):
    """Runs the decorated function as one journey: exit 0 on success, 1 on failure."""
    def decorate(body):
        @functools.wraps(body)
        def main():
            session = Session(name)
            status = 0
            try:
                session.start_display()
                session.start_accessibility()
                body(session)
                session.check_every_toast()
                log(f"PASS: {name}")
            except BaseException as error:
                status = 1
                print(f"FAILED: {name}: {error}", flush=True)
                traceback.print_exc()
                session.on_failure()
            finally:
                session.close()
                leaks = scan_for_tokens([session.dir], session.tokens.values())
                if leaks:
                    status = 1
                    for path, kind in leaks:
                        print(f"FAILED: a token the peers issued ({kind}) appears in {path}", flush=True)
                for app in session.apps:
                    tail = app.log_text().strip().splitlines()[-25:]
                    if tail and status == 1:
                        print(f"--- last lines of {app.log_path}:", *tail, sep="\n", flush=True)
                print(f"artifacts: {session.dir}", flush=True)
            sys.exit(status)
        return main
    return decorate

