#!/usr/bin/python3
"""The Debian package the build makes, installed in a throw-away root (dpkg-deb -x) and started
through its launcher bin/vantorel: the window "Vantorel" at 1280x720 with the sign-in screen, the
log-on entry naming the launcher, the settings in the user's own folders, and removing the
installed files leaves those settings."""
import json
import os
import shutil
import subprocess

from harness.base import BUILD_DIR, check, log, wait_for
from harness.session import journey

PACKAGE_DIR = BUILD_DIR / "package"


def built_package():
    packages = sorted(PACKAGE_DIR.glob("vantorel_*.deb"))
    check(len(packages) == 1, f"one package in {PACKAGE_DIR} (made by the package_deb test): {packages}")
    return packages[0]


def window_geometry(window):
    out = subprocess.run(["xwininfo", "-id", str(window)], capture_output=True, text=True).stdout
    fields = dict(line.strip().split(":", 1) for line in out.splitlines() if ":" in line)
    return int(fields["Width"]), int(fields["Height"]), fields.get("xwininfo", "")


@journey("e2e_package")
def run(s):
    package = built_package()
    root = s.dir / "root"
    r = subprocess.run(["dpkg-deb", "-x", str(package), str(root)], capture_output=True, text=True)
    check(r.returncode == 0, f"dpkg-deb -x failed: {r.stderr}")
    launcher = root / "usr" / "bin" / "vantorel"
    check(launcher.is_symlink() and launcher.resolve() == (root / "usr/lib/vantorel/vantorel").resolve(),
          f"the launcher leads to the installed host: {launcher} -> {os.readlink(launcher)}")
    log(f"installed {package.name} in {root}")

    s.start_stack()
    # Start at log-on on before the first start, so that the start writes the log-on entry.
    s.settings_file.parent.mkdir(parents=True, exist_ok=True)
    s.settings_file.write_text(json.dumps({"vtrl_win_start_on_boot": True}))
    # The harness starts "<bundle>/vantorel": here that is the installed launcher.
    app = s.start_app(bundle=launcher.parent)
    app.ui.find(name="Sign in with Google", role="push button", timeout=40)
    window = app.main_window()
    width, height, title = window_geometry(window)
    check((width, height) == (1280, 720), f"the window is 1280x720, not {width}x{height}")
    check('"Vantorel"' in title, f"the window is named Vantorel: {title}")
    s.screenshot("installed-sign-in")

    exe = os.readlink(f"/proc/{app.pid}/exe")
    check(exe == str((root / "usr/lib/vantorel/vantorel").resolve()), f"runs the installed host: {exe}")
    entry = s.settings_file.parents[2] / "autostart" / "Vantorel.desktop"
    text = wait_for("the log-on entry", lambda: entry.exists() and entry.read_text(), 20)
    exec_line = next((line for line in text.splitlines() if line.startswith("Exec=")), "")
    check(exec_line == f'Exec="{launcher}"', f"the log-on entry starts the launcher: {exec_line!r}")
    check(app.running(), "the installed program runs")
    app.stop()
    check(s.settings_file.exists(), "the settings are in the user's folder")

    # Removing the installed files does not touch the user's folders.
    stored = s.settings_file.read_bytes()
    shutil.rmtree(root)
    check(s.settings_file.read_bytes() == stored, "the user's settings outlive the removed package")
    log("the installed program ran from its own folder; removed again")


if __name__ == "__main__":
    run()
