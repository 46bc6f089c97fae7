"""The desktop's side of the session bus: the recording notification server and tray host (or
Debian's own, peers/), the secret store, and the program for Debian packages."""
import base64
import contextlib
import html
import os
import subprocess
import sys
from pathlib import Path

from harness.base import E2E_DIR, Failure, check, log, read_json, wait_for


def secret_store_values():
    """Every secret in the session's Secret Service, as text (the keyring is unlocked)."""
    import dbus
    bus = dbus.SessionBus()
    service = dbus.Interface(bus.get_object("org.freedesktop.secrets", "/org/freedesktop/secrets"),
                             "org.freedesktop.Secret.Service")
    _, session = service.OpenSession("plain", dbus.String("", variant_level=1))
    unlocked, locked = service.SearchItems(dbus.Dictionary({}, signature="ss"))
    check(not locked, f"locked items in the test keyring: {list(locked)}")
    values = []
    if unlocked:
        secrets = service.GetSecrets(unlocked, session)
        for item, (_, _, value, _) in secrets.items():
            text = bytes(value).decode("utf-8", errors="replace")
            # QtKeychain keeps binary passwords base64-encoded.
            with contextlib.suppress(Exception):
                text += "\n" + base64.b64decode(text, validate=True).decode("utf-8", errors="replace")
            values.append(text)
    return values



class TrayItem:
    """The application's StatusNotifierItem and its menu (com.canonical.dbusmenu)."""

    def __init__(self, address):
        import dbus
        self._dbus = dbus
        self.bus = dbus.SessionBus()
        service, _, path = address.partition("/")
        self.service, self.path = service, "/" + path
        item = self.bus.get_object(self.service, self.path)
        props = dbus.Interface(item, dbus.PROPERTIES_IFACE)
        self.properties = {str(k): v for k, v in props.GetAll("org.kde.StatusNotifierItem").items()}
        self.menu_path = str(self.properties.get("Menu", ""))

    def owner_pid(self):
        bus = self.bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus")
        return int(self._dbus.Interface(bus, "org.freedesktop.DBus").GetConnectionUnixProcessID(self.service))

    def _menu(self):
        check(self.menu_path and self.menu_path != "/", f"the tray item has no menu: {self.properties}")
        return self._dbus.Interface(self.bus.get_object(self.service, self.menu_path), "com.canonical.dbusmenu")

    def menu_items(self):
        """(id, label, properties) of every entry of the menu, in order."""
        menu = self._menu()
        menu.AboutToShow(0)
        _, layout = menu.GetLayout(0, -1, self._dbus.Array([], signature="s"))
        out = []

        def walk(node):
            nid, props, children = node
            props = {str(k): v for k, v in props.items()}
            if nid != 0:
                out.append((int(nid), str(props.get("label", "")).replace("&", "").replace("_", ""), props))
            for child in children:
                walk(child)
        walk(layout)
        return out

    def activate(self, x=0, y=0):
        """Activates the item, as a host does on a click on the icon."""
        item = self._dbus.Interface(self.bus.get_object(self.service, self.path), "org.kde.StatusNotifierItem")
        item.Activate(self._dbus.Int32(x), self._dbus.Int32(y))

    def choose(self, label):
        """Clicks the menu entry with `label`."""
        items = self.menu_items()
        for nid, text, _ in items:
            if text == label:
                self._menu().Event(nid, "clicked", self._dbus.Int32(0, variant_level=1), self._dbus.UInt32(0))
                return
        raise Failure(f"the tray menu has no {label!r}: {[t for _, t, _ in items]}")



class DesktopSteps:
    """The desktop part of a Session (which gives it `dir` and `_spawn`)."""

    def _wait_bus_name(self, name, proc, timeout=15):
        def owned():
            if proc.poll() is not None:
                raise Failure(f"{name} helper exited with {proc.returncode}")
            r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", f"string:{name}"],
                               capture_output=True, text=True)
            return "boolean true" in r.stdout
        wait_for(f"{name} on the session bus", owned, timeout)

    def start_notification_server(self):
        self.notifications_path = self.dir / "notifications.json"
        proc = self._spawn("notification-server", [sys.executable, str(E2E_DIR / "notification_server.py"),
                                                   "--record", str(self.notifications_path)])
        self._wait_bus_name("org.freedesktop.Notifications", proc)

    def start_tray_host(self):
        self.tray_record = self.dir / "tray.json"
        proc = self._spawn("tray-host", [sys.executable, str(E2E_DIR / "tray_host.py"),
                                         "--record", str(self.tray_record)])
        self._wait_bus_name("org.kde.StatusNotifierWatcher", proc)

    def notifications(self, method="Notify"):
        calls = (read_json(self.notifications_path, {}) or {}).get("calls", [])
        return [c for c in calls if method is None or c["method"] == method]

    def invoke_notification(self, nid, action):
        """Acts on a notification as the user would on the notification server."""
        r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.Notifications",
                            "/org/freedesktop/Notifications", "org.vantorel.e2e.NotificationRecorder.Invoke",
                            f"uint32:{nid}", f"string:{action}"], capture_output=True, text=True)
        check(r.returncode == 0, f"invoking {action!r} on notification {nid} failed: {r.stderr}")

    def tray_item(self, pid, timeout=20):
        """The notification-area item that process `pid` registered."""
        def find():
            for address in self.tray_items():
                with contextlib.suppress(Exception):
                    item = TrayItem(address)
                    if item.owner_pid() == pid:
                        return item
            return None
        return wait_for(f"a tray icon of process {pid}", find, timeout)

    def tray_items(self):
        return (read_json(self.tray_record, {}) or {}).get("items", []) if self.tray_record else []

    def wait_notification(self, what, match, timeout=40):
        """The first Notify call that `match` accepts (alert sync polls every 30 s)."""
        return wait_for(what, lambda: next((c for c in self.notifications() if match(c)), None), timeout, 0.5)

    def check_toast(self, toast, title=None):
        """A notification of an alert: "Watch" and "Dismiss" (every alert the stand-in back end
        makes names a video), and a body escaped for this server, which reads markup; with
        `title`, the body shows it after " · "."""
        labels = toast["actions"][1::2]
        check("Watch" in labels and "Dismiss" in labels,
              f"notification {toast['id']} ({toast['summary']!r}) offers Watch and Dismiss: {toast['actions']}")
        body = toast["body"]
        check(html.escape(html.unescape(body), quote=False) == body,
              f"notification {toast['id']} has its body escaped for a markup-reading server: {body!r}")
        if title is not None:
            check(html.unescape(body).endswith(" · " + title), f"notification {toast['id']} shows {title!r}: {body!r}")

    def check_every_toast(self):
        """check_toast for every notification of the run."""
        if self.notifications_path is None:
            return
        toasts = self.notifications()
        for toast in toasts:
            self.check_toast(toast)
        if toasts:
            log(f"all {len(toasts)} notifications have Watch, Dismiss and an escaped body")

    def installer_handler(self, recording):
        """With `recording`, the desktop's program for Debian packages (a package installer) is a
        stand-in that records the files it is given (installer_opened()) and keeps a copy of each
        as it was then (installer_copy()); without, the desktop has none."""
        applications = Path(os.environ["XDG_DATA_HOME"]) / "applications"
        applications.mkdir(parents=True, exist_ok=True)
        entry = applications / "vantorel-e2e-installer.desktop"
        cache = applications / "mimeinfo.cache"
        if not recording:
            cache.unlink(missing_ok=True)
            entry.unlink(missing_ok=True)
            return
        content_type = "application/vnd.debian.binary-package"
        program = self.dir / "installer-stand-in"
        program.write_text("#!/bin/sh\n"
                           f"cp \"$1\" '{self.installer_copy()}'\n"
                           f"printf '%s %s\\n' \"$(date +%s.%N)\" \"$*\" >> '{self.dir / 'installer.log'}'\n")
        program.chmod(0o755)
        staged = self.dir / "vantorel-e2e-installer.desktop"
        staged.write_text("[Desktop Entry]\nType=Application\nName=Installer stand-in\nNoDisplay=true\n"
                          f"Categories=System;PackageManager;\nExec={program} %f\nMimeType={content_type};\n")
        staged.replace(entry)
        # The index that update-desktop-database keeps; GIO finds a folder's programs by type there.
        staged = self.dir / "mimeinfo.cache"
        staged.write_text(f"[MIME Cache]\n{content_type}=vantorel-e2e-installer.desktop;\n")
        staged.replace(cache)

    def installer_copy(self):
        """The copy of the last file the installer stand-in was given."""
        return self.dir / "installer-given"

    def installer_opened(self):
        """(time, file) for each file the installer stand-in was given."""
        try:
            text = (self.dir / "installer.log").read_text(errors="replace")
        except OSError:
            return []
        return [(float(line.split(" ", 1)[0]), line.split(" ", 1)[1]) for line in text.splitlines() if " " in line]
