#!/usr/bin/env bash
# morwick-fix when its output or input fails: the reader goes away early, the
# output device is full or closed, the input is a directory. Each must end
# with a message on standard error and a non-zero exit status, never a death
# by signal nor a success after a partial write.
#
#   bad_conditions.sh FILTER WORKDIR CASE
set -uo pipefail
filter=$1
work=$2/bad-conditions
name=$3
mkdir -p "$work"

small=$work/$name.sql  # cases may run at once: each has its own
big=$work/big.sql
printf '%s' "exec sp_executesql N'SELECT a FROM t WHERE id = @P1',N'@P1 int',5" >"$small"
# Far more than a pipe holds, so the writer is still writing when the
# reader has gone; one long word, which the layout passes over quickly.
# Cases may run at once: each writes its own and moves it in.
if [[ ! -s $big ]]; then
  { printf 'SELECT '; head -c 300000 /dev/zero | tr '\0' x; printf ' FROM t'; } >"$big.$$"
  mv -f "$big.$$" "$big"
fi

out=$work/$name.out
err=$work/$name.err
code=
case $name in
  reader-gone)
    "$filter" <"$big" 2>"$err" | head -c 10 >"$out"
    code=${PIPESTATUS[0]}
    want_code=74 want_err="morwick-fix: cannot write standard output: Broken pipe"
    ;;
  full-device)  # the whole result waits in the buffer: the failure shows at the end
    "$filter" <"$small" >/dev/full 2>"$err"
    code=$?
    want_code=74 want_err="morwick-fix: cannot write standard output: No space left on device"
    ;;
  full-device-big)
    "$filter" <"$big" >/dev/full 2>"$err"
    code=$?
    want_code=74 want_err="morwick-fix: cannot write standard output: No space left on device"
    ;;
  closed-output)
    "$filter" <"$small" >&- 2>"$err"
    code=$?
    want_code=74 want_err="morwick-fix: cannot write standard output: Bad file descriptor"
    ;;
  help-to-full-device)
    "$filter" --help >/dev/full 2>"$err"
    code=$?
    want_code=74 want_err="morwick-fix: cannot write standard output: No space left on device"
    ;;
  input-is-directory)
    "$filter" <"$work" >"$out" 2>"$err"
    code=$?
    want_code=66 want_err="morwick-fix: cannot read standard input: Is a directory"
    ;;
  file-is-directory)
    "$filter" "$work" >"$out" 2>"$err"
    code=$?
    want_code=66 want_err="morwick-fix: cannot read '$work': Is a directory"
    ;;
  *)
    echo "no such case: $name" >&2
    exit 2
    ;;
esac

failed=0
if [[ $code != "$want_code" ]]; then
  echo "$name: exit status $code, expected $want_code" >&2
  failed=1
fi
last=$(tail -n 1 "$err")
if [[ $last != "$want_err" ]]; then
  echo "$name: standard error ends with '$last', expected '$want_err'" >&2
  failed=1
fi
if [[ $want_code == 66 && -s $out ]]; then
  echo "$name: wrote to standard output although it read nothing" >&2
  failed=1
fi
exit $failed
