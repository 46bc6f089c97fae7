"""The tokens the peers issue, recorded by the proxies in front of them, and the scan that no
token appears in any log or file of the run."""
import threading
import urllib.parse
from pathlib import Path

from harness.base import write_json

# Files written by the peers that issue the tokens; they may name their own tokens.
ISSUER_OUTPUTS = {"auth-emulator.out", "oauth-mock.out", "issued-tokens.json"}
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
        write_json(self._path, {"tokens": self._tokens})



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

