"""The main of a stand-in service on the session bus (notification_server.py, tray_host.py):
   SCRIPT --record FILE [--ready FILE]"""
import argparse

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib


def serve(bus_name, make):
    """Owns `bus_name` with the object make(bus, record_path) until SIGTERM or SIGINT; with
    --ready, writes the connection's unique name to that file once the name is owned."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--record", required=True)
    parser.add_argument("--ready")
    args = parser.parse_args()
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    service = make(bus, args.record)
    name = dbus.service.BusName(bus_name, bus, do_not_queue=True)
    if args.ready:
        with open(args.ready, "w") as f:
            f.write(bus.get_unique_name() + "\n")
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 2, loop.quit)
    loop.run()
    del name, service
    return 0
