"""xfce4-panel with its systray plug-in alone, along the bottom of the screen: the session's
StatusNotifierWatcher and its host, as on an Xfce desktop."""
import contextlib
import os
import subprocess
import time
from pathlib import Path

from harness.accessibility import Ui
from harness.base import check, wait_for
from harness.desktop import TrayItem
from peers import program

WATCHER = "org.kde.StatusNotifierWatcher"
PANEL_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=8;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="40"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray">
      <property name="icon-size" type="uint" value="32"/>
    </property>
  </property>
</channel>
"""


class XfcePanel:
    def __init__(self, session):
        binary = program("xfce4-panel", "/usr/bin/xfce4-panel")
        # The panel reads its layout through xfconf, which the session bus starts on demand.
        channels = Path(os.environ["XDG_CONFIG_HOME"]) / "xfce4" / "xfconf" / "xfce-perchannel-xml"
        channels.mkdir(parents=True, exist_ok=True)
        (channels / "xfce4-panel.xml").write_text(PANEL_CONFIG)
        self.proc = session._spawn("xfce4-panel", [binary, "--disable-wm-check"])
        self.ui = Ui(self.proc.pid)
        session._wait_bus_name(WATCHER, self.proc, 30)
        wait_for("the panel's tray host", lambda: self._watcher_property("IsStatusNotifierHostRegistered"), 15)

    def _watcher_property(self, name):
        import dbus
        watcher = dbus.SessionBus().get_object(WATCHER, "/StatusNotifierWatcher")
        return dbus.Interface(watcher, dbus.PROPERTIES_IFACE).Get(WATCHER, name)

    def items(self):
        """The items the panel has registered, as "service/path"."""
        check(self.proc.poll() is None, f"xfce4-panel ended with {self.proc.returncode}")
        return [str(i) for i in self._watcher_property("RegisteredStatusNotifierItems")]

    def item_of(self, pid, timeout=20):
        """The item that process `pid` registered with the panel."""
        def find():
            for address in self.items():
                service, _, path = address.partition("/")
                item = TrayItem(service + "/" + (path or "StatusNotifierItem"))
                if item.owner_pid() == pid:
                    return item
            return None
        return wait_for(f"a tray icon of process {pid} in the panel", find, timeout)

    def icon_buttons(self):
        """The icons the systray plug-in draws, as the accessibility bus shows them."""
        buttons = []
        with contextlib.suppress(Exception):
            for node in self.ui.find_all(role=("push button", "toggle button")):
                with contextlib.suppress(Exception):
                    if node.extents()[2] > 0:
                        buttons.append(node)
        return buttons

    def click_icon(self, button="1"):
        """Clicks the one icon in the panel with the mouse (1: left, 3: right)."""
        def one():
            icons = self.icon_buttons()
            return icons if len(icons) == 1 else None
        icons = wait_for("one icon drawn in the panel", one, 15)
        x, y, w, h = icons[0].extents()
        subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", button], check=True)
        time.sleep(0.5)
