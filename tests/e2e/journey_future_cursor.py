#!/usr/bin/python3
"""One reply of the back end with a cursor of the year 2100 is not kept: the next alert is shown
and its cursor stored."""
from harness.base import CHANNELS, check, log, wait_for
from harness.session import journey

YEAR_2100_MS = 4102444800000


@journey("e2e_future_cursor")
def run(s):
    harbor_id, harbor = CHANNELS["harbor"]
    s.set_up(enabled=[harbor_id])
    app = s.start_app()
    s.backend.fail(method="GET", path="/alerts", json={"events": [], "cursor": YEAR_2100_MS})
    s.sign_in(app)
    wait_for("the reply with the far cursor", lambda: not s.backend.control("GET", "fail")["faults"], 40)
    check(s.stored_settings().get("vtrl_alert_cursor") != YEAR_2100_MS, "the far cursor is not stored")

    alert = s.backend.emit_alert(channelId=harbor_id, kind="live")["event"]
    s.wait_notification("the next alert", lambda c: c["summary"] == f"{harbor} is LIVE", 40)
    wait_for("the alert's cursor to be stored",
             lambda: s.stored_settings().get("vtrl_alert_cursor") == alert["createdAt"], 10)
    check("cursor more than a day ahead" in app.log_text(), "the refused cursor is logged")
    check(str(YEAR_2100_MS) not in app.log_text(), "the log does not carry the cursor's value")
    log("the far cursor was refused and the next alert shown")


if __name__ == "__main__":
    run()
