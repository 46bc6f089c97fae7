"""The local stack: the stand-in back end (tools/devstack) and its control interface, the auth
emulator and the OAuth mock behind recording proxies, and signing in through them."""
import base64
import json
import os
import subprocess
import time
import urllib.error
import urllib.parse
import urllib.request
from pathlib import Path

from harness.base import (DEVSTACK, BUILD_DIR, GOOGLE_EMAIL, GOOGLE_NAME, GOOGLE_SUB, OAUTH_CLIENT_ID,
                          OAUTH_CLIENT_SECRET, PROJECT_ID, SIGN_IN_PORT, USER_UID, Failure, check, free_port,
                          log, port_is_free, read_json, wait_for)
from harness.web import RecordingProxy, WebHost


class Backend:
    def __init__(self, base):
        self.base = base

    def control(self, method, what, body=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(f"{self.base}/_control/{what}", data=data, method=method,
                                         headers={"Content-Type": "application/json"} if data else {})
        try:
            with urllib.request.urlopen(request, timeout=10) as reply:
                return json.loads(reply.read() or b"null")
        except urllib.error.HTTPError as error:
            raise Failure(f"control {method} {what} answered {error.code}: {error.read()[:300]!r}")

    def calls(self, method=None, path=None, prefix=None):
        calls = self.control("GET", "log")["calls"]
        return [c for c in calls if (method is None or c["method"] == method)
                and (path is None or c["path"] == path)
                and (prefix is None or c["path"].startswith(prefix))]

    def uid(self):
        for c in self.calls():
            if c.get("uid"):
                return c["uid"]
        return None

    def state(self, uid):
        return self.control("GET", "state?uid=" + urllib.parse.quote(uid, safe=""))

    def emit_alert(self, **spec):
        return self.control("POST", "alert", spec)

    def fail(self, **spec):
        return self.control("POST", "fail", spec)

    def clear_faults(self):
        return self.control("DELETE", "fail")



class StackSteps:
    """The stack part of a Session (which gives it `dir`, `tokens`, `_spawn` and `_closers`)."""

    def _start_ready_line(self, name, args, marker, timeout):
        out_path = self.dir / f"{name}.out"
        proc = self._spawn(name, args, stdout=out_path)

        def ready():
            if proc.poll() is not None:
                raise Failure(f"{name} exited with {proc.returncode}: {out_path.read_text(errors='replace')[-2000:]}")
            for line in out_path.read_text(errors="replace").splitlines():
                if line.startswith(marker):
                    return line.split()[-1]
            return None
        return wait_for(f"{name} to be ready", ready, timeout, 0.25)

    def start_stack(self):
        """Starts the back end (and stand-in storage) with tools/devstack/start, the auth emulator
        and the OAuth mock behind recording proxies, and the image/watch-page host; writes the
        build settings that point the application at all of them."""
        check((BUILD_DIR / "tools/devstack/backend/vantorel_devbackend").exists(),
              f"the stand-in back end is not built in {BUILD_DIR}")
        check((DEVSTACK / "node_modules" / ".bin" / "firebase").exists(), "npm packages missing: run scripts/setup")
        self.web = WebHost(self.dir / "web.json")
        self._closers.append(self.web.close)

        emulator = self._start_ready_line(
            "auth-emulator", [str(DEVSTACK / "auth/start-auth-emulator"), "--port", str(free_port()),
                              "--project", PROJECT_ID], "auth-emulator ready", 90)
        oauth = self._start_ready_line(
            "oauth-mock", [str(DEVSTACK / "auth/start-oauth-mock"), "--port", str(free_port()),
                           "--client-id", OAUTH_CLIENT_ID, "--client-secret", OAUTH_CLIENT_SECRET,
                           "--redirect-uri", f"http://localhost:{SIGN_IN_PORT}"], "oauth-mock ready", 30)
        emulator_proxy = RecordingProxy("auth-emulator", emulator, self.tokens)
        oauth_proxy = RecordingProxy("oauth-mock", oauth, self.tokens)
        self.oauth_proxy = oauth_proxy
        self._closers += [emulator_proxy.close, oauth_proxy.close]

        env = os.environ.copy()
        env.update({"VANTOREL_BUILD_DIR": str(BUILD_DIR), "VANTOREL_DEVSTACK_STATE": str(self.dir / "devstack"),
                    "VANTOREL_DEVSTACK_PROJECT_ID": PROJECT_ID, "VANTOREL_DEVSTACK_PARTS": "storage",
                    "VANTOREL_STORAGE_PORT": str(free_port()), "VANTOREL_DEVSTACK_WATCH_PID": str(os.getpid())})
        self._stack_env = env
        r = subprocess.run([str(DEVSTACK / "start")], env=env, capture_output=True, text=True, timeout=120,
                           stdin=subprocess.DEVNULL)
        check(r.returncode == 0, f"tools/devstack/start failed ({r.returncode}): {r.stderr[-2000:]}")
        settings = read_json(r.stdout.strip().splitlines()[-1])
        check(isinstance(settings, dict), f"tools/devstack/start printed no settings file: {r.stdout!r}")
        self.backend = Backend(settings["apiBaseUrl"])
        settings.update({
            "identityToolkitUrl": emulator_proxy.base + "/identitytoolkit.googleapis.com",
            "secureTokenUrl": emulator_proxy.base + "/securetoken.googleapis.com",
            "googleAuthUrl": oauth_proxy.base,
            "googleTokenUrl": oauth_proxy.base,
            "oauthClientId": OAUTH_CLIENT_ID,
            "oauthClientSecret": OAUTH_CLIENT_SECRET,
            "youtubeImageUrl": self.web.base,
            "youtubeWatchUrl": self.web.base,
            "productWatchUrl": self.web.base,
        })
        settings.setdefault("firebase", {}).update({"apiKey": "e2e-api-key", "projectId": PROJECT_ID})
        self.settings_path = self.dir / "build_settings.json"
        self.settings_path.write_text(json.dumps(settings, indent=2) + "\n")
        self.emulator_base = emulator
        log(f"stack up: back end {self.backend.base}, emulator {emulator}, oauth {oauth}, web {self.web.base}")

    def seed_account(self, enabled=(), new_video=()):
        """Makes the Google account a known user before the application starts: its user in the
        auth emulator with a fixed uid, and at the back end live alerts on for `enabled` and
        new-video alerts on for `new_video` (as if switched on from another computer)."""
        body = {"users": [{"localId": USER_UID, "email": GOOGLE_EMAIL, "emailVerified": True,
                           "displayName": GOOGLE_NAME,
                           "providerUserInfo": [{"providerId": "google.com", "rawId": GOOGLE_SUB,
                                                 "email": GOOGLE_EMAIL, "displayName": GOOGLE_NAME}]}]}
        request = urllib.request.Request(
            f"{self.emulator_base}/identitytoolkit.googleapis.com/v1/projects/{PROJECT_ID}/accounts:batchCreate",
            data=json.dumps(body).encode(), method="POST",
            headers={"Content-Type": "application/json", "Authorization": "Bearer owner"})
        with urllib.request.urlopen(request, timeout=10) as reply:
            result = json.loads(reply.read())
        check(not result.get("error"), f"the auth emulator refused the account: {result}")
        token = self.backend.control("GET", "token?uid=" + USER_UID)["token"]
        for ids, action in ((enabled, "enable"), (new_video, "new-video/enable")):
            for channel_id in ids:
                request = urllib.request.Request(
                    f"{self.backend.base}/channels/{urllib.parse.quote(channel_id, safe='')}/{action}",
                    data=b"{}", method="POST",
                    headers={"Content-Type": "application/json", "Authorization": f"Bearer {token}"})
                with urllib.request.urlopen(request, timeout=10):
                    pass
        self.backend.control("DELETE", "log")
        return USER_UID

    def publish_release(self, installer, build, minimum=None):
        """Signs and publishes `installer` in the stand-in storage as build `build` of 1.0.5 (the
        bundle is 1.0.5+13), with `minimum` as the lowest supported build when given, and makes
        the build settings trust the signing key."""
        tool = BUILD_DIR / "tools" / "vantorel-storage"
        check(tool.exists(), f"the stand-in storage tool is not built: {tool}")
        settings = read_json(self.settings_path)
        keys = self.dir / "release-keys"
        steps = [] if keys.exists() else [["keygen", "--out", str(keys)]]
        steps.append(["publish", "--root", str(self.dir / "devstack" / "storage"), "--base", settings["storageUrl"],
                      "--bucket", settings.get("updateStorageBucket", "vantorel.appspot.com"),
                      "--key", str(keys / "signing-key.private"), "--version", "1.0.5", "--build", str(build),
                      "--installer", str(installer), "--installer-suffix", Path(installer).suffix]
                     + (["--min", str(minimum)] if minimum is not None else []))
        for args in steps:
            r = subprocess.run([str(tool), *args], capture_output=True, text=True, timeout=30)
            check(r.returncode == 0, f"vantorel-storage {args[0]} failed: {r.stderr}")
        settings["updateSigningKeys"] = [(keys / "signing-key.public").read_text().strip()]
        self.settings_path.write_text(json.dumps(settings, indent=2) + "\n")

    def _stop_stack(self):
        if self._stack_env:
            subprocess.run([str(DEVSTACK / "stop")], env=self._stack_env, capture_output=True, timeout=60)

    def sign_in(self, app):
        """Signs in from the sign-in screen through the browser stand-in and the two sign-in peers."""
        for attempt in range(1, 4):
            waited = time.monotonic()
            wait_for(f"port {SIGN_IN_PORT} to be free", lambda: port_is_free(SIGN_IN_PORT), 90, 0.5)
            if time.monotonic() - waited > 1:
                log(f"waited {time.monotonic() - waited:.0f} s for port {SIGN_IN_PORT}")
            opened = self.browser_opened()
            button = app.ui.find(name="Sign in with Google", role="push button", timeout=30)
            if attempt == 1:
                self.screenshot("sign-in-screen")
            button.press()
            try:
                wait_for("the browser stand-in to be sent to the sign-in page",
                         lambda: len(self.browser_opened()) > len(opened), 15)
                break
            except Failure:
                # Another program may have taken the port between the check and the click.
                if attempt == 3 or port_is_free(SIGN_IN_PORT):
                    raise
                log(f"port {SIGN_IN_PORT} was taken by another program; signing in again")
        wait_for("the sign-in screen to go", lambda: not app.ui.exists(name="Sign in with Google")
                 and not app.ui.exists(contains="Signing in"), 45)
        uid = self.signed_in_uid()
        check(uid, "the auth emulator issued no ID token")
        log(f"signed in as {uid}")

    def browser_opened(self):
        """The addresses handed to the browser stand-in so far."""
        try:
            text = (self.dir / "browser.log").read_text(errors="replace")
        except OSError:
            return []
        return [line.split(" ", 1)[1] for line in text.splitlines() if line.startswith("browser ")]

    def signed_in_uid(self):
        """The uid named by the last Firebase ID token the auth emulator issued."""
        for t in reversed(self.tokens.values()):
            if t["kind"] == "auth-emulator:idToken" or t["kind"] == "auth-emulator:id_token":
                payload = t["value"].split(".")[1]
                claims = json.loads(base64.urlsafe_b64decode(payload + "=" * (-len(payload) % 4)))
                return claims.get("user_id") or claims.get("sub")
        return None

    def polls(self):
        return self.backend.calls("GET", "/alerts")

    def wait_next_poll(self, timeout=40):
        """Waits for one more GET /alerts than there has been so far and returns it."""
        seen = len(self.polls())
        return wait_for("the next poll of /alerts", lambda: self.polls()[seen] if len(self.polls()) > seen else None,
                        timeout, 0.5)
