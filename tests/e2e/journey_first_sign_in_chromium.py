#!/usr/bin/python3
"""First sign-in with Debian's Chromium as the desktop's default browser: Chromium, headless,
follows the OAuth mock's redirect to the application's loopback listener with a real browser's
requests; the identity emulator signs the user in and the dashboard shows the followed channels.
The whole journey runs in a loopback-only network namespace (run-journey)."""
from harness.base import CHANNELS, USER_UID, check, log, wait_for
from harness.session import journey
from peers import check_loopback_only
from peers.chromium import Chromium


@journey("e2e_first_sign_in_chromium")
def run(s):
    check_loopback_only()
    s.start_notification_server()
    s.start_stack()
    followed = ("harbor", "circuit")
    s.seed_account(enabled=[CHANNELS[k][0] for k in followed])
    chromium = Chromium(s)
    app = s.start_app()

    s.sign_in(app)
    opened = s.browser_opened()
    check(len(opened) == 1 and opened[0].startswith(s.oauth_proxy.base + "/")
          and all(f"{name}=…" in opened[0] for name in ("code_challenge", "state", "redirect_uri")),
          f"Chromium was handed the sign-in page, with a PKCE challenge and a state: {opened}")
    authorize = [r for r in s.oauth_proxy.requests if r["method"] == "GET" and r["path"] != "/token"]
    check(authorize and all("Chrome/" in r["userAgent"] for r in authorize),
          f"the sign-in page was fetched by Chromium: {authorize}")
    check(s.signed_in_uid() == USER_UID, f"signed in as the seeded user, not {s.signed_in_uid()}")
    page = chromium.wait_page_shot("chromium-after-redirect")
    log(f"Chromium's picture of the listener's page: {page}")

    app.ui.find(name="Followed channels", timeout=20)
    for key in followed:
        app.ui.find(contains=CHANNELS[key][1], timeout=20)
    wait_for("the channel list loaded as the signed-in user",
             lambda: [c for c in s.backend.calls("GET", "/channels") if c["uid"] == USER_UID], 20)
    s.screenshot("signed-in")


if __name__ == "__main__":
    run()
