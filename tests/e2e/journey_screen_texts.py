#!/usr/bin/python3
"""What a screen reader finds on every screen: for the sign-in screen, the dashboard, the
channels screen with the request sheet, a pattern report, the recent alerts, the settings with
the help sheet and the start-up error screen, each text the screenshot shows is a name or a
description on the accessibility bus. With no browser, the sign-in failure is there with the
alert role within a second of the press."""
import json
import os
import time

from harness.base import CHANNELS, check, log, read_json, wait_for
from harness.session import journey
from screen_texts import alert_named, check_screen

SIGN_IN = ["Vantorel", "Sign in with Google",
           "Reliable alerts the moment your favourite YouTubers go live \u2014 plus a heads-up for scheduled streams.",
           "Tarvik App Development", "Version 1.0.5\u2026", "\u00a9 \u2026"]


@journey("e2e_screen_texts")
def run(s):
    s.start_stack()
    harbor_id, harbor = CHANNELS["harbor"]
    circuit_id, circuit = CHANNELS["circuit"]
    mossy_id, mossy = CHANNELS["mossy"]
    s.seed_account(enabled=[harbor_id, circuit_id])

    # No browser on the desktop: the failure is read out as an alert at once.
    # Its data folders hold only the system's MIME database, so GIO finds no program for http.
    desktop = s.dir / "no-browser-desktop"
    (desktop / "config").mkdir(parents=True, exist_ok=True)
    if not (desktop / "mime").exists():
        os.symlink("/usr/share/mime", desktop / "mime")
    no_browser = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "XDG_DATA_DIRS": str(desktop),
                  "XDG_CONFIG_DIRS": str(desktop / "config"), "BROWSER": ""}
    app = s.start_app(env=no_browser)
    button = app.ui.find(name="Sign in with Google", role="push button", timeout=30)
    check_screen(s, app, "sign-in", SIGN_IN)
    pressed = time.monotonic()
    button.press()
    failure = wait_for("the sign-in failure on the bus as an alert",
                       lambda: alert_named(app.ui, "Sign-in failed: "), 1.0, 0.05)
    took = time.monotonic() - pressed
    log(f"sign-in failure read out after {took:.2f} s: {failure.name!r}")
    check(took <= 1.0, f"the failure is on the bus {took:.2f} s after the press, not within 1 s")
    check_screen(s, app, "sign-in-failed", SIGN_IN + [failure.name])
    s.quit_by_closing(app)

    app = s.start_app()
    s.sign_in(app)
    s.backend.emit_alert(channelId=harbor_id, kind="live")

    app.ui.find(name=harbor, timeout=30)
    check_screen(s, app, "dashboard", ["Followed channels", "LIVE NOW", "SCHEDULED", harbor, circuit,
                                       "Recent alerts", "Channels", "Settings", "Refresh"])

    app.ui.click(name="Channels", role="push button")
    app.ui.find(name="Channels", role="tool bar", timeout=20)
    app.ui.find(name=mossy, timeout=20)
    check_screen(s, app, "channels", ["Channels", harbor, "LIVE now", circuit, "Upcoming stream", mossy,
                                      "Request a channel"])

    app.ui.click(name="Request a channel", role="push button")
    app.ui.find(name="Send request", role="push button", timeout=20)
    check_screen(s, app, "request-sheet", [
        "Request a channel", "Not in the list? Send it to us and we'll review adding it for everyone.",
        "Send request"])
    app.ui.key("Escape")
    app.ui.wait_gone(name="Send request")

    app.ui.find(name="When they\u2019re usually live", contains=None, timeout=10)
    pattern = next(n for n in app.ui.find_all(name="When they\u2019re usually live") if n.description == harbor)
    pattern.click(within=app.ui.frame())
    app.ui.find(contains=harbor, role="tool bar", timeout=20)
    check_screen(s, app, "pattern-report", [harbor])
    app.ui.click(name="Back", role="push button")
    app.ui.find(name="Channels", role="tool bar", timeout=20)
    app.ui.click(name="Back", role="push button")

    app.ui.find(name="Followed channels", timeout=20)
    app.ui.click(name="Recent alerts", role="push button")
    app.ui.find(name=harbor, role="list item", timeout=40)
    check_screen(s, app, "recent-alerts", ["Recent alerts", "Today", harbor, "Went live\u2026", "Alerted \u2026"])
    app.ui.click(name="Back", role="push button")

    app.ui.find(name="Followed channels", timeout=20)
    app.ui.click(name="Settings", role="push button")
    app.ui.find(name="Settings", role="tool bar", timeout=20)
    check_screen(s, app, "settings", ["Settings", "Appearance", "Light", "Dark", "Notifications", "Alert sound"])
    app.ui.click(name="Help", role="push button")
    app.ui.find(name="How Vantorel works", timeout=20)
    check_screen(s, app, "help-sheet", ["How Vantorel works"])
    app.ui.key("Escape")
    s.quit_by_closing(app)

    # The start-up error screen: a back-end address the build-settings rules refuse.
    settings = read_json(s.settings_path)
    settings["apiBaseUrl"] = "http://backend.example"
    refused = s.dir / "build_settings_refused.json"
    refused.write_text(json.dumps(settings, indent=2) + "\n")
    app = s.start_app(env={"VANTOREL_BUILD_SETTINGS": str(refused)})
    app.ui.find(name="Vantorel failed to start", role="heading", timeout=30)
    message = wait_for("the start-up error as an alert", lambda: app.ui.find_all(role="alert"), 10)[0]
    check_screen(s, app, "startup-error", ["Vantorel failed to start", message.name])
    app.stop()


if __name__ == "__main__":
    run()
