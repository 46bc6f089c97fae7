#!/usr/bin/python3
"""After the journeys: no token that a sign-in peer issued in any journey may appear in any
log, record or profile file of any journey."""
import sys

from harness.base import ARTIFACTS, read_json
from harness.tokens import scan_for_tokens

tokens, folders = [], []
for record in sorted(ARTIFACTS.glob("*/issued-tokens.json")):
    folders.append(record.parent)
    tokens += (read_json(record, {}) or {}).get("tokens", [])
if not tokens:
    print(f"FAILED: no journey under {ARTIFACTS} got as far as being issued a token: nothing to scan")
    sys.exit(1)
leaks = scan_for_tokens(folders, tokens)
for path, kind in leaks:
    print(f"FAILED: a token the peers issued ({kind}) appears in {path}")
kinds = sorted({t["kind"] for t in tokens})
print(f"scanned {len(folders)} journeys for {len(tokens)} issued tokens ({', '.join(kinds)})")
sys.exit(1 if leaks else 0)
