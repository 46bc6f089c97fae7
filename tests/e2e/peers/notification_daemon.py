"""GNOME's notification-daemon as the session's notification server: it draws each bubble with
its image, its body and its buttons. A bus monitor records the calls and the server's signals in
the record the harness reads (Session.notifications)."""
import contextlib

from harness.accessibility import Ui
from harness.base import E2E_DIR, wait_for
from peers import program

SERVER = "/usr/lib/notification-daemon/notification-daemon"


class NotificationDaemon:
    def __init__(self, session):
        binary = program("notification-daemon", SERVER)
        session.notifications_path = session.dir / "notifications.json"
        ready = session.dir / "notification-monitor.ready"
        monitor = session._spawn("notification-monitor", ["/usr/bin/python3", str(E2E_DIR / "peers" / "notification_monitor.py"),
                                                          "--record", str(session.notifications_path),
                                                          "--ready", str(ready)])
        wait_for("the bus monitor", lambda: monitor.poll() is None and ready.exists(), 15)
        # Started here and waited for: nothing on the bus would start it on demand.
        self.proc = session._spawn("notification-daemon", [binary, "--replace"])
        session._wait_bus_name("org.freedesktop.Notifications", self.proc, 20)
        self.ui = Ui(self.proc.pid)
        self.session = session

    def signals(self, name):
        return self.session.notifications(name)

    def bubbles(self):
        """The bubbles on screen as the accessibility bus shows them: for each, its texts, its
        buttons by name and whether it draws an image."""
        out = []
        with contextlib.suppress(Exception):
            for alert in self.ui.find_all(role="alert"):
                bubble = {"texts": [], "buttons": {}, "image": False}
                for node, _ in alert.walk():
                    with contextlib.suppress(Exception):
                        width, height = node.extents()[2:]
                        if node.role == "label" and node.name:
                            bubble["texts"].append(node.name)
                        elif node.role == "push button" and node.name and width > 0:
                            bubble["buttons"][node.name] = node
                        elif node.role == "icon" and width > 0 and height > 0:
                            bubble["image"] = True
                out.append(bubble)
        return out

    def wait_bubble(self, summary, timeout=15):
        """The bubble on screen whose heading is `summary`."""
        return wait_for(f"a bubble headed {summary!r} on screen",
                        lambda: next((b for b in self.bubbles() if summary in b["texts"]), None), timeout, 0.3)
