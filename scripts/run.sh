#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quillory.
# Without a display (no $DISPLAY / $WAYLAND_DISPLAY) it runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BIN="${BUILD_DIR:-build}/bin/quillory"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found; starting under Xvfb (virtual screen)" >&2
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$BIN"
fi
exec "$BIN"
