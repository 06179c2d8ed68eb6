#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# server_death.sh: kills the X server under the running program at several moments; the program
# must end by itself, soon, with a message and a non-zero status, and never by a signal.
#
#   server_death.sh PROGRAM TESTCLIENT XDESKTOP
set -uo pipefail
program=$1 testclient=$2 xdesktop=$3
title="Tolvarinsketta Ver. 0.2"
ulimit -c 0 # a crash shows in the status; no core files left behind
work=$(mktemp -d "${TMPDIR:-/tmp}/server_death.XXXXXX")
state=""
cleanup() {
    [ -n "$state" ] && "$xdesktop" stop "$state" >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
failures=0

# run_case WHEN SIGNAL: WHEN is "+SECONDS" after launch (still starting) or SECONDS after the
# window is up.
run_case() {
    local when=$1 signal=$2 assignments app status i
    assignments=$("$xdesktop" start openbox) || {
        echo "FAIL: no desktop"
        failures=$((failures + 1))
        return
    }
    eval "$assignments"
    state=$XDESKTOP_STATE
    # Some windows to list, owned by a helper that lives until its input closes.
    mkfifo "$work/in"
    "$testclient" "many 5 name=victim%20#" settle <"$work/in" >/dev/null 2>&1 &
    local helper=$!
    exec 9>"$work/in"

    "$program" >"$work/out" 2>"$work/err" &
    app=$!
    if [ "${when:0:1}" = + ]; then
        sleep "${when:1}"
    else
        # Bounded only against a hang: the sanitized program takes its time on a loaded machine.
        for ((i = 0; i < 1200; i++)); do
            xwininfo -name "$title" >/dev/null 2>&1 && break
            sleep 0.05
        done
        sleep "$when"
    fi
    kill "-$signal" "$(cat "$state/xvfb.pid")"

    # Bounded: a program still running a minute after its server died hangs (it ends within a
    # few seconds, most of them its own wait for the server's sockets to close).
    for ((i = 0; i < 600; i++)); do
        kill -0 "$app" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$app" 2>/dev/null; then
        kill -9 "$app"
        wait "$app" 2>/dev/null
        echo "FAIL ($when, SIG$signal): still running a minute after the server died"
        failures=$((failures + 1))
    else
        wait "$app"
        status=$?
        local message
        message=$(tr '\n' ' ' <"$work/err")
        if [ "$status" -gt 128 ]; then
            echo "FAIL ($when, SIG$signal): ended by signal $((status - 128)); stderr: $message"
            failures=$((failures + 1))
        elif [ "$status" -eq 0 ]; then
            echo "FAIL ($when, SIG$signal): exit status 0 after losing its display"
            failures=$((failures + 1))
        elif ! grep -qi 'X.* server\|X11 connection\|display' "$work/err"; then
            echo "FAIL ($when, SIG$signal): status $status, but no message saying why: $message"
            failures=$((failures + 1))
        else
            echo "ok ($when, SIG$signal): status $status: $message"
        fi
    fi
    exec 9>&-
    kill "$helper" 2>/dev/null
    wait "$helper" 2>/dev/null
    rm -f "$work/in"
    "$xdesktop" stop "$state" >/dev/null 2>&1
    state=""
}

moments=${SERVER_DEATH_MOMENTS:-+0.02 +0.1 +0.15 +0.2 +0.25 +0.3 0 0.5 2}
runs=0
for signal in KILL TERM; do
    for when in $moments; do
        run_case "$when" "$signal"
        runs=$((runs + 1))
    done
done
[ "$failures" -eq 0 ] || {
    echo "$failures of $runs runs failed"
    exit 1
}
echo "all $runs runs ended cleanly"
