#!/usr/bin/python3
"""The notification-area icon under xfce4-panel (its systray plug-in alone): the icon registers
with the panel, its menu has the entries and check states it should (the panel draws it on a
right click), a menu choice through the panel's menu protocol switches start at log-in, a click
on the icon brings the hidden window back, and "Quit" from the menu ends the program with 0."""
import subprocess
from pathlib import Path

from harness.base import check, log, wait_for
from harness.session import journey
from peers.xfce_panel import XfcePanel

# (label, toggle type, checked) of the menu on a first start: start at log-in off, minimise-to-tray on.
FIRST_MENU = [("Open Vantorel", "", None), ("Start at log-in", "checkmark", False),
              ("Minimise to tray on close", "checkmark", True), ("", "separator", None), ("Quit", "", None)]


def menu_of(item):
    """(label, toggle type or "separator", checked or None) of each entry; fails on a disabled one."""
    entries = []
    for _, label, props in item.menu_items():
        check(bool(props.get("enabled", True)), f"the menu entry {label!r} is enabled: {props}")
        check(bool(props.get("visible", True)), f"the menu entry {label!r} is visible: {props}")
        if str(props.get("type", "")) == "separator":
            entries.append(("", "separator", None))
            continue
        toggle = str(props.get("toggle-type", ""))
        entries.append((label, toggle, bool(int(props.get("toggle-state", 0))) if toggle else None))
    return entries


def autostart_entries():
    return sorted((Path(__import__("os").environ["XDG_CONFIG_HOME"]) / "autostart").glob("*.desktop"))


@journey("e2e_tray_xfce_panel")
def run(s):
    panel = XfcePanel(s)
    s.start_notification_server()
    s.start_stack()
    app = s.start_app()
    app.ui.find(name="Sign in with Google", role="push button", timeout=30)

    item = panel.item_of(app.pid)
    shown = {key: str(item.properties.get(key, "")) for key in ("Title", "Status")}
    check(shown == {"Title": "Vantorel", "Status": "Active"}, f"the panel's icon is Vantorel's, shown: {shown}")
    menu = menu_of(item)
    check(menu == FIRST_MENU, f"the tray menu on a first start:\n  {menu}\nnot\n  {FIRST_MENU}")
    s.screenshot("panel-with-icon")
    # The panel draws the menu on a right click on the icon.
    panel.click_icon("3")
    s.screenshot("panel-menu")
    subprocess.run(["xdotool", "key", "Escape"], check=True)

    # A choice as the panel makes it: start at log-in goes on and the rebuilt menu shows it.
    check(not autostart_entries(), f"no autostart entry on a first start: {autostart_entries()}")
    item.choose("Start at log-in")
    wait_for("the autostart entry", autostart_entries, 10)
    wait_for("the menu to show start at log-in checked",
             lambda: menu_of(item)[1] == ("Start at log-in", "checkmark", True), 10)
    wait_for("the setting stored", lambda: s.stored_settings().get("vtrl_win_start_on_boot") is True, 10)
    item.choose("Start at log-in")
    wait_for("the autostart entry to go", lambda: not autostart_entries(), 10)
    wait_for("the menu to show start at log-in unchecked", lambda: menu_of(item) == FIRST_MENU, 10)

    # Closing hides the window (minimise-to-tray is on); activating the icon shows it again.
    app.close_window()
    wait_for("the window to be hidden", lambda: not app.window_visible(), 10)
    check(app.running(), "the application keeps running in the panel")
    s.screenshot("window-hidden")
    panel.click_icon("1")
    wait_for("the window to be shown again by a click on the icon", app.window_visible, 10)
    s.screenshot("window-shown-by-click")

    item.choose("Quit")
    code = app.wait_exit(20)
    check(code == 0, f"quitting from the menu ends the process with 0, not {code}")
    wait_for("the icon to leave the panel", lambda: not panel.items(), 10)
    s.screenshot("panel-after-quit")
    log("quit from the panel's menu with 0")


if __name__ == "__main__":
    run()
