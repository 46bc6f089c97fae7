#!/usr/bin/python3
"""A stand-in notification-area host for the end-to-end tests.

Owns org.kde.StatusNotifierWatcher on the session bus (with a host always registered, so that
Qt sees a tray), keeps the items that register and drops each when its bus name goes away.
Writes the registered items to a JSON file whenever they change.

Usage: tray_host.py --record FILE [--ready FILE]
"""
import json
import os
import sys

import dbus
import dbus.service

from harness.bus_service import serve

WATCHER = "org.kde.StatusNotifierWatcher"
INTROSPECTION = """<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <method name="GetAll"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg type="s" direction="out"/></method>
  </interface>
</node>
"""


class Watcher(dbus.service.Object):
    def __init__(self, bus, record_path):
        super().__init__(bus, "/StatusNotifierWatcher")
        self._bus = bus
        self._record_path = record_path
        self._items = []
        self._events = []
        self._matches = {}
        bus.add_signal_receiver(self._owner_changed, "NameOwnerChanged", "org.freedesktop.DBus",
                                "org.freedesktop.DBus", "/org/freedesktop/DBus")
        self._save()

    def _save(self):
        tmp = self._record_path + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            json.dump({"items": self._items, "events": self._events}, f, indent=1)
        os.replace(tmp, self._record_path)

    def _owner_changed(self, name, old, new):
        if new:
            return
        for item in list(self._items):
            if item.split("/", 1)[0] == name:
                self._items.remove(item)
                self._events.append({"unregistered": item})
                self.StatusNotifierItemUnregistered(item)
        self._save()

    @dbus.service.method(WATCHER, in_signature="s", out_signature="", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        service = str(service)
        if service.startswith("/"):
            item = str(sender) + service
        else:
            item = service + "/StatusNotifierItem"
        if item not in self._items:
            self._items.append(item)
            self._events.append({"registered": item, "sender": str(sender)})
            self._save()
            self.StatusNotifierItemRegistered(item)

    @dbus.service.method(WATCHER, in_signature="s", out_signature="")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        return self.GetAll(interface)[str(prop)]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(self._items, signature="s"),
            "IsStatusNotifierHostRegistered": dbus.Boolean(True),
            "ProtocolVersion": dbus.Int32(0),
        }

    # dbus-python does not describe properties; Qt reads them only when the description has them.
    @dbus.service.method(dbus.INTROSPECTABLE_IFACE, in_signature="", out_signature="s",
                         path_keyword="object_path", connection_keyword="connection")
    def Introspect(self, object_path, connection):
        if object_path != "/StatusNotifierWatcher":
            return super().Introspect(object_path, connection)
        return INTROSPECTION

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, item):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemUnregistered(self, item):
        pass

    @dbus.service.signal(WATCHER, signature="")
    def StatusNotifierHostRegistered(self):
        pass


if __name__ == "__main__":
    sys.exit(serve(WATCHER, Watcher))
