#!/usr/bin/python3
"""Signed-in measurements of the performance table, next to their floors measured in the same
session. Every floor draws with the renderer the application draws with (read from what its
process has mapped: an OpenGL driver or none); the bare window on the other renderer is kept for
reference.
- Start to the dashboard's first frame with 500 channels; floors: the bare Qt Quick window's
  first frame, and bench_signed_in_floor, which does only the I/O of that start.
- Resident memory after 60 s idle, and CPU time over an idle period between polls; floors: the
  bare window, and bench_signed_in_floor doing only the idle network work ("/alerts" every 30 s,
  "/channels" every 60 s). One instance runs per session, so bench/run-perf runs the idle part
  in two more sessions of their own at the same time (VANTOREL_PERF_IDLE_ONLY=1): three runs.
- Debian's Chromium in app mode showing a static page of the same sign-in content, always inside
  a network namespace with only loopback up: the proportional set size (PSS) of its process tree
  next to the application's, signed in and signed out; and its launch to first paint (warm
  profile) beside the application's signed-out start to first frame, in turns.
PSS divides a shared page among the processes that map it, so each PSS of the application is
read in a run of its own, after the same settling time as the peer's, with no other Qt program
of this run alive: the floors have ended, and the stand-in back end and storage (Qt programs too)
are stopped just before the reading.

Runs inside tests/e2e/run-journey's environment (private profile, D-Bus session, unlocked keyring;
its own Xvfb): the e2e harness starts the local stack on loopback and signs the user in once
through the browser stand-in; every measured start after that restores the session. The
accessibility bridge is used only for that sign-in: the measured starts run without it.

    tests/e2e/run-journey ../../bench/perf_signed_in.py      (bench/run-perf does this)

Writes its figures as JSON to VANTOREL_PERF_OUT (default: signed_in.json in the artifacts); the
file VANTOREL_PERF_IDLE_MARK, when set, is written as the idle period begins, and the PSS readings
wait for the files of VANTOREL_PERF_IDLE_WAIT (":"-separated; each, or its ".failed" twin): the
other sessions' instances would share pages and lower the PSS.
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
from harness.base import BUILD_DIR, BUNDLE_DIR, DEVSTACK, check, log, wait_for  # noqa: E402
from harness.session import journey  # noqa: E402

CHANNELS = int(os.environ.get("VANTOREL_PERF_CHANNELS", "500"))
STARTS = int(os.environ.get("VANTOREL_PERF_STARTS", "5"))
MEMORY_IDLE_S = float(os.environ.get("VANTOREL_PERF_MEMORY_IDLE", "60"))
CPU_IDLE_S = float(os.environ.get("VANTOREL_PERF_CPU_IDLE", "300"))
PEER_SETTLE_S = float(os.environ.get("VANTOREL_PERF_PEER_SETTLE", "20"))
# One instance runs per session (a second start hands on to the first): the other idle runs are
# sessions of their own (IDLE_ONLY).
IDLE_RUNS = 1
IDLE_ONLY = os.environ.get("VANTOREL_PERF_IDLE_ONLY") == "1"
IDLE_MARK = os.environ.get("VANTOREL_PERF_IDLE_MARK")
IDLE_WAIT = [Path(p) for p in os.environ.get("VANTOREL_PERF_IDLE_WAIT", "").split(":") if p]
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


def renderer_of(pid):
    """How a process draws, from what it has mapped: "OpenGL" once a GL driver is loaded (Mesa's DRI
    drivers, llvmpipe among them, or NVIDIA's), "software" otherwise (Qt Quick's software renderer
    needs none)."""
    with open(f"/proc/{pid}/maps") as f:
        maps = f.read()
    return "OpenGL" if any(mark in maps for mark in ("_dri.so", "libgallium", "libnvidia-glcore")) else "software"


def renderer_env(renderer):
    """The environment that makes a bare Qt Quick window draw with `renderer`."""
    return {"QT_QUICK_BACKEND": "software"} if renderer == "software" else {}


def start_app(s, index, env=None):
    env = dict(env or app_env(s), VANTOREL_ITEM_FRAME_NAME="dashboardList")
    return Measured(s, f"app-{index}", [str(BUNDLE_DIR / "vantorel")], env, "VANTOREL_ITEM_FRAME_FILE", "dashboardList")


def floor_starter(program, label, renderer):
    """Starts `program` (a floor) drawing with `renderer`; the renderer it drew with is checked
    after its frame."""
    def start(s, index):
        m = Measured(s, f"{label}-{index}", [str(program)], dict(app_env(s), **renderer_env(renderer)),
                     "VANTOREL_FIRST_FRAME_FILE", None)
        m.renderer = renderer
        return m
    return start


def signed_out_env(s):
    """The application's environment with the settings of another project, so the kept session is
    not found and it starts signed out."""
    signed_out = json.loads(s.settings_path.read_text())
    signed_out["firebase"]["projectId"] = "perf-signed-out"
    path = s.dir / "build_settings_signed_out.json"
    path.write_text(json.dumps(signed_out, indent=2) + "\n")
    return dict(app_env(s), VANTOREL_BUILD_SETTINGS=str(path))


class Peer:
    """Debian's Chromium in app mode on the static sign-in page, with a private profile kept
    between its starts; always inside a network namespace of its own with only loopback up. With
    `stamp`, the page writes the wall-clock time of its first paint (two animation frames after
    "load") into its title, read back from the X window; the launch time is taken inside the
    namespace right before Chromium is executed."""

    def __init__(self, s, renderer):
        self.chromium = shutil.which("chromium")
        self.s = s
        self.profile = Path(tempfile.mkdtemp(prefix="peer-profile-", dir=s.dir))
        # Chromium's own software compositing where the application draws in software.
        self.gpu_flags = ["--disable-gpu"] if renderer == "software" else []

    def start(self, stamp=False):
        launched = self.s.dir / "peer-launched"
        launched.unlink(missing_ok=True)
        url = PEER_PAGE.as_uri() + ("#stamp" if stamp else "")
        root = os.geteuid() == 0
        # Without root the namespace needs a user namespace too, in which Chromium then runs as
        # root; its sandbox is refused to root either way.
        namespace = ["unshare", "--net"] if root else ["unshare", "--user", "--map-root-user", "--net"]
        args = namespace + ["sh", "-c", 'ip link set lo up && date +%s%N >"$0" && exec "$@"', str(launched),
                            self.chromium, f"--app={url}", f"--user-data-dir={self.profile}", "--no-sandbox",
                            "--password-store=basic", "--disable-quic", "--no-first-run",
                            "--disable-background-networking", "--disable-component-update", "--disable-sync",
                            "--window-position=10,10", "--window-size=1280,720"] + self.gpu_flags
        env = dict(app_env(self.s), DBUS_SESSION_BUS_ADDRESS="disabled:")
        self.proc = self.s._spawn("chromium", args, env=env)
        self.launched = launched

    def first_paint_ms(self, timeout=60):
        """Launch to the first paint, in ms."""
        def painted():
            check(self.proc.poll() is None, f"chromium ended before its first paint (exit {self.proc.returncode})")
            out = subprocess.run(["xdotool", "search", "--name", "^painted [0-9]+$", "getwindowname", "%@"],
                                 capture_output=True, text=True).stdout.split()
            return out[1] if len(out) >= 2 else None
        stamp_ms = int(wait_for("the peer's first paint", painted, timeout, 0.05))
        launched_ns = int(self.launched.read_text().strip())
        return stamp_ms - launched_ns / 1e6

    def stop(self):
        try:
            os.killpg(self.proc.pid, signal.SIGTERM)
            self.proc.wait(10)
        except ProcessLookupError:  # ended already, its group with it
            pass
        except subprocess.TimeoutExpired:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait(5)


def measure_starts(s, starters, rounds):
    """Starts each program once per round, in a rotating order; the first round is not measured.
    The frame times of each, by starter; a floor's renderer is checked."""
    runs = {start: [] for start in starters}
    for i in range(rounds + 1):
        for start in starters[i % len(starters):] + starters[:i % len(starters)]:
            m = start(s, i)
            ms = m.wait_frame()
            if getattr(m, "renderer", None):
                drew = renderer_of(m.proc.pid)
                check(drew == m.renderer, f"{m.mark.stem} drew with {drew}, not {m.renderer}")
            m.stop()
            if i > 0:
                runs[start].append(ms)
                log(f"{m.mark.stem}: {ms:.1f} ms")
    return runs


def signed_in_once(s):
    """The stack with CHANNELS channels, and the user signed in once (through the accessibility
    bridge and the browser stand-in), so that the session is in the secret store."""
    s.start_notification_server()
    s.start_stack()
    s.seed_account()
    s.backend.fail(method="GET", path="/channels", count=0, json=channels_reply(CHANNELS))
    app = s.start_app()
    s.sign_in(app)
    wait_for("the first poll", lambda: s.polls(), 40)
    app.stop()


def idle_only(s):
    """One more idle run: memory after MEMORY_IDLE_S and CPU over CPU_IDLE_S of one instance."""
    signed_in_once(s)
    app = start_app(s, "idle")
    app.wait_frame()
    time.sleep(MEMORY_IDLE_S)
    results = {"idle_rss_mib": rss_mib(app.proc.pid)}
    polls_before, before = len(s.polls()), cpu_ms(app.proc.pid)
    time.sleep(CPU_IDLE_S)
    results["idle_cpu_ms"] = cpu_ms(app.proc.pid) - before
    results["polls_during_idle"] = len(s.polls()) - polls_before
    check(app.proc.poll() is None, "the application ended while idling")
    app.stop()
    return results


@journey("perf_signed_in")
def run(s):
    check(FLOOR.exists() and SIGNED_IN_FLOOR.exists(), f"{FLOOR} or {SIGNED_IN_FLOOR} is not built")
    out = Path(os.environ.get("VANTOREL_PERF_OUT", s.dir / "signed_in.json"))
    if IDLE_ONLY:
        results = idle_only(s)
        out.write_text(json.dumps(results, indent=2) + "\n")
        log(json.dumps(results))
        return
    signed_in_once(s)

    # The renderer the application draws with; every floor draws with it, the bare window on the
    # other one is kept for reference.
    app = start_app(s, "renderer")
    app.wait_frame()
    renderer = renderer_of(app.proc.pid)
    app.stop()
    other = "OpenGL" if renderer == "software" else "software"
    start_floor = floor_starter(FLOOR, "floor", renderer)
    start_io_floor = floor_starter(SIGNED_IN_FLOOR, "io-floor", renderer)
    start_other_floor = floor_starter(FLOOR, "other-floor", other)
    results = {"channels": CHANNELS, "renderer": renderer, "other_renderer": other}
    log(f"the application draws with: {renderer}")

    runs = measure_starts(s, [start_app, start_floor, start_io_floor, start_other_floor], STARTS)
    results["dashboard_first_frame_ms"] = statistics.median(runs[start_app])
    results["floor_first_frame_ms"] = statistics.median(runs[start_floor])
    results["io_floor_frame_ms"] = statistics.median(runs[start_io_floor])
    results["other_floor_frame_ms"] = statistics.median(runs[start_other_floor])
    results["dashboard_first_frame_runs"] = runs[start_app]
    results["floor_first_frame_runs"] = runs[start_floor]
    results["io_floor_frame_runs"] = runs[start_io_floor]

    # Idle: the application and the floors; memory after MEMORY_IDLE_S, then CPU over CPU_IDLE_S.
    apps = [start_app(s, f"idle-{n}") for n in range(IDLE_RUNS)]
    floor = start_floor(s, "idle")
    io_floor = start_io_floor(s, "idle")
    other_floor = start_other_floor(s, "idle")
    for m in apps + [floor, io_floor, other_floor]:
        m.wait_frame()
    if IDLE_MARK:
        Path(IDLE_MARK).write_text("idle\n")
    idle_from = time.monotonic()
    time.sleep(max(0.0, MEMORY_IDLE_S - (time.monotonic() - idle_from)))
    results["idle_rss_mib"] = statistics.median(rss_mib(a.proc.pid) for a in apps)
    results["floor_idle_rss_mib"] = rss_mib(floor.proc.pid)
    results["other_floor_idle_rss_mib"] = rss_mib(other_floor.proc.pid)
    other_floor.stop()
    with open(f"/proc/{apps[0].proc.pid}/smaps_rollup") as f:
        results["idle_smaps_rollup"] = f.read()
    def app_polls():
        return [c for c in s.polls() if "floor" not in c.get("query", {})]
    polls_before = len(app_polls())
    app_cpu = [cpu_ms(a.proc.pid) for a in apps]
    floor_cpu, io_cpu = cpu_ms(floor.proc.pid), cpu_ms(io_floor.proc.pid)
    time.sleep(CPU_IDLE_S)
    results["idle_cpu_ms_runs"] = [cpu_ms(a.proc.pid) - before for a, before in zip(apps, app_cpu)]
    results["idle_cpu_ms"] = max(results["idle_cpu_ms_runs"])
    results["floor_idle_cpu_ms"] = cpu_ms(floor.proc.pid) - floor_cpu
    results["io_floor_idle_cpu_ms"] = cpu_ms(io_floor.proc.pid) - io_cpu
    check(io_floor.proc.poll() is None, "bench_signed_in_floor ended while idling")
    results["idle_seconds"] = CPU_IDLE_S
    results["polls_during_idle"] = (len(app_polls()) - polls_before) // IDLE_RUNS
    check(all(a.proc.poll() is None for a in apps), "the application ended while idling")
    for m in apps + [floor, io_floor]:
        m.stop()
    for p in IDLE_WAIT:
        wait_for(f"the idle run {p.name}", lambda: p.exists() or p.with_name(p.name + ".failed").exists(), 900)

    # PSS: the application signed in, alone; the peer, Chromium on the sign-in page; then the
    # application signed out (another project's settings, so the kept session is not found);
    # each after the same settling time.
    app = start_app(s, "pss")
    app.wait_frame()
    time.sleep(PEER_SETTLE_S)
    results["idle_pss_mib"] = pss_alone(s, app)
    app.stop()
    restart_stack(s)
    signed_out = signed_out_env(s)
    peer = Peer(s, renderer)
    if peer.chromium:
        peer.start()
        try:
            time.sleep(PEER_SETTLE_S)
            check(peer.proc.poll() is None, f"chromium ended early (exit {peer.proc.returncode})")
            results["peer_pss_mib"] = pss_mib(peer.proc.pid)
            results["peer_processes"] = len(process_tree(peer.proc.pid))
        finally:
            peer.stop()

        # Start to first paint of the peer (its profile warm from the run above) beside the
        # application's signed-out start to first frame, in turns.
        def start_signed_out(s, index):
            return Measured(s, f"app-signed-out-{index}", [str(BUNDLE_DIR / "vantorel")], signed_out,
                            "VANTOREL_FIRST_FRAME_FILE", None)
        peer_runs, app_runs = [], []
        for i in range(STARTS + 1):
            peer.start(stamp=True)
            try:
                peer_ms = peer.first_paint_ms()
            finally:
                peer.stop()
            m = start_signed_out(s, i)
            app_ms = m.wait_frame()
            m.stop()
            if i > 0:
                peer_runs.append(peer_ms)
                app_runs.append(app_ms)
                log(f"peer first paint {peer_ms:.1f} ms, signed-out first frame {app_ms:.1f} ms")
        results["peer_first_paint_ms"] = statistics.median(peer_runs)
        results["signed_out_first_frame_ms"] = statistics.median(app_runs)
        results["peer_first_paint_runs"] = peer_runs
        results["signed_out_first_frame_runs"] = app_runs
    else:
        log("not measured: Debian's chromium is not installed")
    m = Measured(s, "app-signed-out", [str(BUNDLE_DIR / "vantorel")], signed_out, "VANTOREL_FIRST_FRAME_FILE", None)
    m.wait_frame()
    time.sleep(PEER_SETTLE_S)
    results["signed_out_pss_mib"] = pss_alone(s, m)
    results["peer_settle_seconds"] = PEER_SETTLE_S
    m.stop()

    out.write_text(json.dumps(results, indent=2) + "\n")
    log(json.dumps(results))


if __name__ == "__main__":
    run()
