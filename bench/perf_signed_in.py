#!/usr/bin/python3
"""Signed-in measurements of the performance table, next to their floors measured in the same
session: start to the dashboard's first frame with 500 channels (floors: the bare Qt Quick
window's first frame, and bench_signed_in_floor, which does only the I/O of that start), resident
memory after 60 s idle, CPU time over an idle period between polls (floors: the bare window,
and bench_signed_in_floor doing only the idle network work: "/alerts" every 30 s, "/channels"
every 60 s), the bare window on Qt Quick's software renderer for reference (the host draws with it on
a machine without a GPU, as here), and the proportional set size
(PSS) of the application signed in and signed out next to Debian's Chromium in app mode showing a
static page of the same sign-in content. PSS divides a shared page among the processes that map
it, so each PSS of the application is read in a run of its own, after the same settling time as
the peer's, with no other Qt program of this run alive: the floors have ended, and the stand-in
back end and storage (Qt programs too) are stopped just before the reading.

Runs inside tests/e2e/run-journey's environment (private profile, D-Bus session, unlocked keyring;
its own Xvfb): the e2e harness starts the local stack on loopback and signs the user in once
through the browser stand-in; every measured start after that restores the session. The
accessibility bridge is used only for that sign-in: the measured starts run without it.

    tests/e2e/run-journey ../../bench/perf_signed_in.py      (bench/run-perf does this)

Writes its figures as JSON to VANTOREL_PERF_OUT (default: signed_in.json in the artifacts).
"""
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
from harness import BUILD_DIR, BUNDLE_DIR, DEVSTACK, check, journey, log, wait_for  # noqa: E402

CHANNELS = int(os.environ.get("VANTOREL_PERF_CHANNELS", "500"))
STARTS = int(os.environ.get("VANTOREL_PERF_STARTS", "5"))
MEMORY_IDLE_S = float(os.environ.get("VANTOREL_PERF_MEMORY_IDLE", "60"))
CPU_IDLE_S = float(os.environ.get("VANTOREL_PERF_CPU_IDLE", "300"))
PEER_SETTLE_S = float(os.environ.get("VANTOREL_PERF_PEER_SETTLE", "20"))
FLOOR = BUILD_DIR / "bench" / "bench_bare_quick_window"
SIGNED_IN_FLOOR = BUILD_DIR / "bench" / "bench_signed_in_floor"
PEER_PAGE = Path(__file__).resolve().parent / "peer" / "sign_in.html"


def channels_reply(count):
    """A "/channels" reply of `count` channels, every one switched on (so each has a dashboard
    card), one in ten live; no avatar addresses, so no image is fetched."""
    channels = []
    for i in range(count):
        live = i % 10 == 0
        channels.append({
            "channelId": f"UCperf{i:018d}", "enabled": True, "newVideoEnabled": i % 3 == 0,
            "liveStatus": "live" if live else "none", "name": f"Channel {i}", "handle": f"@channel{i}",
            "thumbnailUrl": "", "liveVideoId": f"live{i}" if live else None,
            "liveTitle": f"Stream {i}" if live else None, "scheduledStartTime": None,
            "recentVideos": [{"videoId": f"vid{i}_{v}", "title": f"Episode {v}",
                              "publishedAt": "2030-05-01T18:00:00Z", "liveState": "none"} for v in range(3)],
        })
    return {"channels": channels, "watchedVideoIds": []}


def cpu_ms(pid):
    """CPU time of `pid` in ms, user and system, of all its threads, those that have ended too
    (/proc/PID/stat; a sum over the live threads alone loses the time of a thread that ends)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime are fields 14 and 15 of the line; fields[0] here is field 3.
    return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")


def process_tree(pid):
    """`pid` and every process below it."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(entry))
            except (OSError, ValueError, IndexError):
                pass
    tree, todo = [], [pid]
    while todo:
        p = todo.pop()
        tree.append(p)
        todo += children.get(p, [])
    return tree


def pss_mib(pid):
    """Proportional set size of `pid` and its descendants (smaps_rollup), in MiB."""
    total = 0
    for p in process_tree(pid):
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
                        break
        except OSError:
            pass
    return total / 1024


def qt_processes():
    """Pid and program of every process on the machine that maps Qt's core library."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/maps") as f:
                    if "/libQt6Core.so" in f.read():
                        found.append((int(entry), os.readlink(f"/proc/{entry}/exe")))
            except OSError:
                pass
    return found


def pss_alone(s, app):
    """PSS of the application `app` with no other Qt program of this run alive: the stand-in back
    end and storage are stopped first. Qt programs of other users of the machine share the same
    libraries and lower it too; they are counted in the log."""
    s._stop_stack()
    ours = set(process_tree(os.getpid()))
    others = [(p, exe) for p, exe in qt_processes() if p != app.proc.pid]
    mine = [(p, exe) for p, exe in others if p in ours]
    check(not mine, f"Qt programs of this run alive while the PSS is read: {mine}")
    if others:
        log(f"PSS read while {len(others)} Qt programs of others run on this machine (they lower it)")
    check(app.proc.poll() is None, "the application ended before its PSS was read")
    return pss_mib(app.proc.pid)


def restart_stack(s):
    """Starts the stand-in back end and storage again after pss_alone, on the same ports."""
    env = dict(s._stack_env, VANTOREL_BACKEND_PORT=str(urllib.parse.urlsplit(s.backend.base).port))
    r = subprocess.run([str(DEVSTACK / "start")], env=env, capture_output=True, text=True, timeout=120,
                       stdin=subprocess.DEVNULL)
    check(r.returncode == 0, f"tools/devstack/start failed ({r.returncode}): {r.stderr[-2000:]}")


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return float("nan")


class Measured:
    """One run of a program, timed from just before it is spawned to the file it writes."""

    def __init__(self, s, label, args, env, frame_var, mark):
        self.mark = Path(s.dir) / f"{label}.frame"
        self.mark.unlink(missing_ok=True)
        env = dict(env, **{frame_var: str(self.mark)})
        self.started_ns = time.monotonic_ns()
        self.proc = s._spawn(label, args, env=env)
        self.frame_ms = None
        self.mark_name = mark

    def wait_frame(self, timeout=60):
        def written():
            check(self.proc.poll() is None, f"{self.proc.args[0]} ended before its frame (exit {self.proc.returncode})")
            return self.mark.exists() and self.mark.read_text().strip()
        value = wait_for(f"the frame of {self.mark.name}", written, timeout, 0.002)
        self.frame_ms = (int(value) - self.started_ns) / 1e6
        return self.frame_ms

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except Exception:
                self.proc.kill()
                self.proc.wait(5)


def app_env(s):
    env = os.environ.copy()
    for key in ("QT_QPA_PLATFORM", "QT_QUICK_BACKEND", "QT_QUICK_CONTROLS_STYLE", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON",
                "QT_ACCESSIBILITY"):
        env.pop(key, None)
    env.update({"QT_QPA_PLATFORM": "xcb", "VANTOREL_BUILD_SETTINGS": str(s.settings_path),
                "VANTOREL_FAKE_BROWSER_LOG": str(s.dir / "browser.log"),
                "PATH": f"{DEVSTACK / 'auth' / 'bin'}:{env.get('PATH', '')}", "LC_ALL": "C.UTF-8",
                "XDG_DATA_DIRS": f"{DEVSTACK / 'auth' / 'desktop'}:{env.get('XDG_DATA_DIRS') or '/usr/local/share:/usr/share'}"})
    return env


def start_app(s, index):
    env = dict(app_env(s), VANTOREL_ITEM_FRAME_NAME="dashboardList")
    return Measured(s, f"app-{index}", [str(BUNDLE_DIR / "vantorel")], env, "VANTOREL_ITEM_FRAME_FILE", "dashboardList")


def start_floor(s, index):
    return Measured(s, f"floor-{index}", [str(FLOOR)], app_env(s), "VANTOREL_FIRST_FRAME_FILE", None)


def start_software_floor(s, index):
    """The bare window on Qt Quick's software renderer, which the host picks without a GPU: for
    reference, next to the floors."""
    env = dict(app_env(s), QT_QUICK_BACKEND="software")
    return Measured(s, f"software-floor-{index}", [str(FLOOR)], env, "VANTOREL_FIRST_FRAME_FILE", None)


def start_io_floor(s, index):
    return Measured(s, f"io-floor-{index}", [str(SIGNED_IN_FLOOR)], app_env(s), "VANTOREL_FIRST_FRAME_FILE", None)


def peer_pss(s):
    """Chromium in app mode on the static sign-in page, with a private profile: PSS of its
    process tree after PEER_SETTLE_S, and how many processes it had."""
    chromium = shutil.which("chromium")
    if not chromium:
        log("not measured: Debian's chromium is not installed")
        return None, 0
    profile = Path(tempfile.mkdtemp(prefix="peer-profile-", dir=s.dir))
    env = app_env(s)
    proc = s._spawn("chromium", [chromium, f"--app={PEER_PAGE.as_uri()}", f"--user-data-dir={profile}",
                                 "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                 "--window-position=10,10", "--window-size=1280,720"], env=env)
    try:
        time.sleep(PEER_SETTLE_S)
        check(proc.poll() is None, f"chromium ended early (exit {proc.returncode})")
        return pss_mib(proc.pid), len(process_tree(proc.pid))
    finally:
        os.killpg(proc.pid, signal.SIGTERM)
        try:
            proc.wait(10)
        except Exception:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait(5)


@journey("perf_signed_in")
def run(s):
    check(FLOOR.exists() and SIGNED_IN_FLOOR.exists(), f"{FLOOR} or {SIGNED_IN_FLOOR} is not built")
    s.start_notification_server()
    s.start_stack()
    s.seed_account()
    reply = channels_reply(CHANNELS)
    s.backend.fail(method="GET", path="/channels", count=0, json=reply)

    # Sign in once (through the accessibility bridge and the browser stand-in).
    app = s.start_app()
    s.sign_in(app)
    # Signed in and alert sync running: the session is in the secret store.
    wait_for("the first poll", lambda: s.polls(), 40)
    app.stop()

    results = {"channels": CHANNELS}
    runs = {start_app: [], start_floor: [], start_io_floor: [], start_software_floor: []}
    programs = list(runs)
    for i in range(STARTS + 1):
        # Each run in another order, so that none always comes first.
        for order in programs[i % len(programs):] + programs[:i % len(programs)]:
            m = order(s, i)
            ms = m.wait_frame()
            m.stop()
            if i > 0:
                runs[order].append(ms)
                log(f"{m.mark.stem}: {ms:.1f} ms")
    results["dashboard_first_frame_ms"] = statistics.median(runs[start_app])
    results["floor_first_frame_ms"] = statistics.median(runs[start_floor])
    results["io_floor_frame_ms"] = statistics.median(runs[start_io_floor])
    results["software_floor_frame_ms"] = statistics.median(runs[start_software_floor])
    results["dashboard_first_frame_runs"] = runs[start_app]
    results["floor_first_frame_runs"] = runs[start_floor]
    results["io_floor_frame_runs"] = runs[start_io_floor]

    # Idle: both programs side by side; memory after MEMORY_IDLE_S, then CPU over CPU_IDLE_S.
    app = start_app(s, "idle")
    floor = start_floor(s, "idle")
    io_floor = start_io_floor(s, "idle")
    software_floor = start_software_floor(s, "idle")
    app.wait_frame()
    floor.wait_frame()
    io_floor.wait_frame()
    software_floor.wait_frame()
    idle_from = time.monotonic()
    time.sleep(max(0.0, MEMORY_IDLE_S - (time.monotonic() - idle_from)))
    results["idle_rss_mib"] = rss_mib(app.proc.pid)
    results["floor_idle_rss_mib"] = rss_mib(floor.proc.pid)
    results["software_floor_idle_rss_mib"] = rss_mib(software_floor.proc.pid)
    software_floor.stop()
    with open(f"/proc/{app.proc.pid}/smaps_rollup") as f:
        results["idle_smaps_rollup"] = f.read()
    def app_polls():
        return [c for c in s.polls() if "floor" not in c.get("query", {})]
    polls_before = len(app_polls())
    app_cpu, floor_cpu, io_cpu = cpu_ms(app.proc.pid), cpu_ms(floor.proc.pid), cpu_ms(io_floor.proc.pid)
    time.sleep(CPU_IDLE_S)
    results["idle_cpu_ms"] = cpu_ms(app.proc.pid) - app_cpu
    results["floor_idle_cpu_ms"] = cpu_ms(floor.proc.pid) - floor_cpu
    results["io_floor_idle_cpu_ms"] = cpu_ms(io_floor.proc.pid) - io_cpu
    check(io_floor.proc.poll() is None, "bench_signed_in_floor ended while idling")
    results["idle_seconds"] = CPU_IDLE_S
    results["polls_during_idle"] = len(app_polls()) - polls_before
    check(app.proc.poll() is None, "the application ended while idling")
    app.stop()
    floor.stop()
    io_floor.stop()

    # PSS: the application signed in, alone; the peer, Chromium on the sign-in page; then the
    # application signed out (another project's settings, so the kept session is not found);
    # each after the same settling time.
    app = start_app(s, "pss")
    app.wait_frame()
    time.sleep(PEER_SETTLE_S)
    results["idle_pss_mib"] = pss_alone(s, app)
    app.stop()
    restart_stack(s)
    results["peer_pss_mib"], results["peer_processes"] = peer_pss(s)
    signed_out = json.loads(s.settings_path.read_text())
    signed_out["firebase"]["projectId"] = "perf-signed-out"
    signed_out_path = s.dir / "build_settings_signed_out.json"
    signed_out_path.write_text(json.dumps(signed_out, indent=2) + "\n")
    env = dict(app_env(s), VANTOREL_BUILD_SETTINGS=str(signed_out_path))
    m = Measured(s, "app-signed-out", [str(BUNDLE_DIR / "vantorel")], env, "VANTOREL_FIRST_FRAME_FILE", None)
    m.wait_frame()
    time.sleep(PEER_SETTLE_S)
    results["signed_out_pss_mib"] = pss_alone(s, m)
    results["peer_settle_seconds"] = PEER_SETTLE_S
    m.stop()

    out = Path(os.environ.get("VANTOREL_PERF_OUT", s.dir / "signed_in.json"))
    out.write_text(json.dumps(results, indent=2) + "\n")
    log(json.dumps(results))


if __name__ == "__main__":
    run()
