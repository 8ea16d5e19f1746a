#!/usr/bin/env bash
# Runs Tessel.exe under Wine on a virtual X display and checks its window with tessel_gui_probe, at 96 DPI starting in
# English and at 144 DPI starting in Chinese, switching the language each time; screenshots go to OUTPUT_DIR.
# Usage: run_under_wine.sh TESSEL_EXE PROBE_EXE OUTPUT_DIR
set -uo pipefail

tessel=$(realpath "$1")
probe=$(realpath "$2")
out=$(realpath "$3")
mkdir -p "$out"

export WINEPREFIX="$out/wineprefix"
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko: Tessel needs neither, and their install prompts would stall a fresh prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
failures=0
xvfb_pid=""

# The prefix (some 700 MB) is made afresh by every run, so it is not kept.
cleanup() {
  wineserver -k >/dev/null 2>&1
  rm -rf "$WINEPREFIX"
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A virtual screen large enough for the 144-DPI window (1152 x 810); Xvfb picks a free display number itself.
display_file="$out/xvfb-display"
rm -f "$display_file"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$display_file" >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$display_file" ] && break
  sleep 0.1
done
[ -s "$display_file" ] || { echo "FAIL: Xvfb did not start (see $out/xvfb.log)"; exit 1; }
export DISPLAY=":$(cat "$display_file")"

echo "== fresh Wine prefix in $WINEPREFIX (display $DISPLAY)"
rm -rf "$WINEPREFIX"
wineboot -i >"$out/wineboot.log" 2>&1 || fail "wineboot could not create the prefix"
wineserver -w

probe() {
  wine "$probe" "$@" | tr -d '\r'
  return "${PIPESTATUS[0]}"
}

screenshot() {
  local geometry
  geometry=$(probe geometry) || { fail "no window to photograph for $1"; return; }
  import -window root -crop "$geometry" +repage "$out/$1" || fail "screenshot $1"
  echo "  screenshot $out/$1"
}

# Screen DPI and the font Tessel asks for: WenQuanYi Micro Hei stands in for Microsoft YaHei UI.
configure_prefix() {
  local dpi=$1
  cat >"$out/settings.reg" <<EOF
REGEDIT4

[HKEY_CURRENT_USER\Control Panel\Desktop]
"LogPixels"=dword:$(printf %08x "$dpi")

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Microsoft YaHei UI"="WenQuanYi Micro Hei"
EOF
  wine regedit /S "$out/settings.reg" || fail "regedit could not configure the prefix"
  wineserver -w
}

# One run of Tessel: starts in `language` (the user's interface language follows LC_ALL under Wine).
run_case() {
  local dpi=$1 language=$2 other=$3 locale=$4
  echo "== Tessel at $dpi DPI, starting in $language"
  configure_prefix "$dpi"
  LC_ALL=$locale wine "$tessel" >"$out/tessel-$dpi-$language.log" 2>&1 &
  local tessel_pid=$!

  probe check "$language" "$dpi" || fail "window at $dpi DPI in $language"
  screenshot "tessel-${dpi}dpi-$language.png"
  probe tab-order "$dpi" || fail "keyboard focus at $dpi DPI"
  probe switch-language "$other" "$dpi" || fail "switch to $other at $dpi DPI"
  screenshot "tessel-${dpi}dpi-$other.png"
  probe refresh "$other" "$dpi" || fail "Refresh at $dpi DPI in $other"
  probe close || fail "closing the window"

  wait "$tessel_pid"
  local code=$?
  [ "$code" -eq 0 ] || fail "Tessel.exe exited with code $code"
  wineserver -w
}

echo "== resources of Tessel.exe"
probe resources "Z:${tessel//\//\\}" || fail "resources"

run_case 96 en zh en_US.UTF-8
run_case 144 zh en zh_CN.UTF-8

if [ "$failures" -ne 0 ]; then
  echo "$failures step(s) failed"
  exit 1
fi
echo "all checks held; screenshots in $out"
