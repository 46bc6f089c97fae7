#!/usr/bin/python3
"""The road of one alert: the back end records a live alert -> within one poll a notification
with its title, body, thumbnail and "Watch"/"Dismiss" -> "Watch" -> the window is shown, the video
is marked watched, and the browser is sent to the product's watch page for that video; then four
more alerts, each notification with its buttons and its body escaped for a markup-reading server."""
import html
import time

from harness.base import CHANNELS, USER_UID, check, log, wait_for
from harness.session import journey
from harness.web import WebHost


@journey("e2e_live_alert")
def run(s):
    harbor_id, harbor = CHANNELS["harbor"]
    s.set_up(enabled=[harbor_id], tray=True)
    app = s.start_signed_in(env={"TZ": "UTC"})

    registered = wait_for("the device registration",
                          lambda: s.backend.calls("POST", "/devices"), 20)[0]
    check(registered["body"] == {"token": "windows-tray", "platform": "windows", "isTest": False},
          f"the device registers as a tray client: {registered['body']}")
    first = wait_for("the first poll", lambda: s.polls(), 20)[0]
    check(first["query"].get("since", "").isdigit(), f"the poll asks from a cursor: {first['query']}")

    # The window goes to the tray, so that the activation has to bring it back.
    s.tray_item(app.pid)
    app.close_window()
    wait_for("the window to be hidden", lambda: not app.window_visible(), 10)
    check(app.running(), "closing with minimise-to-tray on keeps the application running")

    emitted = s.backend.emit_alert(channelId=harbor_id, kind="live")
    check(emitted["recipients"] == [USER_UID], f"the alert goes to the user: {emitted}")
    event = emitted["event"]
    toast = s.wait_notification("the alert's notification",
                                lambda c: c["summary"] == f"{harbor} is LIVE", timeout=40)
    log(f"notification: {toast['summary']!r} / {toast['body']!r}")

    started = time.strftime("%H:%M", time.gmtime(event["createdAt"] / 1000))
    check(toast["body"] in (f"Live since {started} (just now) · {event['title']}",
                            f"Live since {started} (1m ago) · {event['title']}"),
          f"the body tells since when and what: {toast['body']!r}")
    labels = dict(zip(toast["actions"][1::2], toast["actions"][0::2]))  # label -> action key
    check("Watch" in labels and "Dismiss" in labels, f"the notification offers Watch and Dismiss: {toast['actions']}")
    check(not toast["hints"].get("suppress-sound"), "the alert sound is on by default")
    image = toast.get("image") or {}
    check(image.get("exists") and image.get("size") == len(WebHost.IMAGE),
          f"the notification carries the downloaded thumbnail: {image}")
    check(any(r["path"] == f"/vi/{event['videoId']}/hqdefault.jpg" for r in s.web.requests),
          "the thumbnail came from the image host")

    s.invoke_notification(toast["id"], labels["Watch"])
    wait_for("the window to be shown again", app.window_visible, 10)
    wait_for("POST /watched for the video",
             lambda: [c for c in s.backend.calls("POST", "/watched") if c["body"] == {"videoId": event["videoId"]}], 15)
    page = wait_for("the browser stand-in to load the watch page", lambda: s.web.watch_requests(), 20)
    check(page[0]["query"] == {"video": [event["videoId"]]},
          f"the product's watch page for the live video: {page[0]}")
    check(event["videoId"] in s.backend.state(USER_UID)["watched"], "the back end records the video as watched")
    s.screenshot("after-watch")

    # Four more alerts in the same run, their titles such that a markup-reading server would take
    # them for markup: every notification keeps its buttons and has its body escaped.
    titles = [f"Encore {n} <b>loud</b> & \"late\"" for n in range(2, 6)]
    for title in titles:
        s.backend.emit_alert(channelId=harbor_id, kind="live", title=title)
    for title in titles:
        toast = s.wait_notification(f"the alert {title!r}",
                                    lambda c, t=title: html.unescape(c["body"]).endswith(" · " + t), 40)
        s.check_toast(toast, title)
        check("&lt;b&gt;loud&lt;/b&gt; &amp; " in toast["body"], f"the title's markup is escaped: {toast['body']!r}")
    shown = s.notifications()
    check(len(shown) >= 5, f"five alerts, five notifications: {len(shown)}")
    for toast in shown:
        s.check_toast(toast)


if __name__ == "__main__":
    run()
