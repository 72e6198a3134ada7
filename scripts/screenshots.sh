#!/usr/bin/env bash
# Renders the workspace under a real X server (Xvfb) and saves screenshots of
# the main window into docs/screenshots/ (the end-to-end test writes them when
# QUILLORY_SCREENSHOT_DIR is set), and the planner's day, work week, week and
# month views of a seeded week (the day view's screenshot test).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target app_tests cal_views_tests
mkdir -p docs/screenshots
QT_QPA_PLATFORM=xcb QUILLORY_SCREENSHOT_DIR="$PWD/docs/screenshots" \
  xvfb-run -a -s "-screen 0 1280x900x24" build/bin/app_tests --gtest_filter='EndToEnd*'
QT_QPA_PLATFORM=xcb QUILLORY_SCREENSHOT_DIR="$PWD/docs/screenshots" \
  xvfb-run -a -s "-screen 0 1280x900x24" build/bin/cal_views_tests --gtest_filter='DayViewScreens*'
ls -l docs/screenshots
