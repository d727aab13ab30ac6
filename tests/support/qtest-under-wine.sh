#!/bin/sh
# Runs a Qt Test program of the Windows build under Wine. Under Wine, Qt Test's report reaches the
# terminal only through a file, and Wine hands the program no QT_* variable: the platform goes on
# the command line. Nothing of CTest's is handed to Wine (see wine-run.sh).
#   qtest-under-wine.sh PROGRAM.exe LOG [ARGUMENTS...]
program=$1 log=$2
shift 2
rm -f "$log"
wine "$program" -platform offscreen -o "$log,txt" "$@" </dev/null >/dev/null 2>&1
status=$?
cat "$log" 2>/dev/null
exit $status
