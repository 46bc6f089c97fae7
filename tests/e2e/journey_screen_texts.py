#!/usr/bin/python3
"""What a screen reader and a keyboard user find on every screen: for the sign-in screen, the
dashboard, the channels screen with the request sheet, a pattern report, the recent alerts, the
settings with the help sheet, the update banner, the forced-update dialog and the start-up error
screen, each text the screenshot shows is a name or a description on the accessibility bus, and
Tab goes through the screen's controls in reading order with the page scrolled to each (Shift+Tab
back); Escape closes a sheet and gives the focus back to what opened it. With no browser, the
sign-in failure is there with the alert role within a second of the press."""
import json
import os
import time

from harness.base import CHANNELS, check, log, read_json, wait_for
from harness.session import journey
from focus_walk import focused, give_keyboard, no_controls, tab_to, walk
from screen_texts import alert_named, check_screen

UPDATE_REQUIRED = ["Update required", "This version is no longer supported. Please update to continue.", "Update"]
SIGN_IN = ["Vantorel", "Sign in with Google",
           "Reliable alerts the moment your favourite YouTubers go live \u2014 plus a heads-up for scheduled streams.",
           "Tarvik App Development", "Version 1.0.5\u2026", "\u00a9 \u2026"]


def closed_by_escape(app, shown, opener):
    """Escape closes the sheet that shows `shown`, and the focus goes back to `opener`."""
    app.ui.key("Escape")
    app.ui.wait_gone(name=shown)
    wait_for(f"the focus back on {opener!r} after Escape",
             lambda: (lambda n: n is not None and n.name == opener)(focused(app)), 10)
    log(f"Escape closed the sheet; the focus is back on {opener!r}")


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
    give_keyboard(app)
    walk(s, app, "sign-in")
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
    give_keyboard(app)
    walk(s, app, "dashboard", floating=("Choose channels",))

    app.ui.click(name="Channels", role="push button")
    app.ui.find(name="Channels", role="tool bar", timeout=20)
    app.ui.find(name=mossy, timeout=20)
    check_screen(s, app, "channels", ["Channels", harbor, "LIVE now", circuit, "Upcoming stream", mossy,
                                      "Request a channel"])
    walk(s, app, "channels", floating=("Request a channel",))

    app.ui.click(name="Request a channel", role="push button")
    app.ui.find(name="Send request", role="push button", timeout=20)
    check_screen(s, app, "request-sheet", [
        "Request a channel", "Not in the list? Send it to us and we'll review adding it for everyone.",
        "Send request"])
    walk(s, app, "request-sheet")
    closed_by_escape(app, "Send request", "Request a channel")

    # Back up the list with Shift+Tab: the page scrolls up to the first row's report button.
    tab_to(s, app, "harbor-pattern", name="When they\u2019re usually live", description=harbor, backwards=True)
    app.ui.key("Return")
    app.ui.find(contains=harbor, role="tool bar", timeout=20)
    check_screen(s, app, "pattern-report", [harbor])
    walk(s, app, "pattern-report")
    app.ui.click(name="Back", role="push button")
    app.ui.find(name="Channels", role="tool bar", timeout=20)
    app.ui.click(name="Back", role="push button")

    app.ui.find(name="Followed channels", timeout=20)
    app.ui.click(name="Recent alerts", role="push button")
    app.ui.find(name=harbor, role="list item", timeout=40)
    check_screen(s, app, "recent-alerts", ["Recent alerts", "Today", harbor, "Went live\u2026", "Alerted \u2026"])
    walk(s, app, "recent-alerts")
    app.ui.click(name="Back", role="push button")

    app.ui.find(name="Followed channels", timeout=20)
    app.ui.click(name="Settings", role="push button")
    app.ui.find(name="Settings", role="tool bar", timeout=20)
    check_screen(s, app, "settings", ["Settings", "Appearance", "Light", "Dark", "Notifications", "Alert sound"])
    walk(s, app, "settings")
    app.ui.click(name="Help", role="push button")
    app.ui.find(name="How Vantorel works", timeout=20)
    check_screen(s, app, "help-sheet", ["How Vantorel works"])
    walk(s, app, "help-sheet")
    closed_by_escape(app, "How Vantorel works", "Help")
    s.quit_by_closing(app)

    # An update to install: the banner across the top of the page (the session is kept, so the
    # dashboard shows).
    installer = s.dir / "vantorel_1.0.5+14.deb"
    installer.write_bytes(b"a stand-in installer: never downloaded here")
    s.publish_release(installer, 14)
    app = s.start_app()
    app.ui.find(name="A new version is available to install.", timeout=40)
    check_screen(s, app, "update-banner", ["A new version is available to install.", "Update", "Followed channels"])
    give_keyboard(app)
    walk(s, app, "update-banner", floating=("Choose channels",))
    app.stop()

    # An update that this build must take: the dialog holds the keyboard, and Escape leaves it open.
    s.publish_release(installer, 14, minimum=14)
    app = s.start_app()
    app.ui.find(name="Update required", role="heading", timeout=40)
    check_screen(s, app, "forced-update", UPDATE_REQUIRED)
    give_keyboard(app)
    stops = walk(s, app, "forced-update")
    check(stops == ["push button 'Update'"], f"Tab stays in the dialog, on its one button: {stops}")
    app.ui.key("Escape")
    check(app.ui.exists(name="Update required", role="heading"), "Escape leaves the forced-update dialog open")
    app.stop()

    # The start-up error screen: a back-end address the build-settings rules refuse.
    settings = read_json(s.settings_path)
    settings["apiBaseUrl"] = "http://backend.example"
    refused = s.dir / "build_settings_refused.json"
    refused.write_text(json.dumps(settings, indent=2) + "\n")
    app = s.start_app(env={"VANTOREL_BUILD_SETTINGS": str(refused)})
    app.ui.find(name="Vantorel failed to start", role="heading", timeout=30)
    message = wait_for("the start-up error as an alert", lambda: app.ui.find_all(role="alert"), 10)[0]
    check_screen(s, app, "startup-error", ["Vantorel failed to start", message.name])
    give_keyboard(app)
    no_controls(s, app, "startup-error")
    app.stop()


if __name__ == "__main__":
    run()
