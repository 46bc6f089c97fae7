#!/usr/bin/python3
"""Closing the window with minimise-to-tray on hides it and leaves the icon; "Quit" from the tray
menu ends the process with exit code 0."""
from harness.base import check, log, wait_for
from harness.session import journey


@journey("e2e_tray_quit")
def run(s):
    s.start_tray_host()
    s.start_notification_server()
    s.start_stack()
    app = s.start_app()
    app.ui.find(name="Sign in with Google", role="push button", timeout=30)

    item = s.tray_item(app.pid)
    check(str(item.properties.get("Title", "")) == "Vantorel", f"the icon's title: {item.properties.get('Title')}")
    labels = [label for _, label, _ in item.menu_items()]
    check(labels[:1] == ["Open Vantorel"] and "Quit" in labels, f"the tray menu: {labels}")
    check(s.stored_settings().get("vtrl_win_minimise_to_tray", True) is True, "minimise-to-tray is on by default")

    s.screenshot("before-close")
    app.close_window()
    wait_for("the window to be hidden", lambda: not app.window_visible(), 10)
    check(app.running(), "the application keeps running in the tray")
    check(s.tray_item(app.pid, timeout=5), "the icon is still there")
    s.screenshot("hidden")

    item.choose("Quit")
    code = app.wait_exit(20)
    check(code == 0, f"quitting from the tray ends the process with 0, not {code}")
    wait_for("the icon to go", lambda: not s.tray_items(), 10)
    log("quit from the tray with 0")


if __name__ == "__main__":
    run()
