"""Debian's own desktop programs as the journeys' peers: Chromium as the default browser,
xfce4-panel as the notification area, notification-daemon as the notification server, and the
desktop's autostart tools. Each fails the journey when its program is missing."""
import shutil
from pathlib import Path

from harness.base import check, Failure


def program(name, *candidates):
    """The full path of a peer's program (the first of `candidates` that exists, else `name` on
    PATH); a missing one fails the journey and names the package that brings it."""
    for path in candidates:
        if Path(path).is_file():
            return str(path)
    found = shutil.which(name)
    if not found:
        raise Failure(f"{name} is not installed: run scripts/setup")
    return found


def network_interfaces():
    """The interfaces of this process's network namespace."""
    with open("/proc/net/dev", encoding="ascii") as f:
        return [line.split(":", 1)[0].strip() for line in f.readlines()[2:]]


def check_loopback_only():
    """Fails unless loopback is the only interface this process can send through."""
    interfaces = network_interfaces()
    check(interfaces == ["lo"], f"the journey must run in a loopback-only network namespace, not with {interfaces}")
