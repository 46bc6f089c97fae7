#!/usr/bin/python3
"""The keyboard alone (xdotool key): sign in, open a channel's pattern report, switch a channel's
live alerts on, request a channel and sign out. Tab moves the focus, Return or space acts, Escape
closes the sheet; a screenshot of the focus at every step."""
from focus_walk import focused, give_keyboard, tab_to
from harness.base import CHANNELS, check, log, wait_for
from harness.session import journey

@journey("e2e_keyboard")
def run(s):
    s.start_stack()
    harbor_id, harbor = CHANNELS["harbor"]
    mossy_id, mossy = CHANNELS["mossy"]
    s.seed_account(enabled=[harbor_id])
    app = s.start_app()

    app.ui.find(name="Sign in with Google", role="push button", timeout=30)
    give_keyboard(app)
    tab_to(s, app, "sign-in-button", name="Sign in with Google")
    app.ui.key("Return")
    wait_for("the browser stand-in to be sent to the sign-in page", lambda: s.browser_opened(), 15)
    app.ui.find(name="Followed channels", timeout=45)
    s.screenshot("signed-in")

    tab_to(s, app, "channels-button", name="Channels")
    app.ui.key("Return")
    app.ui.find(name="Channels", role="tool bar", timeout=20)

    tab_to(s, app, "pattern-button", name="When they\u2019re usually live", description=harbor)
    app.ui.key("Return")
    app.ui.find(contains=harbor, role="tool bar", timeout=20)
    s.screenshot("pattern-report")
    tab_to(s, app, "pattern-back", name="Back", backwards=True)
    app.ui.key("Return")
    app.ui.find(name="Channels", role="tool bar", timeout=20)

    switch = tab_to(s, app, "mossy-switch", name=mossy)
    check(not switch.checked, f"{mossy}'s live alerts are off at first")
    app.ui.key("space")
    wait_for(f"{mossy} switched on at the back end",
             lambda: s.backend.calls("POST", f"/channels/{mossy_id}/enable"), 15)
    wait_for("the switch to show it", lambda: focused(app) is not None and focused(app).checked, 10)
    s.screenshot("mossy-switched-on")

    tab_to(s, app, "request-button", name="Request a channel")
    app.ui.key("Return")
    field = wait_for("the focus in the request field",
                     lambda: (lambda n: n if n is not None and n.role == "text" else None)(focused(app)), 10)
    app.ui.key("at", "n", "e", "w", "f", "a", "n")
    s.screenshot("request-typed")
    app.ui.key("Return")
    wait_for("the request at the back end", lambda: s.backend.calls("POST", "/requests"), 15)
    app.ui.wait_gone(name="Send request")
    back = wait_for("the focus back on the button", lambda: (lambda n: n if n is not None
                    and n.name == "Request a channel" else None)(focused(app)), 10)
    s.screenshot("request-sent")
    log(f"the request sheet closed, focus on {back.name!r}; field was {field.name!r}")

    # Escape closes the sheet and gives the focus back to the button.
    app.ui.key("Return")
    app.ui.find(name="Send request", role="push button", timeout=10)
    app.ui.key("Escape")
    app.ui.wait_gone(name="Send request")
    wait_for("the focus back on the button after Escape",
             lambda: focused(app) is not None and focused(app).name == "Request a channel", 10)
    log("Escape closed the sheet; the focus is back on its button")
    s.screenshot("sheet-escaped")

    tab_to(s, app, "channels-back", name="Back", backwards=True)
    app.ui.key("Return")
    app.ui.find(name="Followed channels", timeout=20)
    tab_to(s, app, "settings-button", name="Settings")
    app.ui.key("Return")
    app.ui.find(name="Settings", role="tool bar", timeout=20)
    tab_to(s, app, "sign-out", name="Sign out")
    app.ui.key("Return")
    app.ui.find(name="Sign in with Google", role="push button", timeout=30)
    s.screenshot("signed-out")


if __name__ == "__main__":
    run()
