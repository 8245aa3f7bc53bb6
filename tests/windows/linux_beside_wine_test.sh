#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Linux program as a Linux player runs it beside a game that Wine runs: both on the one X
# server. The Linux program gets a pad of its test preload (tests/support/pad_preload.cpp),
# whose pipes windows_program_tests.exe, run under Wine, takes over; its test puts the stand-in
# game window in front and checks what reaches it.
#   linux_beside_wine_test.sh WINE_RUN PREFIX DRIVER_EXE LINUX_PROGRAM LINUX_PAD_PRELOAD WORK_DIR
set -euo pipefail
wine_run="$1"
prefix="$2"
driver="$3"
program="$4"
preload="$5"
work="$(realpath -m "$6")"

rm -rf "$work"
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
mkfifo "$work/to-pad" "$work/from-pad"
# Held open here too, so that neither side's opening waits for the other's.
exec 3<>"$work/to-pad" 4<>"$work/from-pad"

# A game controller (standard layout: A holds button 3's key, 3), the default profile, no
# session manager or Wayland to speak to.
env -u WAYLAND_DISPLAY -u SESSION_MANAGER -u QT_QPA_PLATFORM \
    HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/home/.config" \
    LD_PRELOAD="$preload" QUILLOM_TEST_PAD_KIND=controller \
    QUILLOM_TEST_PAD_IN="$work/to-pad" QUILLOM_TEST_PAD_OUT="$work/from-pad" \
    ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 \
    QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox \
    "$program" --profile "$work/TheSets.txt" >"$work/program.log" 2>&1 &
program_pid=$!
trap 'kill "$program_pid" 2>/dev/null || true; wait "$program_pid" 2>/dev/null || true' EXIT

# The game comes to the front once the Linux program's window is up, which would otherwise
# take the keyboard from it as it is shown.
shown=""
for _ in $(seq 1200); do
    window="$(xwininfo -root -tree 2>/dev/null | awk '/"Quillom_V1\.07/ {print $1; exit}')"
    if [ -n "$window" ] && xwininfo -id "$window" 2>/dev/null | grep -q IsViewable; then
        shown=yes
        break
    fi
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.05
done
if [ -z "$shown" ]; then
    echo "the Linux program showed no window:" >&2
    cat "$work/program.log" >&2
    exit 1
fi

status=0
QUILLOM_LINUX_PAD_IN="Z:$work/to-pad" QUILLOM_LINUX_PAD_OUT="Z:$work/from-pad" \
    QUILLOM_WINE_LOCALE=zh_CN.UTF-8 \
    "$wine_run" "$prefix" "$driver" --gtest_filter='LinuxProgramBesideTheGame.*' || status=$?
if ! kill -0 "$program_pid" 2>/dev/null; then
    echo "the Linux program ended during the test:" >&2
    cat "$work/program.log" >&2
    status=1
fi
exit "$status"
