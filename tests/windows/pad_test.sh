#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows program with a pad read through Wine's own pad stack: a Wine prefix of its own
# whose pad driver (winebus, which reads pads through SDL) gets the test pad of
# tests/support/wine_pad_preload.cpp, so that every Windows program of the prefix finds it as
# Windows shows such a pad (DirectInput, XInput, winmm). Runs the pad tests of
# windows_program_tests.exe for the pad's kind there; they move the pad through two pipes.
#   pad_test.sh WINE_RUN DRIVER_EXE PRELOAD_SOURCE WORK_DIR KIND
# KIND: joystick (a plain 7-axis joystick) or xinput (a pad that Windows gives the XInput face).
set -euo pipefail
wine_run="$1"
driver="$2"
preload_source="$3"
work="$(realpath -m "$4")"
kind="$5"
case "$kind" in
joystick) suite=WindowsProgramPad ;;
xinput) suite=WindowsProgramXInputPad ;;
*)
    echo "pad_test.sh: no pad of the kind $kind" >&2
    exit 2
    ;;
esac

mkdir -p "$work"
# The pad driver runs in a Linux process of Wine's: the preload is built for the build machine.
g++ -std=c++17 -O2 -Wall -shared -fPIC -fno-exceptions -fno-rtti $(sdl2-config --cflags) \
    -o "$work/wine_pad_preload.so" "$preload_source"

export WINEPREFIX="$work/wineprefix"
export WINEDEBUG=-all
# Made (once) without the pad, then stopped: the prefix's first start starts the pad driver
# twice, and the pad must live in the one that stays. Every Windows process of a prefix, the pad
# driver's included, starts from the environment of the process that started the prefix's
# server, so the program below must be the server's first.
"$wine_run" "$WINEPREFIX" cmd /c exit >/dev/null
wineserver -k 2>/dev/null || true
timeout 120 wineserver -w

rm -f "$work/pad.in" "$work/pad.out"
mkfifo "$work/pad.in" "$work/pad.out"
status=0
LD_PRELOAD="$work/wine_pad_preload.so" QUILLOM_TEST_PAD_KIND="$kind" \
    QUILLOM_TEST_PAD_IN="$work/pad.in" QUILLOM_TEST_PAD_OUT="$work/pad.out" \
    QUILLOM_WINE_PAD_IN="Z:$work/pad.in" QUILLOM_WINE_PAD_OUT="Z:$work/pad.out" \
    QUILLOM_WINE_PAD_KIND="$kind" QUILLOM_WINE_LOCALE=zh_CN.UTF-8 \
    "$wine_run" "$WINEPREFIX" "$driver" --gtest_filter="${QUILLOM_PAD_FILTER:-$suite.*}" || status=$?
wineserver -k 2>/dev/null || true
exit "$status"
