#!/usr/bin/python3
"""An update the user asks for from the banner: the signed installer is downloaded from the
stand-in storage and handed to the desktop's program for it. With no such program the failure is
shown and the application keeps running; with one, that program is given the verified file and
the application ends with exit code 0 one second later."""
import json
import os
import subprocess
import time
from pathlib import Path

from harness import BUILD_DIR, check, journey, log, read_json, wait_for


def publish_release(s):
    """Signs and publishes build 14 of 1.0.5 (the bundle is 1.0.5+13) and trusts its key."""
    tool = BUILD_DIR / "tools" / "vantorel-storage"
    check(tool.exists(), f"the stand-in storage tool is not built: {tool}")
    settings = read_json(s.settings_path)
    keys = s.dir / "release-keys"
    installer = s.dir / "release-setup.exe"
    installer.write_bytes(b"MZ" + os.urandom(256 * 1024))
    for args in (["keygen", "--out", str(keys)],
                 ["publish", "--root", str(s.dir / "devstack" / "storage"), "--base", settings["storageUrl"],
                  "--bucket", settings.get("updateStorageBucket", "vantorel.appspot.com"),
                  "--key", str(keys / "signing-key.private"), "--version", "1.0.5", "--build", "14",
                  "--installer", str(installer)]):
        r = subprocess.run([str(tool), *args], capture_output=True, text=True, timeout=30)
        check(r.returncode == 0, f"vantorel-storage {args[0]} failed: {r.stderr}")
    settings["updateSigningKeys"] = [(keys / "signing-key.public").read_text().strip()]
    s.settings_path.write_text(json.dumps(settings, indent=2) + "\n")
    return installer.read_bytes()


@journey("e2e_update")
def run(s):
    s.start_stack()
    installer_bytes = publish_release(s)
    target = Path(os.environ["XDG_CACHE_HOME"]) / "Tarvik App Development" / "Vantorel" / "tmp" / "vantorel-setup.exe"
    expected = ("Update failed: Exception: Could not open the installer (error): there are some errors when open "
                f"{target}. On Android, allow \"Install unknown apps\" for this app and retry.")

    # No program for the installer: the failure is shown and the application keeps running.
    s.installer_handler(recording=False)
    app = s.start_app()
    app.ui.find(name="A new version is available to install.", timeout=40)
    app.ui.find(name="Update", role="push button", timeout=10).press()
    shown = app.ui.find(contains="there are some errors when open", timeout=60)
    check(shown.name == expected, f"the banner shows {shown.name!r}")
    app.ui.find(name="Retry", role="push button", timeout=10)
    s.screenshot("update-failed")
    time.sleep(2)
    check(app.running(), "the application keeps running after a failed hand-over")
    check(target.read_bytes() == installer_bytes, "the verified installer stays for the next attempt")
    app.stop()

    # A program for the installer: it is given the verified file, and a second later the
    # application ends with 0.
    s.installer_handler(recording=True)
    app = s.start_app()
    app.ui.find(name="A new version is available to install.", timeout=40)
    app.ui.find(name="Update", role="push button", timeout=10).press()
    handed = wait_for("the installer's program to be given the file", s.installer_opened, 60)
    code = app.wait_exit(20)
    ended = time.time()
    check(code == 0, f"the application ends with 0 after the hand-over, not {code}")
    check([f for _, f in handed] == [str(target)], f"the installer's program was given {handed}")
    check(target.read_bytes() == installer_bytes, "the file handed over is the verified installer")
    delay = ended - handed[0][0]
    check(0.9 <= delay <= 4, f"the application ended {delay:.1f} s after the hand-over, not about 1 s")
    log(f"handed over {target} and ended with 0 after {delay:.1f} s")


if __name__ == "__main__":
    run()
