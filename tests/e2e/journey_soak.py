#!/usr/bin/python3
"""Soak: for a fixed time the back end emits alerts at random intervals while, at random, the next
calls to /alerts, /channels and /devices fail in every way it knows (error statuses, stalls, slow
and late replies, malformed and wrong-typed bodies, huge bodies, dropped connections). Once the
faults stop and the next polls are in, every alert emitted was shown exactly once and the
application process is the one that started, still running.

VANTOREL_SOAK_SECONDS sets the time of the fault phase (default 90); VANTOREL_SOAK_SEED fixes the
random choices (default: a fresh seed, printed)."""
import os
import random
import time

from harness import CHANNELS, USER_UID, check, journey, log, require, startup_has, wait_for

SOAK_SECONDS = float(os.environ.get("VANTOREL_SOAK_SECONDS", "90"))

# Each fault the back end knows, as its /_control/fail spec (without method and path).
FAULTS = {
    "500": {"status": 500},
    "502": {"status": 502, "message": "Injected bad gateway"},
    "503": {"status": 503, "reason": "Service Unavailable"},
    "504": {"status": 504},
    "silent stall": {"stall": "silent"},
    "stall after headers": {"stall": "afterHeaders"},
    "slow reply": {"delayMs": 4000},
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
# Where the faults go: mostly the poll, which runs throughout.
TARGETS = [("GET", "/alerts")] * 4 + [("GET", "/channels"), ("POST", "/devices")]


def shown_with(s, title):
    return [c for c in s.notifications() if c["body"].endswith(" · " + title)]


@journey("e2e_soak")
def run(s):
    seed = int(os.environ.get("VANTOREL_SOAK_SEED") or random.SystemRandom().randrange(1 << 32))
    rng = random.Random(seed)
    log(f"soak for {SOAK_SECONDS:.0f} s with seed {seed}")

    s.start_notification_server()
    s.start_stack()
    harbor_id, harbor = CHANNELS["harbor"]
    s.seed_account(enabled=[harbor_id])
    app = s.start_app(env={"TZ": "UTC"})
    pid = app.pid
    s.sign_in(app)
    require(startup_has("AlertSyncService"), "start-up does not start alert sync yet")
    wait_for("the first poll", lambda: s.polls(), 20)
    before = len(s.notifications())

    emitted = []
    injected = []
    kinds = list(FAULTS)
    rng.shuffle(kinds)  # every kind in turn, in a random order
    turn = 0
    end = time.monotonic() + SOAK_SECONDS
    while time.monotonic() < end:
        time.sleep(rng.uniform(0.5, 6.0))
        check(app.running(), f"the application ended during the soak with {app.proc.poll()}")
        if rng.random() < 0.55:
            title = f"soak-{len(emitted) + 1:03d}-{rng.randrange(1 << 32):08x}"
            result = s.backend.emit_alert(channelId=harbor_id, kind="live", title=title)
            check(result["recipients"] == [USER_UID], f"the alert goes to the user: {result}")
            emitted.append(title)
        else:
            method, path = rng.choice(TARGETS)
            name = kinds[turn % len(kinds)]
            turn += 1
            s.backend.fail(method=method, path=path, count=1, **FAULTS[name])
            injected.append((name, method, path))
    check(emitted, "the soak emitted no alert (raise VANTOREL_SOAK_SECONDS)")

    # No more faults: what is still queued is dropped, the polls that follow are answered.
    s.backend.clear_faults()
    hit = {}
    for call in s.backend.calls():
        if call["path"] in ("/alerts", "/channels", "/devices"):
            hit.setdefault(call["path"], []).append(call.get("status"))
    log(f"emitted {len(emitted)} alerts, injected {len(injected)} faults: "
        + ", ".join(f"{n} on {m} {p}" for n, m, p in injected))
    log("statuses seen: " + "; ".join(f"{p}: {v}" for p, v in sorted(hit.items())))

    # A stalled poll may still be waiting for its time-out; the next poll after it gets all.
    first_clean = s.wait_next_poll(60)
    log(f"first poll after the faults at {first_clean['at']} since {first_clean['query'].get('since')}")
    for title in emitted:
        s.wait_notification(f"the alert {title!r}", lambda c, t=title: c["body"].endswith(" · " + t), 45)
    s.wait_next_poll(40)  # one more poll: nothing comes twice
    s.screenshot("after-soak")

    counts = {title: len(shown_with(s, title)) for title in emitted}
    wrong = {t: n for t, n in counts.items() if n != 1}
    check(not wrong, f"every alert is shown exactly once; these were not: {wrong}")
    for title in emitted:
        toast = shown_with(s, title)[0]
        check(toast["summary"] == f"{harbor} is LIVE", f"the alert {title!r} has the channel's title: {toast}")
    extra = [c for c in s.notifications()[before:] if not any(c["body"].endswith(" · " + t) for t in emitted)]
    check(not extra, f"nothing but the emitted alerts is shown: {extra[:5]}")

    check(app.running() and app.pid == pid, "the application is still running")
    check(len(s.apps) == 1, "the application was never started again")
    app.ui.find(role="frame", timeout=15)  # and still answers on the accessibility bus
    log(f"{len(emitted)} alerts shown once each through {len(injected)} faults; pid {pid} still running")


if __name__ == "__main__":
    run()
