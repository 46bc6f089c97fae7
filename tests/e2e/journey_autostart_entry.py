#!/usr/bin/python3
"""Start at log-in switched on from the settings screen: the autostart entry passes the desktop's
own validator and `gio launch` of it starts the bundle it was written by, for the build's bundle
and for a copy in a folder whose name has spaces and both kinds of quote; switched off again, the
entry goes."""
import os
import shutil
import subprocess
from pathlib import Path

from harness.accessibility import SWITCH_ROLES, Ui
from harness.base import BUNDLE_DIR, check, log, wait_for
from harness.session import journey
from peers import program

ODD_FOLDER = "Vantorel \"e2e\" it's here"


def autostart_entries():
    return sorted((Path(os.environ["XDG_CONFIG_HOME"]) / "autostart").glob("*.desktop"))


def open_settings(app):
    app.ui.find(name="Followed channels", role="tool bar", timeout=30)
    app.ui.click(name="Settings", role="push button")
    app.ui.find(name="Settings", role="tool bar", timeout=20)


def start_at_login_switch(app):
    return app.ui.scroll_to(name="Start at log-in", role=SWITCH_ROLES)


def processes_of(binary):
    """Pids of the processes running `binary`."""
    pids = []
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                if os.path.realpath(entry / "exe") == str(binary):
                    pids.append(int(entry.name))
            except OSError:
                continue
    return pids


@journey("e2e_autostart_entry")
def run(s):
    validate = program("desktop-file-validate", "/usr/bin/desktop-file-validate")
    gio = program("gio", "/usr/bin/gio")
    s.start_tray_host()
    s.start_notification_server()
    s.start_stack()
    s.seed_account()
    # The copy lives outside the profile that the artifacts keep.
    odd = Path(os.environ["XDG_RUNTIME_DIR"]) / ODD_FOLDER
    shutil.copytree(BUNDLE_DIR, odd, symlinks=True)

    for case, bundle in (("build", BUNDLE_DIR), ("odd-folder", odd)):
        binary = Path(os.path.realpath(bundle / "vantorel"))
        app = s.start_app(bundle=bundle)
        if case == "build":
            s.sign_in(app)
        open_settings(app)
        switch = start_at_login_switch(app)
        check(not switch.checked and not autostart_entries(), f"{case}: start at log-in is off at first: "
              f"{switch.states()}, {autostart_entries()}")
        switch.click(within=app.ui.frame())
        entries = wait_for(f"{case}: the autostart entry", autostart_entries, 10)
        check(len(entries) == 1, f"{case}: one autostart entry: {entries}")
        entry = entries[0]
        wait_for(f"{case}: the switch on", lambda: start_at_login_switch(app).checked, 10)
        s.screenshot(f"{case}-start-at-log-in-on")
        (s.dir / f"{case}-{entry.name}").write_bytes(entry.read_bytes())

        checked = subprocess.run([validate, str(entry)], capture_output=True, text=True)
        check(checked.returncode == 0 and not (checked.stdout + checked.stderr).strip(),
              f"{case}: desktop-file-validate accepts the entry ({checked.returncode}): "
              f"{checked.stdout}{checked.stderr}\n{entry.read_text()}")

        # As the session starts it at log-in: the running copy is gone, `gio launch` reads the entry.
        item = s.tray_item(app.pid)
        item.choose("Quit")
        check(app.wait_exit(20) == 0, f"{case}: the application quits from the tray with 0")
        # The started program keeps gio's output: a file, so that nothing waits for it to close.
        output = s.dir / f"{case}-gio-launch.log"
        with open(output, "wb") as out:
            launched = subprocess.run([gio, "launch", str(entry)], env=s.app_environment(), stdout=out,
                                      stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, timeout=30)
        check(launched.returncode == 0, f"{case}: gio launch {entry.name} ended with {launched.returncode}: "
              f"{output.read_text(errors='replace')[-1000:]}")
        pid = wait_for(f"{case}: {binary} started by gio launch", lambda: processes_of(binary), 15)[0]
        s._closers.append(lambda pid=pid: _end(pid))
        log(f"{case}: gio launch started {binary} as {pid}")
        ui = Ui(pid)
        ui.wait_application(30)
        ui.find(name="Followed channels", role="tool bar", timeout=30)
        s.screenshot(f"{case}-started-by-gio-launch")

        # Switched off in the started copy, the entry goes.
        ui.click(name="Settings", role="push button")
        ui.find(name="Settings", role="tool bar", timeout=20)
        switch = ui.scroll_to(name="Start at log-in", role=SWITCH_ROLES)
        check(switch.checked, f"{case}: the started copy shows start at log-in on")
        switch.click(within=ui.frame())
        wait_for(f"{case}: the autostart entry to go", lambda: not autostart_entries(), 10)
        s.tray_item(pid).choose("Quit")
        wait_for(f"{case}: the started copy to end", lambda: pid not in processes_of(binary), 20)


def _end(pid):
    try:
        os.kill(pid, 15)
    except ProcessLookupError:
        pass


if __name__ == "__main__":
    run()
