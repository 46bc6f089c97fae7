"""The accessibility bus: the application's objects by accessible name, role and id, and the
input a user gives them (mouse through xdotool, keys)."""
import subprocess
import time

from harness.base import Failure, check, wait_for

SWITCH_ROLES = ("check box", "toggle button", "switch", "push button")


_atspi = None


def atspi():
    global _atspi
    if _atspi is None:
        import pyatspi  # connects to the accessibility bus at import
        _atspi = pyatspi
    return _atspi



def _node_id(acc):
    try:
        return acc.get_accessible_id() or ""
    except Exception:
        return ""



class Node:
    """One accessible object, with what a test asks of it."""

    def __init__(self, acc):
        self.acc = acc

    @property
    def name(self):
        return self.acc.name or ""

    @property
    def role(self):
        return self.acc.getRoleName()

    @property
    def id(self):
        return _node_id(self.acc)

    @property
    def description(self):
        return self.acc.description or ""

    def states(self):
        p = atspi()
        s = self.acc.getState()
        return {n for n, v in (("showing", p.STATE_SHOWING), ("visible", p.STATE_VISIBLE),
                               ("enabled", p.STATE_ENABLED), ("checked", p.STATE_CHECKED),
                               ("focused", p.STATE_FOCUSED), ("sensitive", p.STATE_SENSITIVE),
                               ("pressed", p.STATE_PRESSED), ("busy", p.STATE_BUSY))
                if s.contains(v)}

    @property
    def checked(self):
        return "checked" in self.states()

    @property
    def enabled(self):
        return "enabled" in self.states()

    def actions(self):
        try:
            a = self.acc.queryAction()
        except NotImplementedError:
            return []
        return [a.getName(i) for i in range(a.nActions)]

    def act(self, *preferred):
        """Runs the first of `preferred` actions the object offers (any action when none is named)."""
        a = self.acc.queryAction()
        names = [a.getName(i) for i in range(a.nActions)]
        for wanted in preferred or names:
            if wanted in names:
                a.doAction(names.index(wanted))
                return
        raise Failure(f"{self} offers none of the actions {preferred} (it has {names})")

    def extents(self):
        """(x, y, width, height) on the screen."""
        e = self.acc.queryComponent().getExtents(atspi().DESKTOP_COORDS)
        return e.x, e.y, e.width, e.height

    def click(self, within=None):
        """Clicks the middle of the object with the mouse, as the user would (the accessibility
        Press action does not reach every control). When the middle lies outside `within` (a
        Node, e.g. the window), the mouse wheel scrolls it into view first."""
        for _ in range(40):
            x, y, w, h = self.extents()
            cx, cy = x + w // 2, y + h // 2
            if within is None:
                break
            fx, fy, fw, fh = within.extents()
            if cy < fy + 8:
                button = "4"
            elif cy > fy + fh - 8:
                button = "5"
            else:
                break
            subprocess.run(["xdotool", "mousemove", str(fx + fw // 2), str(fy + fh // 2), "click", button],
                           check=True)
            time.sleep(0.15)
        check(w > 0 and h > 0, f"{self} has no size on screen")
        # A page still sliding in moves its controls: click where the object has come to rest.
        for _ in range(20):
            time.sleep(0.1)
            x, y, w, h = self.extents()
            if (x + w // 2, y + h // 2) == (cx, cy):
                break
            cx, cy = x + w // 2, y + h // 2
        subprocess.run(["xdotool", "mousemove", str(cx), str(cy), "click", "1"], check=True)

    press = click

    def text(self):
        try:
            t = self.acc.queryText()
            return t.getText(0, t.characterCount)
        except NotImplementedError:
            return self.name

    def set_text(self, value):
        self.acc.queryEditableText().setTextContents(value)

    def type_text(self, value):
        """Clicks into the field and types `value` on the keyboard."""
        self.click()
        time.sleep(0.2)
        subprocess.run(["xdotool", "type", "--delay", "20", value], check=True)

    def children(self):
        out = []
        for i in range(self.acc.childCount):
            try:
                child = self.acc.getChildAtIndex(i)
            except Exception:
                continue
            if child is not None:
                out.append(Node(child))
        return out

    def walk(self, showing_only=True, depth=0, max_depth=60):
        yield self, depth
        if depth >= max_depth:
            return
        for child in self.children():
            try:
                if showing_only and "showing" not in child.states():
                    continue
            except Exception:
                continue
            yield from child.walk(showing_only, depth + 1, max_depth)

    def __repr__(self):
        extra = f" id={self.id!r}" if self.id else ""
        return f"<{self.role} {self.name!r}{extra}>"



def _matches(node, name, role, id, contains):
    try:
        if id is not None and node.id != id:
            return False
        if role is not None and node.role not in ((role,) if isinstance(role, str) else role):
            return False
        if name is not None and node.name != name:
            return False
        if contains is not None and contains not in node.name:
            return False
        return True
    except Exception:
        return False



class Ui:
    """The running application as the accessibility bus shows it."""

    def __init__(self, pid):
        self.pid = pid

    def application(self):
        p = atspi()
        desktop = p.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == self.pid:
                    return Node(app)
            except Exception:
                continue
        return None

    def wait_application(self, timeout=30):
        return wait_for(f"process {self.pid} on the accessibility bus", self.application, timeout)

    def find_all(self, name=None, role=None, id=None, contains=None, showing_only=True):
        app = self.application()
        if app is None:
            return []
        return [n for n, _ in app.walk(showing_only) if _matches(n, name, role, id, contains)]

    def find(self, name=None, role=None, id=None, contains=None, timeout=15, showing_only=True):
        what = ", ".join(f"{k}={v!r}" for k, v in (("name", name), ("role", role), ("id", id),
                                                     ("contains", contains)) if v is not None)
        found = wait_for(f"an accessible object with {what}",
                         lambda: self.find_all(name, role, id, contains, showing_only), timeout)
        return found[0]

    def scroll_to(self, name=None, role=None, id=None, contains=None, timeout=15, scrolls=30, down=True):
        """Finds an object that may lie below (or above) the visible part of a scrolling page,
        turning the mouse wheel over the window until it shows."""
        what = name or contains or id or role
        wait_for(f"{what!r} in the page", lambda: self.find_all(name, role, id, contains, showing_only=False), timeout)
        for _ in range(scrolls):
            found = self.find_all(name, role, id, contains)
            if found:
                x, y, w, h = found[0].extents()
                fx, fy, fw, fh = self.frame().extents()
                if fy <= y and y + h <= fy + fh:
                    return found[0]
            fx, fy, fw, fh = self.frame().extents()
            subprocess.run(["xdotool", "mousemove", str(fx + fw // 2), str(fy + fh // 2),
                            "click", "5" if down else "4"], check=True)
            time.sleep(0.15)
        raise Failure(f"{what!r} did not scroll into view")

    def exists(self, name=None, role=None, id=None, contains=None):
        try:
            return bool(self.find_all(name, role, id, contains))
        except Exception:
            return False

    def wait_gone(self, name=None, role=None, id=None, contains=None, timeout=15):
        what = name or id or contains or role
        wait_for(f"{what!r} to disappear", lambda: not self.find_all(name, role, id, contains), timeout)

    def following(self, anchor, role, **anchor_match):
        """The first showing object of `role` after the showing object `anchor` names, in tree order
        (for a control whose label is a separate object)."""
        nodes = self.find_all()
        for i, node in enumerate(nodes):
            if _matches(node, anchor, None, None, None):
                for later in nodes[i + 1:]:
                    if later.role == role:
                        return later
        raise Failure(f"no {role} follows {anchor!r}")

    def frame(self):
        return self.find(role="frame", timeout=20)

    def click(self, name=None, role=None, id=None, contains=None, timeout=15):
        """Finds an object and clicks it, scrolling it into the window first."""
        node = self.find(name, role, id, contains, timeout)
        node.click(within=self.frame())
        return node

    @staticmethod
    def key(*keys):
        subprocess.run(["xdotool", "key", "--delay", "40", *keys], check=True)

    def texts(self):
        """Every name and text showing, in tree order."""
        out = []
        for node in self.find_all():
            try:
                if node.name:
                    out.append(node.name)
                elif node.role in ("label", "static", "text"):
                    t = node.text()
                    if t:
                        out.append(t)
            except Exception:
                continue
        return out

    def dump(self, path):
        app = self.application()
        with open(path, "w", encoding="utf-8") as f:
            if app is None:
                f.write(f"process {self.pid} is not on the accessibility bus\n")
                return
            for node, depth in app.walk(showing_only=False):
                try:
                    f.write(f"{'  ' * depth}{node!r} {sorted(node.states())} {node.actions()}\n")
                except Exception as error:
                    f.write(f"{'  ' * depth}<unreadable: {error!r}>\n")

