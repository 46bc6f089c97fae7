"""The keyboard focus as a keyboard user meets it, read on the accessibility bus: which object
holds it, and a walk with Tab through a whole screen that checks the reading order and that the
page scrolls to the focused object."""
import subprocess
import time

from harness.base import Failure, check, log

# Objects that say they hold the focus while one of their controls has it.
CONTAINERS = ("application", "frame", "page tab", "layered pane", "dialog", "panel", "filler", "scroll pane")
# More Tab presses than any screen has controls: a walk that does not come round by then is lost.
TAB_LIMIT = 90


def focused(app):
    """The showing object that holds the keyboard focus, if any: the innermost of those that
    say so (a page and its focus scopes say so too)."""
    found = None
    for node in app.ui.find_all():
        try:
            if "focused" in node.states():
                found = node
        except Exception:
            continue
    return found


def give_keyboard(app):
    """The window takes the keyboard (there is no window manager to give it)."""
    subprocess.run(["xdotool", "windowfocus", "--sync", str(app.main_window())], check=True, timeout=10)


def tab_to(s, app, label, name=None, description=None, backwards=False):
    """Presses Tab (Shift+Tab) until the focus is on the object named `name` (and described by
    `description`), then takes a screenshot of it."""
    for _ in range(TAB_LIMIT):
        node = focused(app)
        if node is not None and node.name == name and (description is None or node.description == description):
            s.screenshot(label)
            log(f"focus on {name!r} ({node.role})")
            return node
        app.ui.key("shift+Tab" if backwards else "Tab")
    raise Failure(f"Tab did not reach {name!r}; the focus is on {focused(app)!r}")


def _key(node):
    try:
        return node.acc.path
    except Exception:
        return None


def _next_focus(app, before, timeout=2.0):
    """The focused object once the focus has left the object `before` (the key press takes a
    moment to arrive); after `timeout`, whatever holds it then (a Tab that stays put)."""
    deadline = time.monotonic() + timeout
    while True:
        node = focused(app)
        if (node is not None and _key(node) != before) or time.monotonic() >= deadline:
            return node
        time.sleep(0.05)


def _overlap(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def _inside(inner, outer):
    x, y, w, h = inner
    ox, oy, ow, oh = outer
    return ox <= x and oy <= y and x + w <= ox + ow and y + h <= oy + oh


def _before(a, b):
    """Whether the box `a` comes before the box `b` in reading order: on a row above it, or on
    the same row (the two overlap vertically) and to its left."""
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    if ay + ah <= by + 2:
        return True
    if by + bh <= ay + 2:
        return False
    return ax < bx + bw / 2 and ax + aw / 2 <= bx + bw


def _described(node):
    return f"{node.role} {node.name!r}" + (f" ({node.description.splitlines()[0]!r})" if node.description else "")


def no_controls(s, app, screen):
    """A screen with nothing to act on: Tab gives no object of it the focus (and none that
    does not show)."""
    for step in range(3):
        app.ui.key("Tab")
        node = _next_focus(app, None, 0.5)
        if node is not None and node.role not in CONTAINERS:
            raise Failure(f"{screen}: Tab {step + 1} gave the focus to {_described(node)}")
    s.screenshot(f"{screen}-tab")
    log(f"{screen}: no control, and Tab gives the focus to nothing")


def walk(s, app, screen, floating=()):
    """Presses Tab from where the focus is until it comes round to the first object again and
    checks each step: the focus is on an object that shows, inside the window and not under the
    page's tool bar (the page scrolled to it), and it comes after the object before it in reading
    order, both measured at that moment; once in the round (where the walk began within the
    screen) Tab wraps from the last object to the first. The objects named in `floating` float
    over the page (a button at its lower edge): they are taken in the order they come, and no
    other focused object may lie under them. Then Shift+Tab goes back the same way. Screenshots
    of the focus along the way; returns the descriptions of the stops in order."""
    frame = app.ui.frame().extents()
    bars = [n.extents() for n in app.ui.find_all(role="tool bar")]
    floats = [n.extents() for name in floating for n in app.ui.find_all(name=name)]
    start = focused(app)
    stops, keys, previous = [], [], start
    wraps = []
    for step in range(TAB_LIMIT + 1):
        app.ui.key("Tab")
        node = _next_focus(app, _key(previous) if previous is not None else None)
        check(node is not None, f"{screen}: Tab {step + 1} left no object with the focus")
        key = _key(node)
        unchecked = not keys or node.name in floating or previous.name in floating
        if not unchecked:
            with_previous, box = previous.extents(), node.extents()
            if not _before(with_previous, box):  # the round's wrap, or a step back
                wraps.append(f"{_described(previous)} at {with_previous} to {_described(node)} at {box}")
        if len(wraps) > 1:
            raise Failure(f"{screen}: Tab goes against the reading order: from " + "; from ".join(wraps))
        if keys and key == keys[0]:
            break
        if key in keys:
            raise Failure(f"{screen}: Tab came back to {_described(node)} before the first stop "
                          f"({stops[0]}): the focus is caught in a loop")
        check(node.role not in CONTAINERS, f"{screen}: after Tab {step + 1} only the {_described(node)} holds the "
              "focus: the control that took it does not show (the page did not scroll to it)")
        box = node.extents()
        check(box[2] > 0 and box[3] > 0 and _inside(box, frame),
              f"{screen}: the focused {_described(node)} at {box} lies outside the window {frame}")
        if not any(_inside(box, bar) for bar in bars):
            for bar in bars:
                check(not _overlap(box, bar),
                      f"{screen}: the focused {_described(node)} at {box} is under the tool bar at {bar}")
        if node.name not in floating:
            for box_of_float in floats:
                check(not _overlap(box, box_of_float), f"{screen}: the focused {_described(node)} at {box} "
                      f"lies under the floating button at {box_of_float}")
        stops.append(_described(node))
        keys.append(key)
        previous = node
        if step % 6 == 0:
            s.screenshot(f"{screen}-focus-{step + 1}")
    else:
        raise Failure(f"{screen}: {TAB_LIMIT} presses of Tab did not come round: {stops}")
    check(stops, f"{screen}: Tab reaches no control")
    # Back with Shift+Tab: from the first stop to the last, then the one before it.
    for expected in (keys[-1], keys[-2] if len(keys) > 1 else keys[0]):
        before = _key(focused(app))
        app.ui.key("shift+Tab")
        node = _next_focus(app, before)
        if node is None or _key(node) != expected:
            raise Failure(f"{screen}: Shift+Tab went to {node and _described(node)}, not back to "
                          f"{stops[keys.index(expected)]}")
    s.screenshot(f"{screen}-focus-back")
    log(f"{screen}: Tab reaches {len(stops)} controls in reading order, each in view: {stops}")
    return stops
