#!/usr/bin/env bash
# Under Xvfb with a fresh home folder: a journal with a few weeks of
# entries (written by quillory-cli), opened in Quillory, searched through
# the search box; saves docs/screenshots/search.png (the results) and
# search-opened.png (the first result opened, its match selected).
# Needs build/bin/quillory and build/bin/quillory-cli.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
OUT="$ROOT/docs/screenshots"
mkdir -p "$OUT"

if [ -z "${QUILLORY_IN_XVFB:-}" ]; then
  export QUILLORY_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x900x24" bash "$0" "$@"
fi

export HOME="$(mktemp -d)"
export QT_QPA_PLATFORM=xcb
PROGRAM="$(mktemp -d)"
cp -r "$ROOT/build/bin/quillory" "$ROOT/build/bin/quillory-cli" "$ROOT/build/bin/database" "$PROGRAM/"
rm -f "$PROGRAM/database/quillory.qyd"
JOURNAL="$HOME/Ada.qy"
export QUILLORY_PASSWORD=kiwi
CLI="$PROGRAM/quillory-cli"
"$CLI" new "$JOURNAL" --name "Ada Lovelace" >/dev/null
entry() { "$CLI" entry "$JOURNAL" "$1" --set "$2"; }
entry 2026-10-03 "Slow Saturday. Coffee at the Café Central with Marie, then the market for apples and bread."
entry 2026-10-06 "Rain all morning. Finished the chapter on Babbage's engine; long walk by the river after lunch."
entry 2026-10-11 "Marie's birthday dinner. Crème brûlée at the little café on Rue Cler — she loved it."
entry 2026-10-15 "Work: the quarterly report is done. Evening run, 8 km, knees fine."
entry 2026-10-19 "Read in the garden until dusk. Note to self: plant tulips before the frost."
entry 2026-10-24 "Train to Zürich. Wrote letters in the dining car; a quiet cafe near the station for the evening."
entry 2026-11-02 "Back home. Unpacked, called Mother, made soup. The cafe downstairs has new owners."
entry 2026-11-08 "Sunday: baked bread, walked to the old mill, cafe au lait at the mill house."
entry 2026-11-14 "Dentist at nine. Afternoon at the library; found the letters of Mary Somerville."
entry 2026-11-21 "First snow. Cocoa instead of coffee, and the fire lit all day."
unset QUILLORY_PASSWORD

PIDS=()
cleanup() { for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT
wait_window() {
  for _ in $(seq 1 60); do
    local id
    id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1 || true)"
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.25
  done
  echo "no window '$1'" >&2
  return 1
}
key() { xdotool key --delay 80 "$@"; }

"$PROGRAM/quillory" & PIDS+=($!)
MAIN="$(wait_window '^Quillory$')"
xdotool windowmove "$MAIN" 0 0 windowsize "$MAIN" 1100 720
xdotool windowfocus --sync "$MAIN" 2>/dev/null || true
key alt+f o
sleep 1.5
xdotool type --delay 20 "$JOURNAL"
key Return
PROMPT="$(wait_window 'Password')"
xdotool windowfocus --sync "$PROMPT" 2>/dev/null || true
xdotool type --delay 40 "kiwi"
key Return
sleep 2
xdotool windowfocus --sync "$MAIN" 2>/dev/null || true
key ctrl+shift+f
xdotool type --delay 120 "cafe"
sleep 1
import -window root "$OUT/search-full.png"
convert "$OUT/search-full.png" -crop 1100x720+0+0 +repage "$OUT/search.png"
key Down Return
sleep 1
import -window root "$OUT/search-full.png"
convert "$OUT/search-full.png" -crop 1100x720+0+0 +repage "$OUT/search-opened.png"
rm -f "$OUT/search-full.png"
ls -l "$OUT/search.png" "$OUT/search-opened.png"
