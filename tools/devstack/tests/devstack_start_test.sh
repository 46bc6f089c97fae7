#!/usr/bin/env bash
# tools/devstack/start and stop with two stand-in parts in a private copy: the back end comes up
# on loopback, the parts' settings are merged, and stop ends everything it started.
set -euo pipefail
source_dir="$1"
build_dir="$2"
work="$(mktemp -d)"
alive() { kill -0 "$1" 2>/dev/null && [ "$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" != Z ]; }
trap 'VANTOREL_DEVSTACK_STATE="$work/state" "$work/devstack/stop" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
mkdir -p "$work/devstack/json" "$work/devstack/addr" "$work/devstack/off"
cp "$source_dir/tools/devstack/start" "$source_dir/tools/devstack/stop" "$work/devstack/"
cat >"$work/devstack/json/start-part" <<'PART'
#!/usr/bin/env bash
sleep 300 </dev/null >/dev/null 2>&1 &
echo $! >"$VANTOREL_DEVSTACK_STATE/json.pid"
echo "{\"googleAuthUrl\": \"http://127.0.0.1:1\", \"firebase\": {\"apiKey\": \"k-$VANTOREL_DEVSTACK_PROJECT_ID\"}}"
PART
printf '#!/usr/bin/env bash\necho\necho http://127.0.0.1:2\n' >"$work/devstack/addr/start-part"
echo "storageUrl" >"$work/devstack/addr/settings-key"
printf '#!/usr/bin/env bash\nexit 1\n' >"$work/devstack/off/start-part"
chmod +x "$work/devstack"/*/start-part

export VANTOREL_BUILD_DIR="$build_dir" VANTOREL_DEVSTACK_STATE="$work/state" VANTOREL_DEVSTACK_PROJECT_ID=demo-check
export VANTOREL_DEVSTACK_PARTS="json addr"
settings="$("$work/devstack/start")"
[ "$settings" = "$work/state/build_settings.json" ] || { echo "unexpected output: $settings"; exit 1; }
node - "$settings" <<'JS'
const s = require(process.argv[2]);
const check = (ok, what) => { if (!ok) { console.error("FAIL: " + what, JSON.stringify(s)); process.exit(1); } };
check(/^http:\/\/127\.0\.0\.1:\d+$/.test(s.apiBaseUrl), "apiBaseUrl on loopback");
check(s.firebase.projectId === "demo-check", "project id");
check(s.firebase.apiKey === "k-demo-check", "nested merge");
check(s.googleAuthUrl === "http://127.0.0.1:1", "JSON part");
check(s.storageUrl === "http://127.0.0.1:2", "address part");
JS
base="$(node -e 'console.log(require(process.argv[1]).apiBaseUrl)' "$settings")"
node -e 'fetch(process.argv[1]+"/_control/health").then(r=>r.json()).then(j=>process.exit(j.ok?0:1)).catch(()=>process.exit(1))' "$base"
backend_pid="$(cat "$work/state/backend.pid")"
part_pid="$(cat "$work/state/json.pid")"

# A second start replaces the first stack.
"$work/devstack/start" >/dev/null
! alive "$backend_pid" || { echo "the first back end still runs"; exit 1; }
! alive "$part_pid" || { echo "the first part still runs"; exit 1; }

# A failing part fails the start and leaves nothing running.
backend_pid="$(cat "$work/state/backend.pid")"
if VANTOREL_DEVSTACK_PARTS="json off" "$work/devstack/start" >/dev/null 2>&1; then echo "start ignored a failing part"; exit 1; fi
! alive "$backend_pid" || { echo "old back end still runs"; exit 1; }
[ -z "$(ls "$work/state"/*.pid 2>/dev/null)" ] || { echo "pid files left after a failed start"; exit 1; }

"$work/devstack/start" >/dev/null
"$work/devstack/stop"
[ -z "$(ls "$work/state"/*.pid 2>/dev/null)" ] || { echo "pid files left"; exit 1; }
echo "devstack start/stop: 1 passed, 0 failed"
