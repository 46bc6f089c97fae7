#!/usr/bin/python3
"""First start, signed out -> sign in -> the dashboard shows the followed sample channels; the
theme mode "dark" was stored at the first start and the sign-in screen shows the dark scheme's
surface as its page."""
from harness.base import CHANNELS, USER_UID, check, wait_for
from harness.session import journey


@journey("e2e_first_sign_in")
def run(s):
    s.start_notification_server()
    s.start_stack()
    followed = ("harbor", "circuit", "mossy")
    s.seed_account(enabled=[CHANNELS[k][0] for k in followed])
    app = s.start_app()

    # Signed out: the sign-in screen, and nothing reaches the back end.
    app.ui.find(name="Sign in with Google", role="push button", timeout=30)
    check(app.ui.exists(name="Vantorel"), "the sign-in screen shows the product name")
    check(not s.backend.calls(), f"the back end was called while signed out: {s.backend.calls()}")

    wait_for('"dark" stored as the theme mode',
             lambda: s.stored_settings().get("tarvik_theme_mode") == "dark", 10)
    surface = s.scheme_surface(dark=True)
    wait_for(f"the signed-out page to be the dark scheme's surface {surface}",
             lambda: s.page_colour(app, "signed-out-dark") == surface, 10, 1)

    s.sign_in(app)
    check(s.signed_in_uid() == USER_UID, f"signed in as the seeded user, not {s.signed_in_uid()}")
    wait_for("the channel list to be loaded as the signed-in user",
             lambda: [c for c in s.backend.calls("GET", "/channels") if c["uid"] == USER_UID], 20)
    check(all(c["hasAuthorization"] and c["uid"] == USER_UID for c in s.backend.calls()),
          "every call carries the user's bearer token")

    app.ui.find(name="Followed channels", timeout=20)
    for key in followed:
        app.ui.find(contains=CHANNELS[key][1], timeout=20)
    check(not app.ui.exists(contains=CHANNELS["kitchen"][1]),
          "a channel without live alerts is not on the dashboard")
    s.screenshot("signed-in")


if __name__ == "__main__":
    run()
