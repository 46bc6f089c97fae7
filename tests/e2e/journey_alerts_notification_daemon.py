#!/usr/bin/python3
"""Five alerts under GNOME's notification-daemon: each drawn as a bubble with its thumbnail and
its "Watch" and "Dismiss" buttons; a mouse click on the drawn "Watch" opens the video in the
desktop's browser (the stand-in records it) and marks it watched."""
import html

from harness.base import CHANNELS, USER_UID, check, log, wait_for
from harness.session import journey
from harness.web import WebHost
from peers.notification_daemon import NotificationDaemon

LABELS = ("Watch", "Dismiss")


def check_shown(s, daemon, toast, what):
    """The alert's Notify call carries the thumbnail and both buttons, the server took it, and a
    bubble with the two buttons is on screen."""
    check(toast.get("id"), f"{what}: notification-daemon answered the call: {toast}")
    s.check_toast(toast)
    image = toast.get("image") or {}
    check(image.get("exists") and image.get("size") == len(WebHost.IMAGE),
          f"{what}: the notification carries the downloaded thumbnail: {image}")
    bubble = daemon.wait_bubble(toast["summary"])
    check(all(label in bubble["buttons"] for label in LABELS), f"{what}: the bubble has {LABELS}: {bubble}")
    check(bubble["image"], f"{what}: the bubble draws the thumbnail: {bubble}")
    check(html.unescape(toast["body"]) in bubble["texts"],
          f"{what}: the bubble shows the body as text, its markup characters as they are: {bubble['texts']}")
    return bubble["buttons"]


@journey("e2e_alerts_notification_daemon")
def run(s):
    daemon = NotificationDaemon(s)
    s.start_stack()
    keys = ("harbor", "circuit", "mossy", "kitchen")
    s.seed_account(enabled=[CHANNELS[k][0] for k in keys])
    app = s.start_app(env={"TZ": "UTC"})
    s.sign_in(app)
    wait_for("the first poll", lambda: s.polls(), 40)

    # One alert: its bubble, then "Watch" clicked on the drawn button.
    harbor_id, harbor = CHANNELS["harbor"]
    event = s.backend.emit_alert(channelId=harbor_id, kind="live")["event"]
    toast = s.wait_notification("the first alert's notification", lambda c: c["summary"] == f"{harbor} is LIVE"
                                and c.get("id"), 40)
    buttons = check_shown(s, daemon, toast, "the first alert")
    s.screenshot("bubble-first-alert")
    watch = buttons["Watch"]
    log(f"clicking Watch at {watch.extents()}")
    watch.click()
    invoked = wait_for("ActionInvoked from notification-daemon",
                       lambda: [c for c in daemon.signals("ActionInvoked") if c["id"] == toast["id"]], 10)
    check(invoked[0]["action"] == "watch", f"the click on Watch invokes the action watch: {invoked}")
    wait_for("POST /watched for the video",
             lambda: [c for c in s.backend.calls("POST", "/watched") if c["body"] == {"videoId": event["videoId"]}], 15)
    page = wait_for("the browser stand-in to load the watch page", lambda: s.web.watch_requests(), 20)
    check(page[0]["query"] == {"video": [event["videoId"]]}, f"the watch page of the live video: {page[0]}")
    check(event["videoId"] in s.backend.state(USER_UID)["watched"], "the back end records the video as watched")
    wait_for("the bubble to close", lambda: [c for c in daemon.signals("NotificationClosed") if c["id"] == toast["id"]], 10)
    s.screenshot("after-watch")

    # Four more, one per channel, in one poll. notification-daemon shows one bubble at a time and
    # the next when it closes: each is checked, then dismissed with the mouse.
    titles = {}
    for key in keys:
        channel_id, name = CHANNELS[key]
        titles[key] = f"{name} encore <b>loud</b> & \"late\""
        s.backend.emit_alert(channelId=channel_id, kind="live", title=titles[key])
    toasts = {}
    for key, title in titles.items():
        toasts[key] = s.wait_notification(f"the alert {title!r}",
                                          lambda c, t=title: c.get("id") and html.unescape(c["body"]).endswith(" · " + t), 40)
        s.check_toast(toasts[key], title)
    for n in range(len(toasts)):
        waiting = {t["summary"]: (k, t) for k, t in toasts.items()}
        bubble = wait_for("the next bubble", lambda: next((b for b in daemon.bubbles()
                                                          if set(b["texts"]) & set(waiting)), None), 15, 0.3)
        key, toast = waiting[next(text for text in bubble["texts"] if text in waiting)]
        buttons = check_shown(s, daemon, toast, f"the alert of {CHANNELS[key][1]}")
        s.screenshot(f"bubble-{key}")
        buttons["Dismiss"].click()
        wait_for(f"the bubble of {CHANNELS[key][1]} to close",
                 lambda: [c for c in daemon.signals("NotificationClosed") if c["id"] == toast["id"]], 10)
        check(not [c for c in daemon.signals("ActionInvoked") if c["id"] == toast["id"] and c["action"] != "dismiss"],
              f"Dismiss invokes no other action: {daemon.signals('ActionInvoked')}")
        del toasts[key]
    check(len(s.web.watch_requests()) == 1, f"only Watch opened a page: {s.web.watch_requests()}")
    shown = [c for c in s.notifications() if c.get("id")]
    check(len(shown) == 5, f"five alerts, five notifications: {len(shown)}")


if __name__ == "__main__":
    run()
