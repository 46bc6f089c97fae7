#!/usr/bin/python3
"""A keyring locked at start: the sign-in screen says so; once the keyring is unlocked the
dashboard appears with the kept session, without the browser and without a new sign-in."""
import os
import subprocess

from harness.base import CHANNELS, USER_UID, check, log, wait_for
from harness.session import journey

LOCKED_TEXT = "Your keyring is locked, so your saved sign-in cannot be read."


def keyring(what):
    tool = os.path.join(os.environ["VANTOREL_SOURCE_DIR"], "tests", "support", "keyring-control")
    r = subprocess.run([tool, what], capture_output=True, text=True, timeout=30)
    return (r.stdout + r.stderr).strip()


@journey("e2e_keyring_locked")
def run(s):
    s.set_up(enabled=[CHANNELS["harbor"][0]])
    app = s.start_signed_in()
    wait_for("the first poll", lambda: s.polls(), 20)
    s.quit_by_closing(app)

    check(keyring("lock") == "locked", "the keyring is locked")
    browser_hops = len(s.browser_opened())
    s.backend.control("DELETE", "log")
    app = s.start_app()
    app.ui.find(name="Sign in with Google", role="push button", timeout=30)
    app.ui.find(contains=LOCKED_TEXT, timeout=15)
    s.screenshot("keyring-locked")
    check("the keyring is locked" in app.log_text(), "the locked keyring is logged")
    check(not s.polls(), "nothing is polled while signed out")

    check(keyring("unlock") == "open", "the keyring is unlocked")
    wait_for("the dashboard", lambda: not app.ui.exists(name="Sign in with Google"), 30)
    app.ui.find(name="Followed channels", role="tool bar", timeout=30)
    first_poll = wait_for("a poll with the kept session", lambda: s.polls(), 30)[0]
    check(first_poll["uid"] == USER_UID, "the poll carries the kept session's user")
    check(len(s.browser_opened()) == browser_hops, "no browser was opened")
    s.screenshot("unlocked-dashboard")
    log("the kept session was used once the keyring was unlocked")


if __name__ == "__main__":
    run()
