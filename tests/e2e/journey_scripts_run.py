#!/usr/bin/python3
"""scripts/run with a private devstack state folder that does not exist yet: the whole local stack
comes up, the browser stand-in answers the sign-in page and the user is signed in. The stand-in's
log names no code, state or token value, and the refresh token kept in the secret store is in no
log of the stack (the token scan reads this journey's folder, the state folder included)."""
import contextlib
import json
import os
import re
import signal
import subprocess

from harness.accessibility import Ui
from harness.base import BUNDLE_DIR, DEVSTACK, SIGN_IN_PORT, SOURCE_DIR, check, Failure, log, port_is_free, wait_for
from harness.desktop import secret_store_values
from harness.session import journey


def program_started_by(parent):
    """The pid of the bundle's program that `parent` (the scripts/run shell) started."""
    binary = str((BUNDLE_DIR / "vantorel").resolve())
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        with contextlib.suppress(OSError, ValueError, IndexError):
            with open(f"/proc/{entry}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            if ppid == parent and os.readlink(f"/proc/{entry}/exe") == binary:
                return int(entry)
    return None


@journey("e2e_scripts_run")
def run(s):
    state = s.dir / "private-state" / "devstack"
    check(not state.exists(), f"{state} exists before the run")
    env = os.environ.copy()
    for key in ("QT_QPA_PLATFORM", "QT_QUICK_BACKEND", "QT_QUICK_CONTROLS_STYLE", "VANTOREL_FAKE_BROWSER_LOG",
                "VANTOREL_REAL_BROWSER"):
        env.pop(key, None)
    env.update({"QT_QPA_PLATFORM": "xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1",
                "VANTOREL_DEVSTACK_STATE": str(state), "LC_ALL": "C.UTF-8"})
    wait_for(f"port {SIGN_IN_PORT} to be free", lambda: port_is_free(SIGN_IN_PORT), 90, 0.5)
    run_script = s._spawn("scripts-run", [str(SOURCE_DIR / "scripts" / "run")], env=env)

    def stop():
        with contextlib.suppress(ProcessLookupError):
            os.killpg(run_script.pid, signal.SIGTERM)
        with contextlib.suppress(subprocess.TimeoutExpired):
            run_script.wait(20)
        subprocess.run([str(DEVSTACK / "stop")], env=env, capture_output=True, timeout=60)
    s._closers.append(stop)

    def started():
        if run_script.poll() is not None:
            raise Failure(f"scripts/run ended with {run_script.returncode} (see scripts-run.log)")
        return program_started_by(run_script.pid)
    pid = wait_for("scripts/run to start the application", started, 300, 0.5)
    log(f"scripts/run started the application (pid {pid})")
    ui = Ui(pid)
    ui.wait_application(60)
    ui.find(name="Sign in with Google", role="push button", timeout=60).press()
    wait_for("the sign-in screen to go", lambda: not ui.exists(name="Sign in with Google")
             and not ui.exists(contains="Signing in"), 60)
    check(not ui.exists(contains="Sign-in failed"), "the sign-in failed")
    s.screenshot("signed-in")

    # The browser stand-in logged into the private state folder, without any value of a query.
    browser_log = (state / "browser.log").read_text(errors="replace")
    check(re.search(r"fake-browser: 200 http://localhost:8000/\?code=…&state=…", browser_log),
          f"the browser stand-in did not reach the sign-in listener:\n{browser_log}")
    check(not re.search(r"[?&][^=\s&]+=[^…&\s]", browser_log), f"a query value in the browser's log:\n{browser_log}")

    # What the application keeps in the secret store is a token that no log may hold.
    def refresh_tokens():
        found = []
        for value in secret_store_values():
            for line in value.splitlines():
                with contextlib.suppress(ValueError, AttributeError):
                    found.append(json.loads(line).get("refreshToken"))
        return [t for t in found if isinstance(t, str) and t]
    for token in wait_for("the session's refresh token in the secret store", refresh_tokens, 20):
        s.tokens.add("secret-store:refreshToken", token)


if __name__ == "__main__":
    run()
