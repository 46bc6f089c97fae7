"""What a screen reader finds of a screen: the names and descriptions of the objects showing on
the accessibility bus, compared with the texts the screen shows (a list per screen, written from
its screenshot)."""
from harness.base import Failure, log, wait_for


def tree_lines(ui):
    """(role, line) for every line of every name and description showing, in tree order."""
    out = []
    for node in ui.find_all():
        try:
            role = node.role
            for text in (node.name, node.description):
                for line in (text or "").splitlines():
                    if line.strip():
                        out.append((role, line.strip()))
        except Exception:
            continue
    return out


def missing_texts(ui, expected):
    """The expected texts no showing object names or describes. An entry ending in "…" stands
    for any line that starts with it."""
    lines = [line for _, line in tree_lines(ui)]
    expected = [line.strip() for text in expected for line in text.splitlines() if line.strip()]

    def found(text):
        if text.endswith("\u2026"):
            return any(line.startswith(text[:-1]) for line in lines)
        return any(line == text for line in lines)
    return [t for t in expected if not found(t)]


def check_screen(s, app, screen, expected, timeout=10):
    """Screenshot of `screen`, then every text of `expected` on the bus (waited for a little,
    the tree follows the screen within a frame or two); the tree is saved beside the shot."""
    s.screenshot(screen)
    try:
        wait_for(f"the texts of {screen} on the accessibility bus",
                 lambda: not missing_texts(app.ui, expected), timeout, 0.3)
    except Failure:
        app.ui.dump(s.dir / f"tree-{screen}.txt")
        raise Failure(f"{screen}: shown but not on the accessibility bus: {missing_texts(app.ui, expected)}")
    app.ui.dump(s.dir / f"tree-{screen}.txt")
    log(f"{screen}: all {len(expected)} texts on the accessibility bus")


def alert_named(ui, prefix):
    """The showing object with the alert role whose name starts with `prefix`, if any."""
    for node in ui.find_all(role="alert"):
        if node.name.startswith(prefix):
            return node
    return None
