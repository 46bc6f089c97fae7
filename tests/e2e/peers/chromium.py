"""Debian's Chromium, headless, as the desktop's default browser for http and https: a private
desktop entry in the profile's applications folder and the index GIO reads (mimeinfo.cache),
as tools/devstack/auth/desktop does for the browser stand-in."""
import os
import shutil
import sys
from pathlib import Path

from harness.base import E2E_DIR, wait_for
from peers import check_loopback_only, program

ENTRY = "vantorel-e2e-chromium.desktop"
SCHEMES = ("x-scheme-handler/http", "x-scheme-handler/https")


def set_default_handler(entry_name, content_types):
    """Makes the desktop entry `entry_name` (in $XDG_DATA_HOME/applications) the program GIO
    picks for `content_types`, keeping the other types of the folder's index."""
    applications = Path(os.environ["XDG_DATA_HOME"]) / "applications"
    cache = applications / "mimeinfo.cache"
    lines = {}
    if cache.exists():
        for line in cache.read_text().splitlines()[1:]:
            key, _, value = line.partition("=")
            if key:
                lines[key] = value
    for content_type in content_types:
        lines[content_type] = entry_name + ";"
    staged = cache.with_suffix(".staged")
    staged.write_text("[MIME Cache]\n" + "".join(f"{k}={v}\n" for k, v in lines.items()))
    staged.replace(cache)


def desktop_exec_argument(value):
    """`value` as one quoted argument of a desktop entry's Exec key."""
    escaped = "".join("\\" + c if c in '"`$\\' else c for c in value).replace("%", "%%")
    return '"' + escaped.replace("\\", "\\\\") + '"'


class Chromium:
    """Chromium as the default browser; the addresses it was given appear in the session's
    browser log (Session.browser_opened) and each page it ends on as `page_shot`."""

    def __init__(self, session):
        check_loopback_only()
        self.session = session
        binary = program("chromium", "/usr/bin/chromium")
        # The profile would hold the visited addresses (code and state): kept out of the
        # artifacts, in the private runtime folder that goes with the session.
        self.profile = Path(os.environ["XDG_RUNTIME_DIR"]) / "chromium-profile"
        self.page_shot = session.dir / "chromium-page.png"
        self.output = session.dir / "chromium.log"
        command = [sys.executable, str(E2E_DIR / "peers" / "chromium_browser.py"), "--chromium", binary,
                   "--profile", str(self.profile), "--log", str(session.dir / "browser.log"),
                   "--output", str(self.output), "--shot", str(self.page_shot)]
        applications = Path(os.environ["XDG_DATA_HOME"]) / "applications"
        applications.mkdir(parents=True, exist_ok=True)
        staged = session.dir / ENTRY
        staged.write_text("[Desktop Entry]\nType=Application\nName=Chromium (headless)\nNoDisplay=true\n"
                          f"Exec={' '.join(desktop_exec_argument(a) for a in command)} %u\n"
                          f"MimeType={';'.join(SCHEMES)};\n")
        shutil.copyfile(staged, applications / ENTRY)
        set_default_handler(ENTRY, SCHEMES)

    def wait_page_shot(self, label, timeout=30):
        """Waits for Chromium's picture of the page it ended on and files it with the session's
        screenshots under `label`."""
        wait_for("Chromium's picture of the page", lambda: self.page_shot.exists() and self.page_shot.stat().st_size, timeout)
        self.session._shots += 1
        target = self.session.dir / f"{self.session._shots:02d}-{label}.png"
        shutil.move(self.page_shot, target)
        return target
