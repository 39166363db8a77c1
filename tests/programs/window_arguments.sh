#!/usr/bin/env bash
# The window takes one field list to open; what follows it is refused before any window opens.
#   window_arguments.sh SORRELBY
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir -m 700 "$work/run"
export QT_QPA_PLATFORM=offscreen HOME=$work XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
failed=0
fail() { echo "FAIL: $*"; failed=1; }
check() { # ARGUMENTS... -- EXPECTED_STDERR
    local arguments=() expected
    while [ "$1" != "--" ]; do arguments+=("$1"); shift; done
    expected=$2
    err=$("$program" "${arguments[@]}" 2>&1 >/dev/null); status=$?
    [ "$status" -eq 2 ] || fail "sorrelby ${arguments[*]} exits $status"
    [ "$err" = "$expected" ] || fail "sorrelby ${arguments[*]} says: $err"
}
check fields.xlsx more.xlsx -- $'sorrelby: unexpected argument more.xlsx\nTry \'sorrelby --help\'.'
check fields.xlsx --colour -- $'sorrelby: unknown option --colour\nTry \'sorrelby --help\'.'
"$program" --help | grep -q '^Usage: sorrelby \[FILE\]' || fail "sorrelby --help does not show FILE"
left=$(ls -A | grep -vx 'data\|run')
[ -z "$left" ] || fail "sorrelby left files behind: $left"
exit "$failed"
