#!/usr/bin/python3
"""Sign-out: the device is deregistered, the sign-in screen shows (in the light theme chosen
before, on the light scheme's surface), the secret store holds no token, and no further poll
reaches the back end."""
import time

from harness.accessibility import SWITCH_ROLES
from harness.base import CHANNELS, USER_UID, check, log, wait_for
from harness.desktop import secret_store_values
from harness.session import journey


@journey("e2e_sign_out")
def run(s):
    s.set_up(enabled=[CHANNELS["harbor"][0]])
    app = s.start_signed_in()
    issued = [t["value"] for t in s.tokens.values() if t["kind"].startswith("auth-emulator:")]
    check(any(any(token in secret for token in issued) for secret in secret_store_values()),
          "while signed in the session is kept in the secret store")

    registered = wait_for("the device registration", lambda: s.backend.calls("POST", "/devices"), 20)
    wait_for("the first poll", lambda: s.polls(), 20)
    devices = s.backend.state(USER_UID)["devices"]
    check(len(devices) == 1, f"one device registered: {devices}")
    (token_id,) = devices

    app.ui.find(name="Followed channels", timeout=20)
    app.ui.click(name="Settings", role="push button")
    # In the light theme, so that the sign-in screen shows the light scheme's surface as its page.
    app.ui.find(name="Settings", role="tool bar", timeout=20)
    app.ui.find(name="Alert sound", role=SWITCH_ROLES, timeout=20)  # the page is in place
    app.ui.click(name="Light", role=("radio button", "push button"))
    wait_for('"light" stored', lambda: s.stored_settings().get("tarvik_theme_mode") == "light", 10)
    app.ui.scroll_to(name="Sign out").click(within=app.ui.frame())
    app.ui.find(name="Sign in with Google", role="push button", timeout=20)
    signed_out_at = time.monotonic()
    surface = s.scheme_surface(dark=False)
    wait_for(f"the signed-out page to be the light scheme's surface {surface}",
             lambda: s.page_colour(app, "signed-out") == surface, 10, 1)

    wait_for("DELETE of the device", lambda: s.backend.calls("DELETE", f"/devices/{token_id}"), 15)
    check(s.backend.state(USER_UID)["devices"] == {}, "the back end holds no device of the user")
    leftovers = [v for v in secret_store_values() if any(token in v for token in issued)]
    check(not leftovers, "the secret store holds no token after sign-out")
    check(not secret_store_values(), f"the secret store is empty: {len(secret_store_values())} items")

    calls = len(s.backend.calls())
    polls = len(s.polls())
    time.sleep(max(0.0, 35 - (time.monotonic() - signed_out_at)))
    check(len(s.polls()) == polls, f"no poll after sign-out ({len(s.polls()) - polls} more)")
    later = s.backend.calls()[calls:]
    check(not later, f"nothing reaches the back end after sign-out: {later}")
    log("35 s after sign-out: no poll")

    # A restart stays signed out: the sign-in screen shows and the secret store is still empty.
    s.quit_by_closing(app)
    app = s.start_app()
    app.ui.find(name="Sign in with Google", timeout=30)
    check(not secret_store_values(), "the secret store is still empty after the restart")
    check(not s.polls()[polls:], "no poll after the restart")
    log("restart after sign-out: the sign-in screen, nothing stored")


if __name__ == "__main__":
    run()
