"""Shared pieces of the end-to-end journeys.

A journey runs inside tests/e2e/run-journey: a private D-Bus session with an unlocked keyring,
private HOME and XDG folders, and its own Xvfb display. This module starts the rest on loopback
(accessibility bus, recording notification server, tray host, the local stack with recording
proxies in front of the sign-in peers, an image and watch-page host), runs the bundle, drives it
through AT-SPI by accessible names, roles and ids, and on the way out saves screenshots, the
accessibility tree, the logs and the profile in the journey's artifact folder, then scans all of
it for the tokens the peers issued.

    from harness import journey

    @journey("first_sign_in")
    def run(s):
        s.start_stack()
        app = s.start_app()
        ...
"""
import base64
import contextlib
import ctypes
import functools
import html
import json
import os
import shutil
import signal
import socket
import stat
import struct
import subprocess
import sys
import threading
import time
import traceback
import urllib.error
import urllib.parse
import urllib.request
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

E2E_DIR = Path(__file__).resolve().parent
SOURCE_DIR = Path(os.environ.get("VANTOREL_SOURCE_DIR", E2E_DIR.parent.parent)).resolve()
BUILD_DIR = Path(os.environ.get("VANTOREL_BUILD_DIR", SOURCE_DIR / "build")).resolve()
BUNDLE_DIR = Path(os.environ.get("VANTOREL_BUNDLE_DIR", BUILD_DIR / "bundle")).resolve()
ARTIFACTS = Path(os.environ.get("VANTOREL_E2E_ARTIFACTS", BUILD_DIR / "tests" / "e2e" / "artifacts")).resolve()
DEVSTACK = SOURCE_DIR / "tools" / "devstack"

PROJECT_ID = "demo-vantorel"
OAUTH_CLIENT_ID = "vantorel-e2e.apps.googleusercontent.com"
OAUTH_CLIENT_SECRET = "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0"
SIGN_IN_PORT = 8000
# The Google account of the OAuth mock (its defaults) and the uid the journeys give its user.
GOOGLE_SUB = "104200000000000000001"
GOOGLE_EMAIL = "ada@example.com"
GOOGLE_NAME = "Ada Example"
USER_UID = "e2e-ada"
# The stand-in back end's sample catalogue.
CHANNELS = {
    "harbor": ("UCdevHarborLights00000001", "Harbor Lights Radio"),      # live
    "circuit": ("UCdevQuietCircuit00000002", "Quiet Circuit"),           # upcoming
    "mossy": ("UCdevMossyPeakGames000003", "Mossy Peak Games"),          # not live
    "kitchen": ("UCdevTidewaterKitchen0004", "Tidewater Kitchen"),       # not live
}
# Files written by the peers that issue the tokens; they may name their own tokens.
ISSUER_OUTPUTS = {"auth-emulator.out", "oauth-mock.out", "issued-tokens.json"}


class Failure(AssertionError):
    pass


def log(text):
    print(f"[{time.strftime('%H:%M:%S')}] {text}", flush=True)


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, probe, timeout=15.0, interval=0.2):
    """Polls `probe` until it returns a true value and returns that; fails with `what` after `timeout`."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = probe()
            if value:
                return value
        except Failure:
            raise
        except Exception as error:  # the thing may not be there yet
            last_error = error
        if time.monotonic() >= deadline:
            detail = f" (last error: {last_error!r})" if last_error else ""
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}{detail}")
        time.sleep(interval)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def port_is_free(port):
    """Whether a listener could take 127.0.0.1:port now (as Qt's does, with SO_REUSEADDR, so
    that connections of an earlier sign-in still in TIME_WAIT do not count)."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            s.bind(("127.0.0.1", port))
            return True
        except OSError:
            return False


def read_json(path, default=None):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return default


# ---------------------------------------------------------------------------------------------
# Tokens the peers issue, recorded by the proxies in front of them.

TOKEN_KEYS = {"idToken", "refreshToken", "accessToken", "id_token", "access_token", "refresh_token",
              "oauthIdToken", "oauthAccessToken"}


class TokenRecorder:
    def __init__(self, path):
        self._path = path
        self._lock = threading.Lock()
        self._tokens = []
        self._save()

    def add(self, kind, value):
        if not isinstance(value, str) or len(value) < 8:
            return
        with self._lock:
            if all(t["value"] != value for t in self._tokens):
                self._tokens.append({"kind": kind, "value": value})
                self._save()

    def scan_json(self, source, value):
        if isinstance(value, dict):
            for k, v in value.items():
                if k in TOKEN_KEYS:
                    self.add(f"{source}:{k}", v)
                else:
                    self.scan_json(source, v)
        elif isinstance(value, list):
            for v in value:
                self.scan_json(source, v)

    def values(self):
        with self._lock:
            return list(self._tokens)

    def _save(self):
        tmp = str(self._path) + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            json.dump({"tokens": self._tokens}, f, indent=1)
        os.replace(tmp, self._path)


class _QuietServer(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def _serve(handler_class, name):
    server = _QuietServer(("127.0.0.1", 0), handler_class)
    thread = threading.Thread(target=server.serve_forever, name=name, daemon=True)
    thread.start()
    return server


class RecordingProxy:
    """Forwards every request to `target` unchanged and records the tokens in the replies, and
    of each request its method, path (without the query) and the client's User-Agent."""

    HOP = {"connection", "keep-alive", "transfer-encoding", "te", "trailer", "upgrade", "proxy-connection"}

    def __init__(self, name, target, tokens):
        self.name = name
        self.target = urllib.parse.urlsplit(target)
        self.requests = []
        proxy = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def _forward(self):
                import http.client
                proxy.requests.append({"method": self.command, "path": urllib.parse.urlsplit(self.path).path,
                                       "userAgent": self.headers.get("User-Agent", "")})
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else None
                headers = {k: v for k, v in self.headers.items() if k.lower() not in proxy.HOP}
                headers["Host"] = proxy.target.netloc
                conn = http.client.HTTPConnection(proxy.target.hostname, proxy.target.port, timeout=30)
                try:
                    conn.request(self.command, self.path, body=body, headers=headers)
                    reply = conn.getresponse()
                    data = reply.read()
                    status, reason, reply_headers = reply.status, reply.reason, reply.getheaders()
                finally:
                    conn.close()
                self._record(data, reply_headers)
                self.send_response(status, reason)
                for k, v in reply_headers:
                    if k.lower() not in proxy.HOP and k.lower() != "content-length":
                        self.send_header(k, v)
                self.send_header("Content-Length", str(len(data)))
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(data)
                self.close_connection = True

            def _record(self, data, reply_headers):
                for k, v in reply_headers:
                    if k.lower() == "location":
                        query = urllib.parse.parse_qs(urllib.parse.urlsplit(v).query)
                        for code in query.get("code", []):
                            tokens.add(f"{proxy.name}:code", code)
                try:
                    tokens.scan_json(proxy.name, json.loads(data.decode("utf-8")))
                except (ValueError, UnicodeDecodeError):
                    pass

            do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_OPTIONS = _forward

        self._server = _serve(Handler, f"proxy-{name}")
        self.base = f"http://127.0.0.1:{self._server.server_address[1]}"

    def close(self):
        self._server.shutdown()
        self._server.server_close()


def _png(width, height, rgb):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    row = b"\x00" + bytes(rgb) * width
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


class WebHost:
    """Stands in for the image host (/vi/<id>/<name>) and the watch pages (/watch?...), on
    loopback; records every request."""

    IMAGE = _png(480, 360, (200, 40, 40))

    def __init__(self, record_path):
        self._record_path = record_path
        self._lock = threading.Lock()
        self.requests = []
        host = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                url = urllib.parse.urlsplit(self.path)
                host._add({"method": "GET", "path": url.path, "query": urllib.parse.parse_qs(url.query),
                           "at": time.time()})
                if url.path.startswith("/vi/"):
                    self._reply(200, "image/png", host.IMAGE)
                elif url.path == "/watch":
                    self._reply(200, "text/html; charset=utf-8", b"<!doctype html><title>watch</title><p>watch page")
                else:
                    self._reply(404, "text/plain", b"not found")

            def _reply(self, status, kind, data):
                self.send_response(status)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

        self._save()
        self._server = _serve(Handler, "web-host")
        self.base = f"http://127.0.0.1:{self._server.server_address[1]}"

    def _add(self, entry):
        with self._lock:
            self.requests.append(entry)
            self._save()

    def _save(self):
        tmp = str(self._record_path) + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            json.dump({"requests": self.requests}, f, indent=1)
        os.replace(tmp, self._record_path)

    def watch_requests(self):
        with self._lock:
            return [r for r in self.requests if r["path"] == "/watch"]

    def close(self):
        self._server.shutdown()
        self._server.server_close()


# ---------------------------------------------------------------------------------------------
# The stand-in back end's control interface.

class Backend:
    def __init__(self, base):
        self.base = base

    def control(self, method, what, body=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(f"{self.base}/_control/{what}", data=data, method=method,
                                         headers={"Content-Type": "application/json"} if data else {})
        try:
            with urllib.request.urlopen(request, timeout=10) as reply:
                return json.loads(reply.read() or b"null")
        except urllib.error.HTTPError as error:
            raise Failure(f"control {method} {what} answered {error.code}: {error.read()[:300]!r}")

    def calls(self, method=None, path=None, prefix=None):
        calls = self.control("GET", "log")["calls"]
        return [c for c in calls if (method is None or c["method"] == method)
                and (path is None or c["path"] == path)
                and (prefix is None or c["path"].startswith(prefix))]

    def uid(self):
        for c in self.calls():
            if c.get("uid"):
                return c["uid"]
        return None

    def state(self, uid):
        return self.control("GET", "state?uid=" + urllib.parse.quote(uid, safe=""))

    def emit_alert(self, **spec):
        return self.control("POST", "alert", spec)

    def fail(self, **spec):
        return self.control("POST", "fail", spec)

    def clear_faults(self):
        return self.control("DELETE", "fail")


# ---------------------------------------------------------------------------------------------
# X11: screenshots, window state and the close request a window manager would send.

class _XClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessage), ("pad", ctypes.c_long * 24)]


def x_window_pid(window):
    """The _NET_WM_PID of `window`, or None."""
    out = subprocess.run(["xprop", "-id", str(window), "_NET_WM_PID"], capture_output=True, text=True).stdout
    value = out.rpartition("=")[2].strip()
    return int(value) if value.isdigit() else None


def x_windows_of(pid, visible_only=False):
    """The named windows of process `pid`. xdotool's --pid alone also lets through windows of
    other programs that match the name (another program's panel, a notification bubble): each
    window's _NET_WM_PID is read to be sure."""
    args = ["xdotool", "search", "--all"] + (["--onlyvisible"] if visible_only else []) + ["--pid", str(pid),
                                                                                          "--name", "."]
    out = subprocess.run(args, capture_output=True, text=True).stdout
    return [int(w) for w in out.split() if x_window_pid(int(w)) == pid]


def x_map_state(window):
    out = subprocess.run(["xwininfo", "-id", str(window)], capture_output=True, text=True).stdout
    for line in out.splitlines():
        if "Map State:" in line:
            return line.split(":", 1)[1].strip()
    return None


def x_send_close(window):
    """Sends WM_DELETE_WINDOW to `window`, as a window manager does when the user closes it."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    check(display, "cannot open the X display")
    try:
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        check(x11.XSendEvent(display, window, 0, 0, ctypes.byref(event)), "XSendEvent failed")
        x11.XFlush(display)
    finally:
        x11.XCloseDisplay(display)


# ---------------------------------------------------------------------------------------------
# The session bus: the secret store and the notification-area item, as a user's desktop sees them.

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


# ---------------------------------------------------------------------------------------------
# Accessibility.

SWITCH_ROLES = ("check box", "toggle button", "switch", "push button")

_atspi = None


def atspi():
    global _atspi
    if _atspi is None:
        import pyatspi  # connects to the accessibility bus at import
        _atspi = pyatspi
    return _atspi


def _node_id(acc):
    try:
        return acc.get_accessible_id() or ""
    except Exception:
        return ""


class Node:
    """One accessible object, with what a test asks of it."""

    def __init__(self, acc):
        self.acc = acc

    @property
    def name(self):
        return self.acc.name or ""

    @property
    def role(self):
        return self.acc.getRoleName()

    @property
    def id(self):
        return _node_id(self.acc)

    @property
    def description(self):
        return self.acc.description or ""

    def states(self):
        p = atspi()
        s = self.acc.getState()
        return {n for n, v in (("showing", p.STATE_SHOWING), ("visible", p.STATE_VISIBLE),
                               ("enabled", p.STATE_ENABLED), ("checked", p.STATE_CHECKED),
                               ("focused", p.STATE_FOCUSED), ("sensitive", p.STATE_SENSITIVE),
                               ("pressed", p.STATE_PRESSED), ("busy", p.STATE_BUSY))
                if s.contains(v)}

    @property
    def checked(self):
        return "checked" in self.states()

    @property
    def enabled(self):
        return "enabled" in self.states()

    def actions(self):
        try:
            a = self.acc.queryAction()
        except NotImplementedError:
            return []
        return [a.getName(i) for i in range(a.nActions)]

    def act(self, *preferred):
        """Runs the first of `preferred` actions the object offers (any action when none is named)."""
        a = self.acc.queryAction()
        names = [a.getName(i) for i in range(a.nActions)]
        for wanted in preferred or names:
            if wanted in names:
                a.doAction(names.index(wanted))
                return
        raise Failure(f"{self} offers none of the actions {preferred} (it has {names})")

    def extents(self):
        """(x, y, width, height) on the screen."""
        e = self.acc.queryComponent().getExtents(atspi().DESKTOP_COORDS)
        return e.x, e.y, e.width, e.height

    def click(self, within=None):
        """Clicks the middle of the object with the mouse, as the user would (the accessibility
        Press action does not reach every control). When the middle lies outside `within` (a
        Node, e.g. the window), the mouse wheel scrolls it into view first."""
        for _ in range(40):
            x, y, w, h = self.extents()
            cx, cy = x + w // 2, y + h // 2
            if within is None:
                break
            fx, fy, fw, fh = within.extents()
            if cy < fy + 8:
                button = "4"
            elif cy > fy + fh - 8:
                button = "5"
            else:
                break
            subprocess.run(["xdotool", "mousemove", str(fx + fw // 2), str(fy + fh // 2), "click", button],
                           check=True)
            time.sleep(0.15)
        check(w > 0 and h > 0, f"{self} has no size on screen")
        # A page still sliding in moves its controls: click where the object has come to rest.
        for _ in range(20):
            time.sleep(0.1)
            x, y, w, h = self.extents()
            if (x + w // 2, y + h // 2) == (cx, cy):
                break
            cx, cy = x + w // 2, y + h // 2
        subprocess.run(["xdotool", "mousemove", str(cx), str(cy), "click", "1"], check=True)

    press = click

    def text(self):
        try:
            t = self.acc.queryText()
            return t.getText(0, t.characterCount)
        except NotImplementedError:
            return self.name

    def set_text(self, value):
        self.acc.queryEditableText().setTextContents(value)

    def type_text(self, value):
        """Clicks into the field and types `value` on the keyboard."""
        self.click()
        time.sleep(0.2)
        subprocess.run(["xdotool", "type", "--delay", "20", value], check=True)

    def children(self):
        out = []
        for i in range(self.acc.childCount):
            try:
                child = self.acc.getChildAtIndex(i)
            except Exception:
                continue
            if child is not None:
                out.append(Node(child))
        return out

    def walk(self, showing_only=True, depth=0, max_depth=60):
        yield self, depth
        if depth >= max_depth:
            return
        for child in self.children():
            try:
                if showing_only and "showing" not in child.states():
                    continue
            except Exception:
                continue
            yield from child.walk(showing_only, depth + 1, max_depth)

    def __repr__(self):
        extra = f" id={self.id!r}" if self.id else ""
        return f"<{self.role} {self.name!r}{extra}>"


def _matches(node, name, role, id, contains):
    try:
        if id is not None and node.id != id:
            return False
        if role is not None and node.role not in ((role,) if isinstance(role, str) else role):
            return False
        if name is not None and node.name != name:
            return False
        if contains is not None and contains not in node.name:
            return False
        return True
    except Exception:
        return False


class Ui:
    """The running application as the accessibility bus shows it."""

    def __init__(self, pid):
        self.pid = pid

    def application(self):
        p = atspi()
        desktop = p.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == self.pid:
                    return Node(app)
            except Exception:
                continue
        return None

    def wait_application(self, timeout=30):
        return wait_for(f"process {self.pid} on the accessibility bus", self.application, timeout)

    def find_all(self, name=None, role=None, id=None, contains=None, showing_only=True):
        app = self.application()
        if app is None:
            return []
        return [n for n, _ in app.walk(showing_only) if _matches(n, name, role, id, contains)]

    def find(self, name=None, role=None, id=None, contains=None, timeout=15, showing_only=True):
        what = ", ".join(f"{k}={v!r}" for k, v in (("name", name), ("role", role), ("id", id),
                                                     ("contains", contains)) if v is not None)
        found = wait_for(f"an accessible object with {what}",
                         lambda: self.find_all(name, role, id, contains, showing_only), timeout)
        return found[0]

    def scroll_to(self, name=None, role=None, id=None, contains=None, timeout=15, scrolls=30, down=True):
        """Finds an object that may lie below (or above) the visible part of a scrolling page,
        turning the mouse wheel over the window until it shows."""
        what = name or contains or id or role
        wait_for(f"{what!r} in the page", lambda: self.find_all(name, role, id, contains, showing_only=False), timeout)
        for _ in range(scrolls):
            found = self.find_all(name, role, id, contains)
            if found:
                x, y, w, h = found[0].extents()
                fx, fy, fw, fh = self.frame().extents()
                if fy <= y and y + h <= fy + fh:
                    return found[0]
            fx, fy, fw, fh = self.frame().extents()
            subprocess.run(["xdotool", "mousemove", str(fx + fw // 2), str(fy + fh // 2),
                            "click", "5" if down else "4"], check=True)
            time.sleep(0.15)
        raise Failure(f"{what!r} did not scroll into view")

    def exists(self, name=None, role=None, id=None, contains=None):
        try:
            return bool(self.find_all(name, role, id, contains))
        except Exception:
            return False

    def wait_gone(self, name=None, role=None, id=None, contains=None, timeout=15):
        what = name or id or contains or role
        wait_for(f"{what!r} to disappear", lambda: not self.find_all(name, role, id, contains), timeout)

    def following(self, anchor, role, **anchor_match):
        """The first showing object of `role` after the showing object `anchor` names, in tree order
        (for a control whose label is a separate object)."""
        nodes = self.find_all()
        for i, node in enumerate(nodes):
            if _matches(node, anchor, None, None, None):
                for later in nodes[i + 1:]:
                    if later.role == role:
                        return later
        raise Failure(f"no {role} follows {anchor!r}")

    def frame(self):
        return self.find(role="frame", timeout=20)

    def click(self, name=None, role=None, id=None, contains=None, timeout=15):
        """Finds an object and clicks it, scrolling it into the window first."""
        node = self.find(name, role, id, contains, timeout)
        node.click(within=self.frame())
        return node

    @staticmethod
    def key(*keys):
        subprocess.run(["xdotool", "key", "--delay", "40", *keys], check=True)

    def texts(self):
        """Every name and text showing, in tree order."""
        out = []
        for node in self.find_all():
            try:
                if node.name:
                    out.append(node.name)
                elif node.role in ("label", "static", "text"):
                    t = node.text()
                    if t:
                        out.append(t)
            except Exception:
                continue
        return out

    def dump(self, path):
        app = self.application()
        with open(path, "w", encoding="utf-8") as f:
            if app is None:
                f.write(f"process {self.pid} is not on the accessibility bus\n")
                return
            for node, depth in app.walk(showing_only=False):
                try:
                    f.write(f"{'  ' * depth}{node!r} {sorted(node.states())} {node.actions()}\n")
                except Exception as error:
                    f.write(f"{'  ' * depth}<unreadable: {error!r}>\n")


# ---------------------------------------------------------------------------------------------
# The application process.

class App:
    def __init__(self, session, index, proc, log_path):
        self.session = session
        self.index = index
        self.proc = proc
        self.log_path = log_path
        self.ui = Ui(proc.pid)

    @property
    def pid(self):
        return self.proc.pid

    def running(self):
        return self.proc.poll() is None

    def log_text(self):
        try:
            return Path(self.log_path).read_text(encoding="utf-8", errors="replace")
        except OSError:
            return ""

    def windows(self, visible_only=False):
        return x_windows_of(self.pid, visible_only)

    def main_window(self, timeout=20):
        return wait_for("the application's top-level window",
                        lambda: next(iter(self.windows(visible_only=True)), None), timeout)

    def window_visible(self):
        return any(x_map_state(w) == "IsViewable" for w in self.windows())

    def close_window(self):
        """Closes the top-level window as a window manager would."""
        windows = self.windows(visible_only=True)
        check(windows, "the application shows no window to close")
        for w in windows:
            x_send_close(w)

    def wait_exit(self, timeout=20):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the application (pid {self.pid}) did not end within {timeout} s")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(5)


# ---------------------------------------------------------------------------------------------
# The session of one journey.

class Session:
    def __init__(self, name):
        self.name = name
        self.dir = ARTIFACTS / name
        if self.dir.exists():
            shutil.rmtree(self.dir)
        self.dir.mkdir(parents=True)
        self.tokens = TokenRecorder(self.dir / "issued-tokens.json")
        self._processes = []  # (name, Popen) started here, stopped in reverse order
        self._closers = []
        self.apps = []
        self.backend = None
        self.web = None
        self.settings_path = None
        self._shots = 0
        self._stack_env = None
        self.tray_record = None
        self.oauth_proxy = None
        self.notifications_path = None

    # -- services on the session bus --------------------------------------------------------

    def _spawn(self, name, args, env=None, stdout=None):
        out = open(stdout or self.dir / f"{name}.log", "ab")
        proc = subprocess.Popen(args, env=env or os.environ.copy(), stdout=out, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL, start_new_session=True)
        out.close()
        self._processes.append((name, proc))
        return proc

    def _wait_bus_name(self, name, proc, timeout=15):
        def owned():
            if proc.poll() is not None:
                raise Failure(f"{name} helper exited with {proc.returncode}")
            r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", f"string:{name}"],
                               capture_output=True, text=True)
            return "boolean true" in r.stdout
        wait_for(f"{name} on the session bus", owned, timeout)

    def start_display(self):
        """A private Xvfb display (Mesa renders, so screenshots show what a user sees)."""
        read_end, write_end = os.pipe()
        out = open(self.dir / "xvfb.log", "ab")
        proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x900x24",
                                 "+extension", "GLX", "-nolisten", "tcp", "-noreset"],
                                pass_fds=(write_end,), stdout=out, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL, start_new_session=True)
        out.close()
        os.close(write_end)
        self._processes.append(("xvfb", proc))
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        check(number.strip().isdigit(), f"Xvfb did not start (see {self.dir / 'xvfb.log'})")
        os.environ["DISPLAY"] = ":" + number.strip().decode()
        os.environ.pop("XAUTHORITY", None)

    def start_accessibility(self):
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        proc = self._spawn("at-spi-bus-launcher", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        self._wait_bus_name("org.a11y.Bus", proc)
        # The registry daemon answers on the accessibility bus once the first client asks.
        wait_for("the accessibility registry", lambda: atspi().Registry.getDesktop(0) is not None, 15)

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

    # -- the local stack ----------------------------------------------------------------------

    def _start_ready_line(self, name, args, marker, timeout):
        out_path = self.dir / f"{name}.out"
        proc = self._spawn(name, args, stdout=out_path)

        def ready():
            if proc.poll() is not None:
                raise Failure(f"{name} exited with {proc.returncode}: {out_path.read_text(errors='replace')[-2000:]}")
            for line in out_path.read_text(errors="replace").splitlines():
                if line.startswith(marker):
                    return line.split()[-1]
            return None
        return wait_for(f"{name} to be ready", ready, timeout, 0.25)

    def start_stack(self):
        """Starts the back end (and stand-in storage) with tools/devstack/start, the auth emulator
        and the OAuth mock behind recording proxies, and the image/watch-page host; writes the
        build settings that point the application at all of them."""
        check((BUILD_DIR / "tools/devstack/backend/vantorel_devbackend").exists(),
              f"the stand-in back end is not built in {BUILD_DIR}")
        check((DEVSTACK / "node_modules" / ".bin" / "firebase").exists(), "npm packages missing: run scripts/setup")
        self.web = WebHost(self.dir / "web.json")
        self._closers.append(self.web.close)

        emulator = self._start_ready_line(
            "auth-emulator", [str(DEVSTACK / "auth/start-auth-emulator"), "--port", str(free_port()),
                              "--project", PROJECT_ID], "auth-emulator ready", 90)
        oauth = self._start_ready_line(
            "oauth-mock", [str(DEVSTACK / "auth/start-oauth-mock"), "--port", str(free_port()),
                           "--client-id", OAUTH_CLIENT_ID, "--client-secret", OAUTH_CLIENT_SECRET,
                           "--redirect-uri", f"http://localhost:{SIGN_IN_PORT}"], "oauth-mock ready", 30)
        emulator_proxy = RecordingProxy("auth-emulator", emulator, self.tokens)
        oauth_proxy = RecordingProxy("oauth-mock", oauth, self.tokens)
        self.oauth_proxy = oauth_proxy
        self._closers += [emulator_proxy.close, oauth_proxy.close]

        env = os.environ.copy()
        env.update({"VANTOREL_BUILD_DIR": str(BUILD_DIR), "VANTOREL_DEVSTACK_STATE": str(self.dir / "devstack"),
                    "VANTOREL_DEVSTACK_PROJECT_ID": PROJECT_ID, "VANTOREL_DEVSTACK_PARTS": "storage",
                    "VANTOREL_STORAGE_PORT": str(free_port()), "VANTOREL_DEVSTACK_WATCH_PID": str(os.getpid())})
        self._stack_env = env
        r = subprocess.run([str(DEVSTACK / "start")], env=env, capture_output=True, text=True, timeout=120,
                           stdin=subprocess.DEVNULL)
        check(r.returncode == 0, f"tools/devstack/start failed ({r.returncode}): {r.stderr[-2000:]}")
        settings = read_json(r.stdout.strip().splitlines()[-1])
        check(isinstance(settings, dict), f"tools/devstack/start printed no settings file: {r.stdout!r}")
        self.backend = Backend(settings["apiBaseUrl"])
        settings.update({
            "identityToolkitUrl": emulator_proxy.base + "/identitytoolkit.googleapis.com",
            "secureTokenUrl": emulator_proxy.base + "/securetoken.googleapis.com",
            "googleAuthUrl": oauth_proxy.base,
            "googleTokenUrl": oauth_proxy.base,
            "oauthClientId": OAUTH_CLIENT_ID,
            "oauthClientSecret": OAUTH_CLIENT_SECRET,
            "youtubeImageUrl": self.web.base,
            "youtubeWatchUrl": self.web.base,
            "productWatchUrl": self.web.base,
        })
        settings.setdefault("firebase", {}).update({"apiKey": "e2e-api-key", "projectId": PROJECT_ID})
        self.settings_path = self.dir / "build_settings.json"
        self.settings_path.write_text(json.dumps(settings, indent=2) + "\n")
        self.emulator_base = emulator
        log(f"stack up: back end {self.backend.base}, emulator {emulator}, oauth {oauth}, web {self.web.base}")

    def seed_account(self, enabled=(), new_video=()):
        """Makes the Google account a known user before the application starts: its user in the
        auth emulator with a fixed uid, and at the back end live alerts on for `enabled` and
        new-video alerts on for `new_video` (as if switched on from another computer)."""
        body = {"users": [{"localId": USER_UID, "email": GOOGLE_EMAIL, "emailVerified": True,
                           "displayName": GOOGLE_NAME,
                           "providerUserInfo": [{"providerId": "google.com", "rawId": GOOGLE_SUB,
                                                 "email": GOOGLE_EMAIL, "displayName": GOOGLE_NAME}]}]}
        request = urllib.request.Request(
            f"{self.emulator_base}/identitytoolkit.googleapis.com/v1/projects/{PROJECT_ID}/accounts:batchCreate",
            data=json.dumps(body).encode(), method="POST",
            headers={"Content-Type": "application/json", "Authorization": "Bearer owner"})
        with urllib.request.urlopen(request, timeout=10) as reply:
            result = json.loads(reply.read())
        check(not result.get("error"), f"the auth emulator refused the account: {result}")
        token = self.backend.control("GET", "token?uid=" + USER_UID)["token"]
        for ids, action in ((enabled, "enable"), (new_video, "new-video/enable")):
            for channel_id in ids:
                request = urllib.request.Request(
                    f"{self.backend.base}/channels/{urllib.parse.quote(channel_id, safe='')}/{action}",
                    data=b"{}", method="POST",
                    headers={"Content-Type": "application/json", "Authorization": f"Bearer {token}"})
                with urllib.request.urlopen(request, timeout=10):
                    pass
        self.backend.control("DELETE", "log")
        return USER_UID

    def _stop_stack(self):
        if self._stack_env:
            subprocess.run([str(DEVSTACK / "stop")], env=self._stack_env, capture_output=True, timeout=60)

    # -- the application ------------------------------------------------------------------------

    @property
    def settings_file(self):
        """The application's settings store in the private profile."""
        base = Path(os.environ.get("XDG_CONFIG_HOME", Path.home() / ".config"))
        return base / "Tarvik App Development" / "Vantorel" / "settings.json"

    def stored_settings(self):
        return read_json(self.settings_file, {}) or {}

    def start_app(self, env=None, wait_ui=True, bundle=BUNDLE_DIR):
        """Starts the host program of `bundle` (the build's bundle unless named)."""
        binary = Path(bundle) / "vantorel"
        check(binary.exists(), f"the bundle is not built: {binary} is missing (scripts/build)")
        index = len(self.apps) + 1
        log_path = self.dir / f"app-{index}.log"
        proc = self._spawn(f"app-{index}", [str(binary)], env=self.app_environment(env), stdout=log_path)
        app = App(self, index, proc, log_path)
        self.apps.append(app)
        if wait_ui:
            app.ui.wait_application(30)
        log(f"application {index} started (pid {proc.pid})")
        return app

    def app_environment(self, env=None):
        """The environment the application runs with: this session's display, buses and
        profile, the stack's build settings, the browser stand-in as the default browser."""
        check(self.settings_path, "start_stack() before start_app()")
        run_env = os.environ.copy()
        for key in ("QT_QPA_PLATFORM", "QT_QUICK_BACKEND", "QT_QUICK_CONTROLS_STYLE"):
            run_env.pop(key, None)
        run_env.update({
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "VANTOREL_BUILD_SETTINGS": str(self.settings_path),
            "VANTOREL_FAKE_BROWSER_LOG": str(self.dir / "browser.log"),
            # The browser stand-in is the desktop's default browser (GIO finds its .desktop file).
            "PATH": f"{DEVSTACK / 'auth' / 'bin'}:{run_env.get('PATH', '')}",
            "XDG_DATA_DIRS": f"{DEVSTACK / 'auth' / 'desktop'}:{run_env.get('XDG_DATA_DIRS') or '/usr/local/share:/usr/share'}",
            "LC_ALL": "C.UTF-8",
        })
        run_env.update(env or {})
        return run_env

    # -- journeys' shared steps -------------------------------------------------------------------

    def sign_in(self, app):
        """Signs in from the sign-in screen through the browser stand-in and the two sign-in peers."""
        for attempt in range(1, 4):
            waited = time.monotonic()
            wait_for(f"port {SIGN_IN_PORT} to be free", lambda: port_is_free(SIGN_IN_PORT), 90, 0.5)
            if time.monotonic() - waited > 1:
                log(f"waited {time.monotonic() - waited:.0f} s for port {SIGN_IN_PORT}")
            opened = self.browser_opened()
            button = app.ui.find(name="Sign in with Google", role="push button", timeout=30)
            if attempt == 1:
                self.screenshot("sign-in-screen")
            button.press()
            try:
                wait_for("the browser stand-in to be sent to the sign-in page",
                         lambda: len(self.browser_opened()) > len(opened), 15)
                break
            except Failure:
                # Another program may have taken the port between the check and the click.
                if attempt == 3 or port_is_free(SIGN_IN_PORT):
                    raise
                log(f"port {SIGN_IN_PORT} was taken by another program; signing in again")
        wait_for("the sign-in screen to go", lambda: not app.ui.exists(name="Sign in with Google")
                 and not app.ui.exists(contains="Signing in"), 45)
        uid = self.signed_in_uid()
        check(uid, "the auth emulator issued no ID token")
        log(f"signed in as {uid}")

    def browser_opened(self):
        """The addresses handed to the browser stand-in so far."""
        try:
            text = (self.dir / "browser.log").read_text(errors="replace")
        except OSError:
            return []
        return [line.split(" ", 1)[1] for line in text.splitlines() if line.startswith("browser ")]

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

    def signed_in_uid(self):
        """The uid named by the last Firebase ID token the auth emulator issued."""
        for t in reversed(self.tokens.values()):
            if t["kind"] == "auth-emulator:idToken" or t["kind"] == "auth-emulator:id_token":
                payload = t["value"].split(".")[1]
                claims = json.loads(base64.urlsafe_b64decode(payload + "=" * (-len(payload) % 4)))
                return claims.get("user_id") or claims.get("sub")
        return None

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

    def polls(self):
        return self.backend.calls("GET", "/alerts")

    def wait_next_poll(self, timeout=40):
        """Waits for one more GET /alerts than there has been so far and returns it."""
        seen = len(self.polls())
        return wait_for("the next poll of /alerts", lambda: self.polls()[seen] if len(self.polls()) > seen else None,
                        timeout, 0.5)

    def quit_by_closing(self, app, timeout=20):
        """Closes the window (without a tray, closing quits) and waits for the process to end."""
        app.close_window()
        code = app.wait_exit(timeout)
        check(code == 0, f"the application ended with {code}, not 0")
        log(f"application {app.index} ended with 0")

    def pixel(self, shot, x, y):
        """(r, g, b) of a screenshot at (x, y)."""
        r = subprocess.run(["convert", str(shot), "-format", f"%[fx:int(255*p{{{x},{y}}}.r)],"
                            f"%[fx:int(255*p{{{x},{y}}}.g)],%[fx:int(255*p{{{x},{y}}}.b)]", "info:"],
                           capture_output=True, text=True, check=True)
        return tuple(int(v) for v in r.stdout.strip().split(","))

    def page_is_dark(self, app, label):
        """Whether the page background (just inside the window's lower left corner) is dark, as
        the screenshot shows it."""
        shot = self.screenshot(label)
        x, y, w, h = app.ui.frame().extents()
        r, g, b = self.pixel(shot, x + 4, y + h - 4)
        return (0.2126 * r + 0.7152 * g + 0.0722 * b) < 100

    def page_colour(self, app, label):
        """(r, g, b) of the page background just inside the window's lower left corner."""
        shot = self.screenshot(label)
        x, y, w, h = app.ui.frame().extents()
        return self.pixel(shot, x + 4, y + h - 4)

    @staticmethod
    def scheme_surface(dark):
        """(r, g, b) of the surface of the seed's colour scheme, as the reference colour library
        gives it (the colour test's committed reference values)."""
        ref = read_json(SOURCE_DIR / "packages" / "tarvik_design" / "tests" / "color" / "ref" / "reference.json")
        entry = next(e for e in ref["schemes"]
                     if e["seed"] == "ff001a4d" and e["dark"] == dark and e.get("contrast", 0) == 0)
        argb = int(entry["roles"]["surface"], 16)
        return ((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF)

    def screenshot(self, label):
        self._shots += 1
        path = self.dir / f"{self._shots:02d}-{label}.png"
        r = subprocess.run(["import", "-display", os.environ.get("DISPLAY", ":0"), "-window", "root", str(path)],
                           capture_output=True, text=True, timeout=30)
        if r.returncode != 0:
            log(f"screenshot {label} failed: {r.stderr.strip()}")
        return path

    # -- the end ------------------------------------------------------------------------------

    def on_failure(self):
        with contextlib.suppress(Exception):
            self.screenshot("failure")
        for app in self.apps:
            if app.running():
                with contextlib.suppress(Exception):
                    app.ui.dump(self.dir / f"app-{app.index}-accessibility-tree.txt")

    def close(self):
        for app in self.apps:
            with contextlib.suppress(Exception):
                app.stop()
        self._stop_stack()
        for closer in reversed(self._closers):
            with contextlib.suppress(Exception):
                closer()
        for name, proc in reversed(self._processes):
            if proc.poll() is None:
                with contextlib.suppress(Exception):
                    os.killpg(proc.pid, signal.SIGTERM)
                try:
                    proc.wait(10)
                except subprocess.TimeoutExpired:
                    with contextlib.suppress(Exception):
                        os.killpg(proc.pid, signal.SIGKILL)
                    proc.wait(5)
        self._copy_profile()

    def _copy_profile(self):
        target = self.dir / "profile"
        for key in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
            src = os.environ.get(key)
            if not src or not os.path.isdir(src):
                continue
            dest = target / key
            with contextlib.suppress(Exception):
                shutil.copytree(src, dest, symlinks=True, ignore_dangling_symlinks=True, dirs_exist_ok=True,
                                ignore=_not_regular)


def _not_regular(folder, names):
    skip = []
    for n in names:
        try:
            mode = os.lstat(os.path.join(folder, n)).st_mode
        except OSError:
            skip.append(n)
            continue
        if not (stat.S_ISREG(mode) or stat.S_ISDIR(mode)):
            skip.append(n)
    return skip


# ---------------------------------------------------------------------------------------------
# The token scan: no token a peer issued may appear in any log or file of the run.

def _scannable(path):
    return path.is_file() and path.name not in ISSUER_OUTPUTS and path.suffix.lower() not in {".png"}


def scan_for_tokens(folders, tokens):
    """Returns (file, token kind) for every issued token found in the files under `folders`."""
    needles = []
    for t in tokens:
        value = t["value"]
        forms = {value.encode(), urllib.parse.quote(value, safe="").encode()}
        needles.append((t["kind"], forms))
    found = []
    for folder in folders:
        for path in sorted(Path(folder).rglob("*")):
            if not _scannable(path):
                continue
            try:
                data = path.read_bytes()
            except OSError:
                continue
            for kind, forms in needles:
                if any(f in data for f in forms):
                    found.append((str(path), kind))
    return found


# ---------------------------------------------------------------------------------------------

def journey(name):
    """Runs the decorated function as one journey: exit 0 on success, 1 on failure."""
    def decorate(body):
        @functools.wraps(body)
        def main():
            session = Session(name)
            status = 0
            try:
                session.start_display()
                session.start_accessibility()
                body(session)
                session.check_every_toast()
                log(f"PASS: {name}")
            except BaseException as error:
                status = 1
                print(f"FAILED: {name}: {error}", flush=True)
                traceback.print_exc()
                session.on_failure()
            finally:
                session.close()
                leaks = scan_for_tokens([session.dir], session.tokens.values())
                if leaks:
                    status = 1
                    for path, kind in leaks:
                        print(f"FAILED: a token the peers issued ({kind}) appears in {path}", flush=True)
                for app in session.apps:
                    tail = app.log_text().strip().splitlines()[-25:]
                    if tail and status == 1:
                        print(f"--- last lines of {app.log_path}:", *tail, sep="\n", flush=True)
                print(f"artifacts: {session.dir}", flush=True)
            sys.exit(status)
        return main
    return decorate
