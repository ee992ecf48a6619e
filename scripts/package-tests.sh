#!/usr/bin/env bash
# Builds the release artefacts (scripts/package.sh) and uses them as a user
# would:
#  - the Debian package passes lintian without errors, installs with apt,
#    its /usr/bin/morwick-fix repairs every sample capture byte for byte,
#    also as a Vim filter on a selection, its manual page renders, its
#    desktop entry validates, and it removes without leaving a file behind;
#  - the Windows zip unpacks to the two programs and a CR LF README, and its
#    morwick-fix.exe repairs every sample capture byte for byte under Wine.
# Installing needs root (or sudo); the package is removed again at the end,
# also when a check fails. Run it where morwick is not installed otherwise.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

packages=(lintian desktop-file-utils man-db vim unzip wine wine64)
scripts/ensure-packages.sh "${packages[@]}"

out="$root/build/packages"
scripts/package.sh --out "$out"
deb=$(ls "$out"/morwick_*_amd64.deb)
zip=$(ls "$out"/morwick-*-windows-x86_64.zip)
captures=("$root"/tests/data/captures/*.in)

work=$(mktemp -d)
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
installed=""
cleanup() {
  if [[ -n "$installed" ]]; then
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q morwick >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# Runs FILTER on every capture and compares with its .out file.
repairs_every_capture() {
  local label=$1; shift
  local input expected status
  for input in "${captures[@]}"; do
    expected="${input%.in}.out"
    status=0
    "$@" <"$input" >"$work/actual" 2>"$work/messages" || status=$?
    if [[ $status -ne 0 ]]; then
      fail "$label: $(basename "$input") ended with status $status: $(tr -d '\r' <"$work/messages")"
    elif ! cmp -s "$work/actual" "$expected"; then
      fail "$label: $(basename "$input") differs from $(basename "$expected")"
    fi
  done
  pass "$label repairs ${#captures[@]} captures"
}

echo "== the Debian package: $(basename "$deb")"
if dpkg-query -W -f='${Status}' morwick 2>/dev/null | grep -q "install ok installed"; then
  echo "morwick is installed on this machine; remove it first (apt-get purge morwick)" >&2
  exit 1
fi

if lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1; then
  pass "lintian finds no error"
else
  fail "lintian finds errors"
fi
cat "$work/lintian"

# What a desktop and man look for, at the paths where they look.
expected_files=(
  /usr/bin/morwick /usr/bin/morwick-fix
  /usr/share/applications/morwick.desktop
  /usr/share/man/man1/morwick-fix.1.gz /usr/share/man/man1/morwick.1.gz
  /usr/share/doc/morwick/copyright
)
for size in 16 24 32 48 64 128 256; do expected_files+=("/usr/share/icons/hicolor/${size}x${size}/apps/morwick.png"); done

# A machine set up to leave manual pages out (as small container images are)
# would skip ours; this run must see them.
installed=yes
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
  -o 'DPkg::Options::=--path-include=/usr/share/man/man1/morwick*' "$deb" >"$work/apt" 2>&1 ||
  { cat "$work/apt" >&2; echo "apt-get install failed" >&2; exit 1; }
pass "apt-get installs it"

for f in "${expected_files[@]}"; do
  [[ -f "$f" ]] || fail "the package installs no $f"
done
pass "it installs ${#expected_files[@]} files where they are looked for"

repairs_every_capture "/usr/bin/morwick-fix" /usr/bin/morwick-fix

if MANWIDTH=80 man morwick-fix 2>"$work/man-errors" >"$work/man-page" && [[ ! -s "$work/man-errors" ]] &&
   grep -q '^SYNOPSIS' "$work/man-page" && grep -q '^EXIT STATUS' "$work/man-page" &&
   grep -q 'morwick-fix \[--trace\]' "$work/man-page"; then
  pass "man morwick-fix renders"
else
  fail "man morwick-fix does not render: $(cat "$work/man-errors")"
fi

if desktop-file-validate /usr/share/applications/morwick.desktop >"$work/desktop" 2>&1 && [[ ! -s "$work/desktop" ]]; then
  pass "desktop-file-validate accepts the entry"
else
  fail "desktop-file-validate: $(cat "$work/desktop")"
fi

# The Vim route of the README: the capture sits between two lines that must
# stay as they are; only the selection is replaced, and the filter's
# messages stay out of the text.
vim_case() {
  local input=$1 expected=$2
  # Vim holds whole lines: a capture without a final line break gets one.
  { echo "-- above"; cat "$input"; [[ -z $(tail -c1 "$input") ]] || echo; echo "-- below"; } >"$work/buffer.sql"
  local last=$(($(wc -l <"$work/buffer.sql")))
  vim -u NONE -i NONE -N -es --cmd 'set fileformats=unix' \
    -c 'set shellredir=>' \
    -c "call setpos(\"'<\", [0, 2, 1, 0])" -c "call setpos(\"'>\", [0, $((last - 1)), 1, 0])" \
    -c "'<,'>!morwick-fix" -c 'wq' "$work/buffer.sql" 2>/dev/null
  { echo "-- above"; cat "$expected"; [[ -z $(tail -c1 "$expected") ]] || echo; echo "-- below"; } >"$work/vim-expected"
  cmp -s "$work/buffer.sql" "$work/vim-expected"
}
vim_failures=0
for input in "${captures[@]}"; do
  vim_case "$input" "${input%.in}.out" || { fail "Vim: $(basename "$input")"; vim_failures=1; }
done
# A text too short to repair comes back as it was, with "Nothing to Fix"
# on standard error only.
printf 'abc\n' >"$work/short.in"
printf 'abc\n' >"$work/short.out"
vim_case "$work/short.in" "$work/short.out" || { fail "Vim: a short selection did not stay as it was"; vim_failures=1; }
((vim_failures)) || pass "Vim's :'<,'>!morwick-fix repairs the selection only"

$sudo env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q morwick >"$work/apt" 2>&1 ||
  { cat "$work/apt" >&2; fail "apt-get purge failed"; }
installed=""
left=()
for f in "${expected_files[@]}" /usr/share/doc/morwick; do [[ -e "$f" ]] && left+=("$f"); done
if dpkg-query -W -f='${Status}' morwick 2>/dev/null | grep -q "installed"; then
  fail "dpkg still lists morwick"
elif ((${#left[@]})); then
  fail "left behind: ${left[*]}"
else
  pass "apt-get purge removes it and everything it installed"
fi

echo "== the Windows zip: $(basename "$zip")"
unzip -q "$zip" -d "$work/zip"
folder="$work/zip/$(basename "$zip" .zip)"
listing=$(cd "$folder" && find . -type f | sort | tr '\n' ' ')
if [[ "$listing" == "./README.txt ./morwick-fix.exe ./morwick.exe " ]]; then
  pass "it unpacks to one folder with README.txt, morwick-fix.exe and morwick.exe"
else
  fail "the zip holds: $listing"
fi
# Every line of the README ends in CR LF.
if [[ -s "$folder/README.txt" ]] && ! grep -qv $'\r$' "$folder/README.txt" && [[ -z $(tail -c1 "$folder/README.txt" | tr -d '\n') ]]; then
  pass "README.txt has CR LF line ends"
else
  fail "README.txt does not end every line in CR LF"
fi

export WINEPREFIX="$root/build/pkg-wineprefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[[ -f "$WINEPREFIX/system.reg" ]] || { mkdir -p "$WINEPREFIX"; wineboot -i >/dev/null 2>&1; wineserver -w; }
repairs_every_capture "morwick-fix.exe from the zip, under Wine" wine "$folder/morwick-fix.exe"
wineserver -k >/dev/null 2>&1 || true

if ((failures)); then
  echo "$failures package check(s) failed" >&2
  exit 1
fi
echo "all package checks passed"
