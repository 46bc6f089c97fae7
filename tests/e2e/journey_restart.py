#!/usr/bin/python3
"""Restart: the user stays signed in without the browser, the stored cursor is used, alerts from
before the first start are never shown, alerts emitted while the program was not running are shown
at the next start, and no alert is shown twice."""
from harness.base import CHANNELS, USER_UID, check, log, wait_for
from harness.session import journey


def shown(s, title):
    return [c for c in s.notifications() if c["summary"] == title]


@journey("e2e_restart")
def run(s):
    s.start_notification_server()
    s.start_stack()
    harbor_id, harbor = CHANNELS["harbor"]
    circuit_id, circuit = CHANNELS["circuit"]
    s.seed_account(enabled=[harbor_id, circuit_id], new_video=[harbor_id])
    # Before the first start: never shown.
    s.backend.emit_alert(channelId=circuit_id, kind="newVideo", uid=USER_UID)

    app = s.start_app()
    s.sign_in(app)
    wait_for("the first poll", lambda: s.polls(), 20)
    first = s.backend.emit_alert(channelId=harbor_id, kind="live")["event"]
    s.wait_notification("the first alert", lambda c: c["summary"] == f"{harbor} is LIVE", 40)
    wait_for("the cursor to be stored",
             lambda: s.stored_settings().get("vtrl_alert_cursor") == first["createdAt"], 10)
    browser_hops = len(s.browser_opened())
    s.quit_by_closing(app)

    # While the program is not running.
    missed = [s.backend.emit_alert(channelId=circuit_id, kind="upcoming")["event"],
              s.backend.emit_alert(channelId=harbor_id, kind="newVideo")["event"]]
    s.backend.control("DELETE", "log")

    app = s.start_app()
    app.ui.find(role="frame", timeout=30)
    first_poll = wait_for("the first poll after the restart", lambda: s.polls(), 30)[0]
    check(first_poll["uid"] == USER_UID, "still signed in: the poll carries the user's token")
    check(first_poll["query"]["since"] == str(first["createdAt"]), f"the stored cursor is used: {first_poll['query']}")
    check(not app.ui.exists(name="Sign in with Google"), "no sign-in screen after the restart")
    check(len(s.browser_opened()) == browser_hops, "no browser was opened")

    titles = [f"{circuit} scheduled a live stream", f"{harbor} posted a new video"]
    for title in titles:
        s.wait_notification(f"the missed alert {title!r}", lambda c, t=title: c["summary"] == t, 20)
    s.wait_next_poll(40)
    s.screenshot("after-restart")
    for title in titles:
        check(len(shown(s, title)) == 1, f"{title!r} is shown once, not {len(shown(s, title))} times")
    check(len(shown(s, f"{harbor} is LIVE")) == 1, "the alert of the first run is not shown again")
    check(not shown(s, f"{circuit} posted a new video"), "the alert from before the first start is never shown")
    log(f"{len(s.notifications())} notifications in all")
    check(s.stored_settings().get("vtrl_alert_cursor") == max(e["createdAt"] for e in missed),
          "the cursor moved to the last alert")


if __name__ == "__main__":
    run()
