#!/bin/sh
# Runs a program of the Windows build under Wine for CTest. The program writes into files, not into
# CTest's pipes: Wine's server keeps copies of a program's handles, and a pipe it holds on to after
# the program has ended would keep CTest waiting for ever.
#   wine-run.sh PROGRAM.exe [ARGUMENTS...]
out=$(mktemp) err=$(mktemp)
wine "$@" </dev/null >"$out" 2>"$err"
status=$?
cat "$out"
cat "$err" >&2
rm -f "$out" "$err"
exit $status
