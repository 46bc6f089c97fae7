#!/usr/bin/python3
"""An update the user asks for from the banner: the build's Debian package, at a higher build
number and signed, is downloaded from the stand-in storage and handed to the desktop's program for
Debian packages. With no such program the failure is shown and the application keeps running;
with one, that program is given exactly the verified package and the application ends with exit
code 0 one second later."""
import os
import re
import subprocess
import time
from pathlib import Path

from harness.base import BUILD_DIR, check, log, wait_for
from harness.session import journey

NEW_VERSION = "1.0.5+14"


def release_package(s):
    """The build's package (build/package, made by the package_deb test) as build 14 of 1.0.5:
    the same files, the control file's version raised."""
    packages = sorted((BUILD_DIR / "package").glob("vantorel_*.deb"))
    check(len(packages) == 1, f"one package in {BUILD_DIR / 'package'} (made by the package_deb test): {packages}")
    tree = s.dir / "release-tree"
    r = subprocess.run(["dpkg-deb", "-R", str(packages[0]), str(tree)], capture_output=True, text=True, timeout=120)
    check(r.returncode == 0, f"dpkg-deb -R failed: {r.stderr}")
    control = tree / "DEBIAN" / "control"
    text, count = re.subn(r"(?m)^Version: .*$", f"Version: {NEW_VERSION}", control.read_text())
    check(count == 1, f"the package's control file has one Version field: {text!r}")
    control.write_text(text)
    release = s.dir / f"vantorel_{NEW_VERSION}_release.deb"
    r = subprocess.run(["dpkg-deb", "--root-owner-group", "-Zgzip", "-z1", "-b", str(tree), str(release)],
                       capture_output=True, text=True, timeout=300)
    check(r.returncode == 0, f"dpkg-deb -b failed: {r.stderr}")
    return release


@journey("e2e_update")
def run(s):
    s.start_stack()
    package = release_package(s)
    s.publish_release(package, 14)
    package_bytes = package.read_bytes()
    target = Path(os.environ["XDG_CACHE_HOME"]) / "Tarvik App Development" / "Vantorel" / "tmp" / "vantorel.deb"
    expected = ("Update failed: Exception: Could not open the installer (error): there are some errors when open "
                f"{target}. On Android, allow \"Install unknown apps\" for this app and retry.")

    # No program for Debian packages: the failure is shown and the application keeps running.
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
    check(target.read_bytes() == package_bytes, "the verified package stays for the next attempt")
    app.stop()

    # A program for Debian packages: it is given the verified package, and a second later the
    # application ends with 0.
    s.installer_handler(recording=True)
    app = s.start_app()
    app.ui.find(name="A new version is available to install.", timeout=40)
    app.ui.find(name="Update", role="push button", timeout=10).press()
    handed = wait_for("the package installer to be given the file", s.installer_opened, 60)
    code = app.wait_exit(20)
    ended = time.time()
    check(code == 0, f"the application ends with 0 after the hand-over, not {code}")
    check([f for _, f in handed] == [str(target)], f"the package installer was given {handed}")
    check(s.installer_copy().read_bytes() == package_bytes, "the file handed over is the signed package")
    info = subprocess.run(["dpkg-deb", "--info", str(s.installer_copy())], capture_output=True, text=True)
    check(info.returncode == 0, f"dpkg-deb --info reads the handed file: {info.stderr}")
    fields = dict(line.strip().split(": ", 1) for line in info.stdout.splitlines() if ": " in line)
    check(fields.get("Package") == "vantorel" and fields.get("Version") == NEW_VERSION,
          f"the handed package is vantorel {NEW_VERSION}: {fields.get('Package')} {fields.get('Version')}")
    check("Vantorel" in info.stdout, "the package's description names Vantorel")
    delay = ended - handed[0][0]
    check(0.9 <= delay <= 4, f"the application ended {delay:.1f} s after the hand-over, not about 1 s")
    log(f"handed over {target} ({NEW_VERSION}) and ended with 0 after {delay:.1f} s")


if __name__ == "__main__":
    run()
