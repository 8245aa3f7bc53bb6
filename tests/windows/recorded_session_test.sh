#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A session recorded by quillom.exe under Wine (windows_program_tests.exe's RecordsASession)
# replays on Linux with the Linux build's replay tool, exactly as it does on Windows.
#   recorded_session_test.sh WINE_RUN PREFIX DRIVER_EXE LINUX_REPLAY
set -euo pipefail
wine_run="$1"
prefix="$2"
driver="$3"
replay="$4"

QUILLOM_WINE_LOCALE=zh_CN.UTF-8 \
    "$wine_run" "$prefix" "$driver" --gtest_filter='WindowsProgram.RecordsASessionThatReplays'
trace="$(dirname "$driver")/../program-runs/record/session.trace"
status=0
QT_QPA_PLATFORM=offscreen "$replay" "$trace" >"$trace.linux-out" 2>"$trace.linux-err" || status=$?
cat "$trace.linux-err" >&2
if [ "$status" -ne 0 ] || ! grep -q "the replay sent exactly what the session sent" "$trace.linux-err"; then
    echo "the trace recorded on Windows does not replay on Linux (status $status)" >&2
    exit 1
fi
grep -q '^exit$' "$trace.linux-out"
