#!/usr/bin/python3
"""A second start while the program runs (hidden in the tray) brings the running window back and
ends with 0: one process, one tray icon, one device registration, one notification per alert,
and no file of the profile touched by the second start."""
import hashlib
import os
from pathlib import Path

from harness.accessibility import SWITCH_ROLES
from harness.base import CHANNELS, USER_UID, check, log, wait_for
from harness.session import journey


def profile_files():
    """Every file below the private HOME and XDG folders, with its size, time and digest."""
    files = {}
    for key in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
        root = os.environ.get(key)
        for path in Path(root).rglob("*") if root else ():
            if path.is_file() and not path.is_symlink():
                st = path.stat()
                files[str(path)] = (st.st_size, st.st_mtime_ns, hashlib.sha256(path.read_bytes()).hexdigest())
    return files


@journey("e2e_single_instance")
def run(s):
    harbor_id, harbor = CHANNELS["harbor"]
    s.set_up(enabled=[harbor_id], tray=True)
    first = s.start_signed_in()
    wait_for("the first poll", lambda: s.polls(), 20)
    wait_for("the device registration", lambda: len(s.backend.state(USER_UID)["devices"]) == 1, 20)

    # A setting changed in the running program.
    first.ui.find(name="Followed channels", role="tool bar", timeout=30)
    first.ui.click(name="Settings", role="push button")
    first.ui.find(name="Settings", role="tool bar", timeout=20)
    sound = first.ui.find(name="Alert sound", role=SWITCH_ROLES, timeout=20)
    sound.click(within=first.ui.frame())
    wait_for("the sound setting stored", lambda: s.stored_settings().get("vtrl_notif_sound") is False, 10)

    first.close_window()
    wait_for("the window to be hidden in the tray", lambda: not first.window_visible(), 10)
    check(first.running(), "the program keeps running in the tray")
    registrations = len(s.backend.calls("POST", "/devices"))
    before = profile_files()

    second = s.start_app(wait_ui=False)
    code = second.wait_exit(20)
    check(code == 0, f"the second start ends with 0, not {code}")
    wait_for("the running window to be shown again", first.window_visible, 10)
    s.screenshot("shown-by-the-second-start")
    check(first.running(), "the first process still runs")
    check(len(s.tray_items()) == 1, f"one tray icon: {s.tray_items()}")
    check(len(s.backend.calls("POST", "/devices")) == registrations, "the second start registered no device")
    check(len(s.backend.state(USER_UID)["devices"]) == 1, "one device is registered")
    after = profile_files()
    changed = sorted(p for p in set(before) | set(after) if before.get(p) != after.get(p))
    check(not changed, f"the second start changed no file: {changed}")

    alert = s.backend.emit_alert(channelId=harbor_id, kind="live")["event"]
    toast = s.wait_notification("the alert's notification", lambda c: c["summary"] == f"{harbor} is LIVE", 40)
    check(toast["hints"].get("suppress-sound") is True, f"the sound stays off: {toast['hints']}")
    wait_for("the cursor to be stored",
             lambda: s.stored_settings().get("vtrl_alert_cursor") == alert["createdAt"], 10)
    s.wait_next_poll(40)
    shown = [c for c in s.notifications() if c["summary"] == f"{harbor} is LIVE"]
    check(len(shown) == 1, f"the alert is shown once, not {len(shown)} times")
    check(s.stored_settings().get("vtrl_notif_sound") is False, "the sound setting is kept")
    log("one instance: the second start handed on and ended with 0")


if __name__ == "__main__":
    run()
