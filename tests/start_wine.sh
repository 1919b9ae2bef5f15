#!/bin/sh
# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# usage: start_wine.sh WINE WINESERVER
# Makes the Wine prefix (WINEPREFIX) and leaves its server running. The
# first program run in a fresh prefix starts Wine's background services,
# which inherit that run's standard streams; were those a test's pipes, the
# test would never end. So they start here, with all three on /dev/null, and
# the server stays up between tests, which then start in milliseconds.
set -e
wine=$1
server=$2
exec </dev/null >/dev/null 2>&1
# A server left from an earlier run is stopped, and gone, before the first
# start: a program that reached it while it was dying would fail.
"$server" -k || true
"$server" -w
"$wine" cmd /c exit
"$server" -w
"$server" -p30
"$wine" cmd /c exit
