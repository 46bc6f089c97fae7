#!/usr/bin/python3
"""Damaged settings and settings of the build the rules refuse:

  - a stored alert cursor that is not an integer: alert sync starts from now (logged once), the
    next alert is shown and its cursor replaces the bad value;
  - a stored "start with Windows" that is not a boolean fails the window step of start-up; once
    minimise-to-tray is switched on from the tray menu, closing the window still ends the program;
  - a back-end address the build-settings rules refuse: the start-up error screen with its text
    (no blank window, no tray icon), and closing it ends the program."""
import contextlib
import json
import time

from harness.base import CHANNELS, check, Failure, log, read_json, wait_for
from harness.session import journey


@journey("e2e_damaged_settings")
def run(s):
    harbor_id, harbor = CHANNELS["harbor"]
    s.set_up(enabled=[harbor_id], tray=True)
    s.settings_file.parent.mkdir(parents=True, exist_ok=True)
    s.settings_file.write_text(json.dumps({"vtrl_alert_cursor": "soon", "vtrl_win_start_on_boot": "yes",
                                           "vtrl_win_minimise_to_tray": False}))

    started_ms = int(time.time() * 1000)
    app = s.start_signed_in()
    first = wait_for("the first poll", lambda: s.polls(), 30)[0]
    since = first["query"].get("since", "")
    check(since.isdigit() and int(since) >= started_ms, f"alert sync starts from now: {first['query']}")
    text = app.log_text()
    check(text.count("AlertSyncService: the stored cursor is unusable, starting from now: ") == 1,
          f"the unusable cursor is logged once:\n{text}")
    check("Windows window/tray init failed (non-fatal): TypeError: setting 'vtrl_win_start_on_boot'" in text,
          f"the window step fails on the start-with-Windows value:\n{text}")

    title = "After the damage <i>&</i>"
    event = s.backend.emit_alert(channelId=harbor_id, kind="live", title=title)["event"]
    toast = s.wait_notification("the alert's notification", lambda c: c["summary"] == f"{harbor} is LIVE", 40)
    s.check_toast(toast, title)
    wait_for("the alert's cursor to replace the bad value",
             lambda: s.stored_settings().get("vtrl_alert_cursor") == event["createdAt"], 10)
    log(f"cursor {s.stored_settings()['vtrl_alert_cursor']} replaced the bad value")

    item = s.tray_item(app.pid)
    item.choose("Minimise to tray on close")
    wait_for("minimise-to-tray stored on", lambda: s.stored_settings().get("vtrl_win_minimise_to_tray") is True, 10)
    s.screenshot("before-close")
    app.close_window()
    code = app.wait_exit(20)
    check(code == 0, f"closing ends the program with 0, not {code}")
    log("with the window step failed, closing ended the program")

    # A plain-http back end that is not on loopback is refused by the build-settings rules.
    settings = read_json(s.settings_path)
    settings["apiBaseUrl"] = "http://backend.example"
    refused = s.dir / "build_settings_refused.json"
    refused.write_text(json.dumps(settings, indent=2) + "\n")
    app = s.start_app(env={"VANTOREL_BUILD_SETTINGS": str(refused)})
    app.ui.find(name="Vantorel failed to start", timeout=30)
    shown = "\n".join(app.ui.texts())
    check("Could not set up the connection to the back end." in shown and "http://backend.example" in shown,
          f"the error screen tells what failed: {shown!r}")
    check("Start-up failed: could not set up the connection to the back end: " in app.log_text(),
          "the failure is logged")
    s.screenshot("refused-back-end")
    icon = None
    with contextlib.suppress(Failure):  # the tray would start after the first frame
        icon = s.tray_item(app.pid, timeout=3)
    check(icon is None, "no tray icon beside the error screen")
    app.close_window()
    code = app.wait_exit(20)
    check(code == 0, f"closing the error screen ends the program with 0, not {code}")


if __name__ == "__main__":
    run()
