#!/usr/bin/python3
"""Soak: for a fixed time the back end emits alerts at random intervals while the application's
own calls take every fault the back end knows (error statuses, stalls, slow, 12-second and late
replies, replies that trickle in, malformed and wrong-typed bodies, huge bodies, dropped
connections). Two lanes of faults run side
by side, each with one fault queued at a time and the next queued only once the call log shows the
application took the previous one:

  GET /alerts    the alert poll (every 30 s); after each taken fault the next waits 0-40 s, so
                 a poll now and then goes through clean between faulted ones;
  GET /channels  the dashboard's refresh: its own every 60 s, and the app bar's Refresh button,
                 clicked at random as a user would.

The kinds are dealt from one shuffled order: the poll lane from its front, the dashboard lane from
its back, so that together they take every kind at least once. Once the faults stop and the next
polls are in, every alert emitted was shown exactly once, every kind was taken (as the back end's
call log says, not merely queued) and the application process is the one that started, still
running.

VANTOREL_SOAK_SECONDS sets the time of the fault phase (default 240); VANTOREL_SOAK_SEED fixes the
random choices (default: a fresh seed, printed): the order of kinds, the alerts' times and titles,
the gaps and clicks of each lane."""
import html
import itertools
import os
import random
import time

from harness.base import CHANNELS, USER_UID, check, log, wait_for
from harness.session import journey

SOAK_SECONDS = float(os.environ.get("VANTOREL_SOAK_SECONDS", "240"))

# Each fault the back end knows, as its /_control/fail spec (without method, path and name).
FAULTS = {
    "500": {"status": 500},
    "502": {"status": 502, "message": "Injected bad gateway"},
    "503": {"status": 503, "reason": "Service Unavailable"},
    "504": {"status": 504},
    "silent stall": {"stall": "silent"},
    "stall after headers": {"stall": "afterHeaders"},
    "slow reply": {"delayMs": 4000},
    "12-second reply": {"delayMs": 12000},
    "trickle": {"trickleMs": 1000, "trickleBytes": 60},
    "reply after the client gave up": {"delayMs": 20000},
    "dropped connection mid-body": {"truncate": True},
    "malformed JSON": {"raw": '{"events": [{"id": "a-', "status": 200},
    "not JSON": {"raw": "<html><body>upstream error</body></html>", "status": 200, "contentType": "text/html"},
    "JSON array": {"json": [1, 2, 3]},
    "wrong-typed fields": {"json": {"events": "none", "cursor": "soon", "channels": 7, "id": [],
                                    "items": {"bad": True}}},
    "wrong-typed event": {"json": {"events": [{"id": 7, "channelId": None, "kind": 3, "createdAt": "yesterday",
                                               "title": ["x"], "videoId": {}}], "cursor": None}},
    "huge body": {"hugeBytes": 24 * 1024 * 1024},
}
REFRESH_RETRY_SECONDS = 20  # a queued dashboard fault not taken by then gets another click


class Lane:
    """One fault at a time on one path; `kinds` yields the kinds in this lane's order."""

    def __init__(self, path, kinds, rng):
        self.path, self.kinds, self.rng = path, kinds, rng
        self.pending = None  # the name of the fault queued and not yet taken
        self.next_at = 0.0   # when to queue the next fault
        self.click_at = None  # dashboard lane: when to click Refresh for the pending fault
        self.taken = []


def dealt(order, reverse, rng):
    """The kinds in `order` (from its back when `reverse`), then again and again in fresh orders."""
    yield from reversed(order) if reverse else order
    while True:
        again = list(order)
        rng.shuffle(again)
        yield from again


def shows(toast, title):
    return html.unescape(toast["body"]).endswith(" · " + title)


def shown_with(s, title):
    return [c for c in s.notifications() if shows(c, title)]


def refresh_button(app):
    return app.ui.find(name="Refresh", role="push button", timeout=20)


@journey("e2e_soak")
def run(s):
    seed = int(os.environ.get("VANTOREL_SOAK_SEED") or random.SystemRandom().randrange(1 << 32))
    log(f"soak for {SOAK_SECONDS:.0f} s with seed {seed} (replay: VANTOREL_SOAK_SEED={seed})")
    # One stream per concern, so that a replay draws the same values whatever the timing.
    rng_order, rng_alerts, rng_poll, rng_dash = (random.Random(f"{seed}/{what}")
                                                 for what in ("order", "alerts", "poll", "dashboard"))
    order = list(FAULTS)
    rng_order.shuffle(order)
    log("order of kinds: " + ", ".join(order))

    s.start_notification_server()
    s.start_stack()
    harbor_id, harbor = CHANNELS["harbor"]
    s.seed_account(enabled=[harbor_id])
    app = s.start_app(env={"TZ": "UTC"})
    pid = app.pid
    s.sign_in(app)
    wait_for("the first poll", lambda: s.polls(), 20)
    refresh = refresh_button(app)
    before = len(s.notifications())

    poll = Lane("/alerts", dealt(order, False, rng_poll), rng_poll)
    dash = Lane("/channels", dealt(order, True, rng_dash), rng_dash)
    lanes = (poll, dash)
    serial = itertools.count(1)
    taken = {}  # fault name -> the call that took it
    emitted = []
    clicks = 0
    start_wall = time.time()
    start = time.monotonic()
    end = start + SOAK_SECONDS
    next_alert = start + rng_alerts.uniform(1, 10)
    while (now := time.monotonic()) < end:
        check(app.running(), f"the application ended during the soak with {app.proc.poll()}")
        for call in s.backend.calls():
            name = call.get("faultName")
            if name and name not in taken:
                taken[name] = call
                toasts = s.notifications()
                waiting = sum(1 for t in emitted if not any(shows(c, t) for c in toasts))
                log(f"+{call['at'] / 1000 - start_wall:5.1f} s {call['path']} took {name.split('#')[0]!r}"
                    f" (status {call['status']}, {waiting} alert(s) not yet shown)")
        for lane in lanes:
            if lane.pending in taken:
                lane.taken.append(lane.pending)
                lane.pending, lane.click_at = None, None
                # The poll lane may let a poll go clean; the dashboard lane keeps clicking.
                lane.next_at = now + (lane.rng.uniform(0, 40) if lane is poll else lane.rng.uniform(1, 8))
            if lane.pending is None and now >= lane.next_at:
                kind = next(lane.kinds)
                lane.pending = f"{kind}#{next(serial)}"
                s.backend.fail(method="GET", path=lane.path, count=1, name=lane.pending, **FAULTS[kind])
                if lane is dash:
                    lane.click_at = now + lane.rng.uniform(0.5, 8)
        if dash.click_at is not None and now >= dash.click_at:
            try:
                refresh.click(within=app.ui.frame())
            except Exception as error:  # the button may have been rebuilt: find it again
                log(f"clicking Refresh failed ({error!r}); finding it again")
                refresh = refresh_button(app)
                refresh.click(within=app.ui.frame())
            clicks += 1
            dash.click_at = time.monotonic() + REFRESH_RETRY_SECONDS
        if now >= next_alert:
            # Markup in every title: the markup-reading server must get it escaped.
            title = f"soak-{len(emitted) + 1:03d}-{rng_alerts.randrange(1 << 32):08x} <b>&</b>"
            result = s.backend.emit_alert(channelId=harbor_id, kind="live", title=title)
            check(result["recipients"] == [USER_UID], f"the alert goes to the user: {result}")
            emitted.append(title)
            next_alert = now + rng_alerts.uniform(1, 10)
        time.sleep(0.3)
    check(emitted, "the soak emitted no alert (raise VANTOREL_SOAK_SECONDS)")

    # No more faults: what is still queued is dropped, the calls that follow are answered.
    untaken = [f["name"] for f in s.backend.control("GET", "fail")["faults"]]
    s.backend.clear_faults()
    by_kind = {}
    queued = set(taken) | {lane.pending for lane in lanes if lane.pending}
    for call in s.backend.calls():
        if call.get("faultName"):
            check(call["faultName"] in queued, f"a call took a fault the soak did not queue: {call}")
            by_kind.setdefault(call["faultName"].split("#")[0], []).append(call["path"])
    log(f"emitted {len(emitted)} alerts; {sum(map(len, by_kind.values()))} faults taken"
        f" ({len(poll.taken)} by the poll, {len(dash.taken)} by the dashboard after {clicks} clicks of Refresh);"
        f" queued and dropped at the end: {untaken or 'none'}")
    for kind in FAULTS:
        paths = by_kind.get(kind, [])
        log(f"  {kind}: " + (", ".join(f"{p} x{paths.count(p)}" for p in sorted(set(paths))) or "not taken"))
    missing = [k for k in FAULTS if k not in by_kind]
    check(not missing, f"kinds of fault the application never took (raise VANTOREL_SOAK_SECONDS): {missing}")
    check(poll.taken and dash.taken, "both the poll and the dashboard took faults")

    # A stalled poll may still be waiting for its time-out; the next poll after it gets all.
    first_clean = s.wait_next_poll(60)
    log(f"first poll after the faults at {first_clean['at']} since {first_clean['query'].get('since')}")
    for title in emitted:
        s.wait_notification(f"the alert {title!r}", lambda c, t=title: shows(c, t), 45)
    s.wait_next_poll(40)  # one more poll: nothing comes twice
    s.screenshot("after-soak")

    counts = {title: len(shown_with(s, title)) for title in emitted}
    wrong = {t: n for t, n in counts.items() if n != 1}
    check(not wrong, f"every alert is shown exactly once; these were not: {wrong}")
    for title in emitted:
        toast = shown_with(s, title)[0]
        check(toast["summary"] == f"{harbor} is LIVE", f"the alert {title!r} has the channel's title: {toast}")
        s.check_toast(toast, title)
    extra = [c for c in s.notifications()[before:] if not any(shows(c, t) for t in emitted)]
    check(not extra, f"nothing but the emitted alerts is shown: {extra[:5]}")

    # The dashboard still refreshes, and is answered.
    seen = len(s.backend.calls("GET", "/channels"))
    refresh_button(app).click(within=app.ui.frame())
    after = wait_for("a refresh of /channels after the faults",
                     lambda: s.backend.calls("GET", "/channels")[seen:], 20, 0.5)
    check(after[0]["status"] == 200 and not after[0]["fault"], f"the refresh is answered: {after[0]}")

    check(app.running() and app.pid == pid, "the application is still running")
    check(len(s.apps) == 1, "the application was never started again")
    app.ui.find(role="frame", timeout=15)  # and still answers on the accessibility bus
    log(f"{len(emitted)} alerts shown once each through {len(taken)} faults of all {len(FAULTS)} kinds;"
        f" pid {pid} still running after {time.monotonic() - start:.0f} s")


if __name__ == "__main__":
    run()
