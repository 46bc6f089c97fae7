#!/usr/bin/python3
"""Records what passes between clients and the session's notification server, as a bus monitor
sees it (a server sends its signals to the caller only): each Notify call with the id the server
answered, CloseNotification, and the ActionInvoked and NotificationClosed signals. Writes the same
record as notification_server.py, rewritten whole after each entry.

Usage: notification_monitor.py --record FILE --ready FILE
"""
import argparse
import os
import sys

import dbus
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from notification_server import IFACE, image_facts, plain, save_record  # noqa: E402


class Monitor:
    def __init__(self, record_path):
        self._record_path = record_path
        self._calls = []
        self._pending = {}  # (sender, serial) -> the Notify entry waiting for its reply
        self._save()

    def _save(self):
        save_record(self._record_path, self._calls)

    def _add(self, entry):
        self._calls.append(entry)
        self._save()

    def message(self, bus, message):
        kind = message.get_type()
        if kind == 1 and message.get_interface() == IFACE and message.get_member() == "Notify":
            app_name, replaces_id, app_icon, summary, body, actions, hints, expire = message.get_args_list()
            entry = {"method": "Notify", "id": None, "sender": str(message.get_sender()), "app_name": str(app_name),
                     "replaces_id": int(replaces_id), "app_icon": str(app_icon), "summary": str(summary),
                     "body": str(body), "actions": [str(a) for a in actions], "hints": plain(hints),
                     "expire_timeout": int(expire)}
            path = entry["hints"].get("image-path") or entry["hints"].get("image_path")
            if isinstance(path, str) and path:
                entry["image"] = image_facts(path)
            self._pending[(str(message.get_sender()), message.get_serial())] = entry
        elif kind == 1 and message.get_interface() == IFACE and message.get_member() == "CloseNotification":
            self._add({"method": "CloseNotification", "id": int(message.get_args_list()[0]),
                       "sender": str(message.get_sender())})
        elif kind in (2, 3):  # a reply or an error
            entry = self._pending.pop((str(message.get_destination()), message.get_reply_serial()), None)
            if entry is not None:
                if kind == 2:
                    entry["id"] = int(message.get_args_list()[0])
                else:
                    entry["error"] = str(message.get_error_name())
                self._add(entry)
        elif kind == 4 and message.get_interface() == IFACE:
            args = [plain(a) for a in message.get_args_list()]
            entry = {"method": str(message.get_member()), "id": args[0], "to": str(message.get_destination())}
            if message.get_member() == "ActionInvoked":
                entry["action"] = args[1]
            elif message.get_member() == "NotificationClosed":
                entry["reason"] = args[1]
            self._add(entry)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--record", required=True)
    parser.add_argument("--ready", required=True)
    args = parser.parse_args()
    DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(os.environ["DBUS_SESSION_BUS_ADDRESS"])
    monitor = Monitor(args.record)
    bus.add_message_filter(monitor.message)
    rules = [f"type='method_call',interface='{IFACE}'", f"type='signal',interface='{IFACE}'",
             "type='method_return'", "type='error'"]
    bus.call_blocking("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Monitoring",
                      "BecomeMonitor", "asu", (rules, dbus.UInt32(0)))
    with open(args.ready, "w") as f:
        f.write("monitoring\n")
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 2, loop.quit)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
