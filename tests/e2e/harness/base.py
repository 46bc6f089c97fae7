"""Paths, the sample data every journey shares, and the checks and waits they are written with."""
import json
import os
import socket
import time
from pathlib import Path

E2E_DIR = Path(__file__).resolve().parent.parent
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



def write_json(path, value):
    """Writes `value` to `path` as JSON in one step (a reader never sees half a file)."""
    tmp = str(path) + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump(value, f, indent=1)
    os.replace(tmp, path)
