#!/usr/bin/python3
"""The desktop's default browser in the Chromium journeys: hands an address to Debian's Chromium,
headless, and returns at once, as a browser that is already running does. Chromium loads the
address, follows its redirects, writes a picture of the page it ends on and exits.

Usage: chromium_browser.py --chromium PATH --profile DIR --log FILE --output FILE --shot FILE URL

Each address goes to the log as "browser ADDRESS", with the names of its query's parameters but
not their values (a code, a state or a token may travel there). Refuses to start Chromium outside
a loopback-only network namespace.
"""
import argparse
import os
import subprocess
import sys
import time
import urllib.parse


def redacted(address):
    url = urllib.parse.urlsplit(address)
    names = [name for name, _ in urllib.parse.parse_qsl(url.query, keep_blank_values=True)]
    query = "?" + "&".join(f"{urllib.parse.quote(n, safe='')}=…" for n in names) if names else ""
    return f"{url.scheme}://{url.netloc}{url.path}{query}"


def interfaces():
    with open("/proc/net/dev", encoding="ascii") as f:
        return [line.split(":", 1)[0].strip() for line in f.readlines()[2:]]


def main():
    parser = argparse.ArgumentParser()
    for option in ("--chromium", "--profile", "--log", "--output", "--shot"):
        parser.add_argument(option, required=True)
    parser.add_argument("url")
    args = parser.parse_args()
    with open(args.log, "a", encoding="utf-8") as log:
        if interfaces() != ["lo"]:
            log.write(f"refused: not in a loopback-only network namespace ({interfaces()})\n")
            return 1
        log.write(f"browser {redacted(args.url)}\n")
    os.makedirs(args.profile, mode=0o700, exist_ok=True)
    env = dict(os.environ)
    # No keyring, no notification daemon: Chromium stays off the session bus.
    env["DBUS_SESSION_BUS_ADDRESS"] = "disabled:"
    command = [args.chromium, "--headless", "--no-sandbox", "--password-store=basic", "--use-mock-keychain",
               f"--user-data-dir={args.profile}", "--no-first-run", "--no-default-browser-check",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--disable-default-apps", "--disable-extensions", "--disable-gpu", "--window-size=900,600",
               f"--screenshot={args.shot}", args.url]
    with open(args.output, "ab") as out:
        out.write(f"--- {time.strftime('%H:%M:%S')} chromium {redacted(args.url)}\n".encode())
        out.flush()
        subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                         cwd=args.profile, start_new_session=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
