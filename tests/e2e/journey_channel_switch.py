#!/usr/bin/python3
"""Channels screen: switching a channel's live alerts on reaches the back end; when the back end
answers 500 the switch goes back to where it was and the back end keeps its state."""
from harness.accessibility import SWITCH_ROLES
from harness.base import CHANNELS, USER_UID, check, wait_for
from harness.session import journey


def tile(app, name):
    return app.ui.find(name=name, role=SWITCH_ROLES, timeout=20)


@journey("e2e_channel_switch")
def run(s):
    s.set_up(enabled=[CHANNELS["harbor"][0]])
    app = s.start_signed_in()

    app.ui.find(name="Followed channels", timeout=20)
    app.ui.click(name="Channels", role="push button")
    app.ui.find(name="Channels", role="tool bar", timeout=20)
    s.screenshot("channels")

    mossy_id, mossy = CHANNELS["mossy"]
    check(tile(app, CHANNELS["harbor"][1]).checked, "the channel switched on earlier shows on")
    check(not tile(app, mossy).checked, f"{mossy} starts off")
    tile(app, mossy).click(within=app.ui.frame())
    wait_for(f"POST /channels/{mossy_id}/enable at the back end",
             lambda: [c for c in s.backend.calls("POST", f"/channels/{mossy_id}/enable") if c["status"] == 200], 15)
    check(s.backend.state(USER_UID)["enabled"].get(mossy_id) is True, "the back end records the switch")
    wait_for(f"{mossy}'s switch to show on", lambda: tile(app, mossy).checked, 10)
    s.screenshot("switched-on")

    # The back end refuses the next switch.
    kitchen_id, kitchen = CHANNELS["kitchen"]
    s.backend.fail(method="POST", path=f"/channels/{kitchen_id}/enable", status=500, message="Injected fault")
    tile(app, kitchen).click(within=app.ui.frame())
    wait_for("the refused call at the back end",
             lambda: [c for c in s.backend.calls("POST", f"/channels/{kitchen_id}/enable") if c["status"] == 500], 15)
    wait_for(f"{kitchen}'s switch to go back off", lambda: not tile(app, kitchen).checked, 10)
    check(not s.backend.state(USER_UID)["enabled"].get(kitchen_id), "the refused switch changed nothing")
    check(tile(app, mossy).checked, "the earlier switch stays on")
    s.screenshot("refused")


if __name__ == "__main__":
    run()
