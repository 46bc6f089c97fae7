#!/usr/bin/python3
"""Settings: the theme mode and the alert sound survive a restart; with the sound off an alert's
notification is silent; five taps on the version line reveal "Receive test builds", and switching
it on registers the device again with "isTest" true."""
from harness.accessibility import SWITCH_ROLES
from harness.base import CHANNELS, USER_UID, check, log, wait_for
from harness.session import journey

ROW_ROLES = ("radio button", "push button")


def open_settings(app):
    app.ui.find(name="Followed channels", role="tool bar", timeout=30)
    app.ui.click(name="Settings", role="push button")
    app.ui.find(name="Settings", role="tool bar", timeout=20)
    return app.ui.find(name="Alert sound", role=SWITCH_ROLES, timeout=20)


@journey("e2e_settings")
def run(s):
    harbor_id, harbor = CHANNELS["harbor"]
    s.set_up(enabled=[harbor_id])
    app = s.start_signed_in()

    sound = open_settings(app)
    check(s.page_is_dark(app, "settings-dark"), "a first start shows the dark theme")
    app.ui.click(name="Light", role=ROW_ROLES)
    wait_for('"light" stored', lambda: s.stored_settings().get("tarvik_theme_mode") == "light", 10)
    wait_for("the light theme on screen", lambda: not s.page_is_dark(app, "settings-light"), 10, 1)
    check(sound.checked, "the alert sound is on by default")
    sound.click(within=app.ui.frame())
    wait_for("the sound switch to go off",
             lambda: not app.ui.find(name="Alert sound", role=SWITCH_ROLES).checked, 10)
    wait_for("the sound setting stored", lambda: s.stored_settings().get("vtrl_notif_sound") is False, 10)

    s.quit_by_closing(app)
    app = s.start_app()
    sound = open_settings(app)
    check(not s.page_is_dark(app, "settings-after-restart"), "the light theme survives the restart")
    check(s.stored_settings().get("tarvik_theme_mode") == "light", "the stored mode stays light")
    check(not sound.checked, "the sound stays off after the restart")

    wait_for("the first poll", lambda: s.polls(), 20)
    s.backend.emit_alert(channelId=harbor_id, kind="live")
    toast = s.wait_notification("the alert's notification", lambda c: c["summary"] == f"{harbor} is LIVE", 40)
    check(toast["hints"].get("suppress-sound") is True, f"the notification is silent: {toast['hints']}")

    # The version line reveals the test-build switch after five taps.
    # The test-build line ("Version 1.0.5 (Build 13)"), not the footer's version line above it.
    version = app.ui.scroll_to(contains="Version 1.0.5 (Build")
    check(not app.ui.exists(name="Receive test builds"), "the test-build switch is hidden at first")
    frame = app.ui.frame()
    for _ in range(5):
        version.click(within=frame)
    app.ui.scroll_to(name="Receive test builds")
    switch = app.ui.following("Receive test builds", "check box")
    s.screenshot("test-builds-revealed")
    check(not switch.checked, "test builds are off until switched on")
    registrations = len(s.backend.calls("POST", "/devices"))
    switch.click(within=frame)
    wait_for("the flag stored", lambda: s.stored_settings().get("tarvik_receive_test_builds") is True, 10)
    again = wait_for("the device registered again",
                     lambda: s.backend.calls("POST", "/devices")[registrations:], 15)
    check(again[-1]["body"].get("isTest") is True, f"registered as a test device: {again[-1]['body']}")
    devices = s.backend.state(USER_UID)["devices"]
    check(len(devices) == 1 and all(d["isTest"] for d in devices.values()),
          f"the back end holds the one device, as a test device: {devices}")
    log(f"devices: {devices}")


if __name__ == "__main__":
    run()
