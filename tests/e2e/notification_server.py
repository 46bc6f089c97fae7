#!/usr/bin/python3
"""A recording desktop-notification server for the end-to-end tests.

Owns org.freedesktop.Notifications on the session bus and records every call to a JSON file
(rewritten whole after each call). Tests ask it to act as the user would through a second
interface on the same object, so that the signals come from the owner of the service:

  org.vantorel.e2e.NotificationRecorder.Invoke(u id, s action)  -> emits ActionInvoked
  org.vantorel.e2e.NotificationRecorder.Close(u id, u reason)    -> emits NotificationClosed

Usage: notification_server.py --record FILE [--ready FILE]
"""
import hashlib
import json
import os
import sys

import dbus
import dbus.service
from gi.repository import GLib

from harness.bus_service import serve

BUS_NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
IFACE = "org.freedesktop.Notifications"
CONTROL = "org.vantorel.e2e.NotificationRecorder"


def plain(value):
    """D-Bus values as JSON-friendly Python values (image data is summarised)."""
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Byte, dbus.Int16, dbus.Int32, dbus.Int64, dbus.UInt16, dbus.UInt32, dbus.UInt64)):
        return int(value)
    if isinstance(value, dbus.Double):
        return float(value)
    if isinstance(value, (dbus.String, dbus.ObjectPath, dbus.Signature)):
        return str(value)
    if isinstance(value, dbus.ByteArray) or isinstance(value, bytes):
        return {"bytes": len(value)}
    if isinstance(value, dbus.Struct) or isinstance(value, tuple):
        items = [plain(v) for v in value]
        if len(items) == 7 and isinstance(items[6], list):  # (iiibiiay) raw image
            items[6] = {"bytes": len(items[6])}
        return items
    if isinstance(value, (dbus.Array, list)):
        return [plain(v) for v in value]
    if isinstance(value, (dbus.Dictionary, dict)):
        return {str(k): plain(v) for k, v in value.items()}
    return repr(value)


def image_facts(path):
    """What the image at `path` (a file path or file:// address) looks like right now."""
    if path.startswith("file://"):
        path = GLib.filename_from_uri(path)[0]
    facts = {"path": path, "exists": os.path.isfile(path)}
    if facts["exists"]:
        with open(path, "rb") as f:
            data = f.read()
        facts["size"] = len(data)
        facts["sha256"] = hashlib.sha256(data).hexdigest()
    return facts


def save_record(path, calls):
    """Writes the record of `calls` to `path` whole, replacing the previous one at once."""
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump({"calls": calls}, f, indent=1)
    os.replace(tmp, path)


class Recorder(dbus.service.Object):
    def __init__(self, bus, record_path):
        super().__init__(bus, PATH)
        self._record_path = record_path
        self._calls = []
        self._next_id = 1
        self._save()

    def _record(self, entry):
        self._calls.append(entry)
        self._save()

    def _save(self):
        save_record(self._record_path, self._calls)

    @dbus.service.method(IFACE, in_signature="susssasa{sv}i", out_signature="u", sender_keyword="sender")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout, sender=None):
        nid = int(replaces_id) if int(replaces_id) > 0 else self._next_id
        if nid >= self._next_id:
            self._next_id = nid + 1
        hints_plain = plain(hints)
        entry = {
            "method": "Notify", "id": nid, "sender": str(sender), "app_name": str(app_name),
            "replaces_id": int(replaces_id), "app_icon": str(app_icon), "summary": str(summary),
            "body": str(body), "actions": [str(a) for a in actions], "hints": hints_plain,
            "expire_timeout": int(expire_timeout),
        }
        for key in ("image-path", "image_path"):
            if isinstance(hints_plain.get(key), str) and hints_plain[key]:
                entry["image"] = image_facts(hints_plain[key])
        if "image" not in entry and str(app_icon).startswith(("/", "file://")):
            entry["image"] = image_facts(str(app_icon))
        self._record(entry)
        return dbus.UInt32(nid)

    @dbus.service.method(IFACE, in_signature="u", out_signature="", sender_keyword="sender")
    def CloseNotification(self, nid, sender=None):
        self._record({"method": "CloseNotification", "id": int(nid), "sender": str(sender)})
        self.NotificationClosed(dbus.UInt32(nid), dbus.UInt32(3))

    @dbus.service.method(IFACE, in_signature="", out_signature="as")
    def GetCapabilities(self):
        self._record({"method": "GetCapabilities"})
        # As common servers do: the body is read as markup, so the client must escape it.
        return ["actions", "body", "body-markup", "body-images", "persistence", "sound"]

    @dbus.service.method(IFACE, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        self._record({"method": "GetServerInformation"})
        return ("vantorel-e2e-recorder", "Vantorel", "1.0", "1.2")

    @dbus.service.signal(IFACE, signature="us")
    def ActionInvoked(self, nid, action_key):
        pass

    @dbus.service.signal(IFACE, signature="uu")
    def NotificationClosed(self, nid, reason):
        pass

    @dbus.service.method(CONTROL, in_signature="us", out_signature="")
    def Invoke(self, nid, action_key):
        self._record({"method": "(test) Invoke", "id": int(nid), "action": str(action_key)})
        self.ActionInvoked(dbus.UInt32(nid), str(action_key))

    @dbus.service.method(CONTROL, in_signature="uu", out_signature="")
    def Close(self, nid, reason):
        self._record({"method": "(test) Close", "id": int(nid), "reason": int(reason)})
        self.NotificationClosed(dbus.UInt32(nid), dbus.UInt32(reason))


if __name__ == "__main__":
    sys.exit(serve(BUS_NAME, Recorder))
