#!/usr/bin/python3
"""The dashboard follows the clock: while the back end answers "/channels" with the very same
reply, a scheduled stream's "Starts in …" and an upload's age move on between two refreshes,
over real minutes."""
import datetime
import json
import time
import urllib.parse
import urllib.request

from harness.base import CHANNELS, USER_UID, check, log, wait_for
from harness.session import journey

CIRCUIT_ID, CIRCUIT_NAME = CHANNELS["circuit"]
UPLOAD_TITLE = "Fresh from the studio"


def iso(moment):
    return moment.astimezone(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")


def channels_reply(s):
    """The back end's own "/channels" reply for the user."""
    token = s.backend.control("GET", "token?uid=" + urllib.parse.quote(USER_UID, safe=""))["token"]
    request = urllib.request.Request(f"{s.backend.base}/channels", headers={"Authorization": f"Bearer {token}"})
    with urllib.request.urlopen(request, timeout=10) as reply:
        return json.loads(reply.read())


def dashboard_texts(app):
    """The scheduled card's "Starts in …" line and the fresh upload's age, as the screen reader
    hears them (the descriptions of the card's row and of the upload's row)."""
    start = next((n.description for n in app.ui.find_all(name=CIRCUIT_NAME)
                  if n.description.startswith("Starts in ")), None)
    age = next((n.description for n in app.ui.find_all(name=UPLOAD_TITLE) if n.description), None)
    return start, age


@journey("e2e_dashboard_clock")
def run(s):
    s.start_notification_server()
    s.start_stack()
    s.seed_account(enabled=[CIRCUIT_ID])

    # A stream due in two hours and an upload from a moment ago, then that one reply for every
    # "/channels" request from here on.
    now = datetime.datetime.now(datetime.timezone.utc)
    s.backend.control("POST", "live", {"channelId": CIRCUIT_ID, "liveStatus": "upcoming", "alert": False,
                                       "liveVideoId": "e2eUpcoming01",
                                       "scheduledStartTime": iso(now + datetime.timedelta(hours=2, seconds=30))})
    reply = channels_reply(s)
    for channel in reply["channels"]:
        if channel["channelId"] == CIRCUIT_ID:
            channel["recentVideos"] = [{"videoId": "e2eFreshUpload", "title": UPLOAD_TITLE,
                                        "publishedAt": iso(now - datetime.timedelta(seconds=5)),
                                        "liveState": "none"}] + channel.get("recentVideos", [])
    s.backend.fail(method="GET", path="/channels", json=reply, count=0, name="one-reply")
    s.backend.control("DELETE", "log")  # from here on, only the application's calls

    app = s.start_app(env={"TZ": "UTC"})
    s.sign_in(app)
    app.ui.find(name="Followed channels", timeout=30)
    loads = wait_for("the first /channels", lambda: s.backend.calls("GET", "/channels"), 20)
    first = wait_for("the scheduled card and the upload's age",
                     lambda: (lambda t: all(t) and t)(dashboard_texts(app)), 20)
    log(f"after the first load: {first}")
    check(first[0].startswith(("Starts in 2h ", "Starts in 1h 5")),
          f"the stream is due in about two hours: {first[0]!r}")

    # The dashboard's own refresh comes a minute after it opened; the reply stays the same.
    calls = len(loads)
    wait_for("a refresh of /channels", lambda: len(s.backend.calls("GET", "/channels")) > calls, 75, 1)
    later = wait_for("the texts to move on", lambda: (t := dashboard_texts(app)) != first and t, 10, 0.5)
    log(f"after a refresh of the same reply: {later}")
    check(later[0] != first[0] and later[0].startswith("Starts in "),
          f"\"Starts in …\" moved on: {first[0]!r} -> {later[0]!r}")
    check(later[1] != first[1] and later[1].endswith("m ago"), f"the upload's age moved on: {first[1]!r} -> {later[1]!r}")
    replies = s.backend.calls("GET", "/channels")
    check(all(c.get("faultName") == "one-reply" for c in replies),
          f"every /channels had the same reply: {[c.get('faultName') for c in replies]}")
    s.screenshot("dashboard-after-a-minute")


if __name__ == "__main__":
    run()
