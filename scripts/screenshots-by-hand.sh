#!/usr/bin/env bash
# Repeats by hand, under Xvfb with a fresh home folder, what a new user does
# first and what two Quillory windows on one journal do, and saves
# screenshots into docs/screenshots/:
#   wizard-first-page.png     the new-journal wizard on a home without Documents
#   wizard-mismatch.png       the two password boxes differ
#   wizard-details.png        the details page
#   two-windows.png           one journal open in two Quillory processes
#   two-windows-conflict.png  the first window saves over the second one's change
# Needs build/bin/quillory (cmake --build build --target quillory template_databases).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
OUT="$ROOT/docs/screenshots"
mkdir -p "$OUT"

if [ -z "${QUILLORY_IN_XVFB:-}" ]; then
  bash scripts/install-deps.sh
  export QUILLORY_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x900x24" bash "$0" "$@"
fi

export HOME="$(mktemp -d)"
export QT_QPA_PLATFORM=xcb
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_DOCUMENTS_DIR
# The program folder is a copy, so the recent list and window placement of
# this run stay out of the build tree.
PROGRAM="$(mktemp -d)"
cp -r "$ROOT/build/bin/quillory" "$ROOT/build/bin/database" "$PROGRAM/"
[ -d "$ROOT/build/bin/help" ] && cp -r "$ROOT/build/bin/help" "$PROGRAM/"
rm -f "$PROGRAM/database/quillory.qyd"

PIDS=()
cleanup() { for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT

shot() {  # name: the whole screen, made smaller
  sleep 0.7
  import -window root "$OUT/$1.png"
  convert "$OUT/$1.png" -resize 1024x "$OUT/$1.png"
}
wait_window() {  # title pattern -> window id (the newest)
  for _ in $(seq 1 60); do
    local id
    id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1 || true)"
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.25
  done
  echo "no window '$1'" >&2
  return 1
}
type_text() { xdotool type --delay 40 "$1"; }
key() { xdotool key --delay 80 "$@"; }

# ---- First use: File > New on a home folder without Documents
"$PROGRAM/quillory" & PIDS+=($!)
MAIN1="$(wait_window '^Quillory$')"
xdotool windowmove "$MAIN1" 0 0 windowsize "$MAIN1" 1000 700
xdotool windowfocus --sync "$MAIN1" 2>/dev/null || true
key alt+f n
WIZARD="$(wait_window 'New Journal')"
xdotool windowfocus --sync "$WIZARD" 2>/dev/null || true
shot wizard-first-page
type_text "kiwi"
key Tab
type_text "kiw"
shot wizard-mismatch
type_text "i"
key Return
sleep 0.5
shot wizard-details
key Return
sleep 1.5

# A first entry, saved.
xdotool windowfocus --sync "$MAIN1" 2>/dev/null || true
type_text "Morning: wrote the first page in the first window."
key alt+f s
sleep 0.5

# ---- A second process on the same journal, through File > Reopen
"$PROGRAM/quillory" & PIDS+=($!)
sleep 2
MAIN2="$(xdotool search --onlyvisible --name '^Quillory$' | grep -v "^$MAIN1\$" | tail -1)"
xdotool windowmove "$MAIN2" 280 200 windowsize "$MAIN2" 1000 700
xdotool windowfocus --sync "$MAIN2" 2>/dev/null || true
key alt+f r Return
PROMPT="$(wait_window 'Password')"
xdotool windowfocus --sync "$PROMPT" 2>/dev/null || true
type_text "kiwi"
key Return
sleep 1.5
xdotool windowfocus --sync "$MAIN2" 2>/dev/null || true
key ctrl+End
type_text " Noon: the second window adds a line."
key alt+f s
sleep 0.5
shot two-windows

# The first window, which still shows the morning text, writes on and
# saves: the entry changed elsewhere, so it asks.
xdotool windowfocus --sync "$MAIN1" 2>/dev/null || true
xdotool mousemove --window "$MAIN1" 600 400 click 1
key ctrl+End
type_text " Evening: the first window adds its own line."
key alt+f s
sleep 1
shot two-windows-conflict
key Return   # Keep Both (the default)
sleep 1
shot two-windows-kept-both
ls -l "$OUT"
