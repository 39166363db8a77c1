#!/usr/bin/env bash
# Every program answers --help (status 0, usage on stdout) and refuses an unknown option (status 2)
# without making anything: run in an empty folder, which must stay empty.
#   help_and_unknown_options.sh PROGRAM...
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export QT_QPA_PLATFORM=offscreen
failed=0
fail() { echo "FAIL: $*"; failed=1; }
for program in "$@"; do
    name=$(basename "$program")
    out=$("$program" --help 2>/dev/null); status=$?
    [ "$status" -eq 0 ] || fail "$name --help exits $status"
    printf '%s' "$out" | grep -qi 'usage' || fail "$name --help prints no usage: $out"
    for wrong in --colour --help-me; do
        err=$("$program" "$wrong" 2>&1 >/dev/null); status=$?
        [ "$status" -eq 2 ] || fail "$name $wrong exits $status"
        printf '%s' "$err" | grep -q -- "$wrong" || fail "$name $wrong names no option: $err"
    done
    left=$(ls -A)
    [ -z "$left" ] || fail "$name left files behind: $left"
done
exit "$failed"
