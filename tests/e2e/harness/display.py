"""The display: a private Xvfb, screenshots and their pixels, and the X11 windows of a process
with the close request a window manager would send (through ctypes)."""
import ctypes
import os
import subprocess
import time

from harness.base import SOURCE_DIR, check, log, read_json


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



class DisplaySteps:
    """The display part of a Session (which gives it `dir` and `_processes`)."""

    def start_display(self):
        """A private Xvfb display (Mesa renders, so screenshots show what a user sees). The number
        is chosen here, honouring the lock files: Xvfb's own choice (-displayfd alone) goes by the
        sockets it can bind, so in another network namespace it takes a number in use and replaces
        its socket file, through which a program in a nested namespace (Chromium) connects."""
        for number in range(200 + os.getpid() % 400, 1000):
            if os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
                continue
            read_end, write_end = os.pipe()
            out = open(self.dir / "xvfb.log", "ab")
            proc = subprocess.Popen(["Xvfb", f":{number}", "-displayfd", str(write_end), "-screen", "0",
                                     "1600x900x24", "+extension", "GLX", "-nolisten", "tcp", "-noreset"],
                                    pass_fds=(write_end,), stdout=out, stderr=subprocess.STDOUT,
                                    stdin=subprocess.DEVNULL, start_new_session=True)
            out.close()
            os.close(write_end)
            ready = b""
            deadline = time.monotonic() + 20
            while not ready.endswith(b"\n") and time.monotonic() < deadline:
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                ready += chunk
            os.close(read_end)
            if ready.strip() == str(number).encode():
                self._processes.append(("xvfb", proc))
                os.environ["DISPLAY"] = f":{number}"
                os.environ.pop("XAUTHORITY", None)
                return
            proc.kill()  # another server took the number first (its lock file): the next one
            proc.wait(5)
        check(False, f"Xvfb did not start (see {self.dir / 'xvfb.log'})")

    def screenshot(self, label):
        self._shots += 1
        path = self.dir / f"{self._shots:02d}-{label}.png"
        r = subprocess.run(["import", "-display", os.environ.get("DISPLAY", ":0"), "-window", "root", str(path)],
                           capture_output=True, text=True, timeout=30)
        if r.returncode != 0:
            log(f"screenshot {label} failed: {r.stderr.strip()}")
        return path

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
