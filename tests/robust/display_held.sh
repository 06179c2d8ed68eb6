#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# display_held.sh: a desktop whose X server died keeps its display number until it is stopped,
# so a client that outlives the server reaches no other; stopping it gives the number back.
#
#   display_held.sh XDESKTOP
set -uo pipefail
xdesktop=$1
state=""
other=""
cleanup() {
    [ -n "$other" ] && kill -9 "$other" 2>/dev/null
    [ -n "$state" ] && "$xdesktop" stop "$state" >/dev/null 2>&1
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

assignments=$("$xdesktop" start none) || fail "no desktop"
eval "$assignments"
state=$XDESKTOP_STATE
number=${DISPLAY#:}
holder=$(cat "$state/hold.pid")
xdpyinfo >/dev/null 2>&1 || fail "no client reaches the desktop's own server"
server=$(cat "$state/xvfb.pid")
kill -9 "$server"
# Bounded only against a hang.
for ((i = 0; i < 600; i++)); do kill -0 "$server" 2>/dev/null || break; sleep 0.1; done
kill -0 "$server" 2>/dev/null && fail "Xvfb did not die"

# Another server asked for the number, as any starter of one would, must not get it.
Xvfb ":$number" -nolisten tcp >/dev/null 2>&1 &
other=$!
for ((i = 0; i < 600; i++)); do
    kill -0 "$other" 2>/dev/null || break
    xdpyinfo >/dev/null 2>&1 && fail "another server took :$number while the desktop held it"
    sleep 0.1
done
kill -0 "$other" 2>/dev/null && fail "another server on :$number neither started nor gave up"
other=""
xdpyinfo >/dev/null 2>&1 && fail "a client of the dead server reached one on :$number"
read -r locked <"/tmp/.X$number-lock" || fail "no lock file for :$number"
[ "$locked" = "$holder" ] || fail "the lock of :$number names $locked, not the holder $holder"

"$xdesktop" stop "$state" || fail "stop failed"
state=""
for ((i = 0; i < 600; i++)); do kill -0 "$holder" 2>/dev/null || break; sleep 0.1; done
kill -0 "$holder" 2>/dev/null && fail "the number is still held after stop"
echo "ok: :$number held past its server's death, refused to another server, given back at stop"
