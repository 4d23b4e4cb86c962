#!/usr/bin/env bash
# Runs the core's tests of the Windows cross build (build-mingw) under Wine: once in the
# default code page (1252) and once with LANG=ja_JP.UTF-8, which gives code page 932, where a
# path outside ASCII would be garbled by any narrow file call. One wineserver serves the whole
# run and is stopped after it, so that no Wine helper outlives the run or holds ctest's output.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-mingw

export WINEPREFIX="$PWD/$build/wine-prefix"
export WINEDEBUG=-all
# Neither Wine's .NET nor its HTML engine is needed, and their installers would ask for them.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY

# The Japanese locale of the C library, made in the build folder when the system has none:
# Wine takes the code page from the locale of the process that starts it.
locales="$PWD/$build/locales"
if [[ ! -d "$locales/ja_JP.UTF-8" ]]; then
  mkdir -p "$locales"
  localedef -i ja_JP -f UTF-8 "$locales/ja_JP.UTF-8"
fi

if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  echo "making the Wine prefix $WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi

# Folders of earlier runs that a test could not remove (Windows removes no file that a driver
# still holds open, and a run cut short removes nothing).
rm -rf "$WINEPREFIX"/drive_c/users/*/Temp/gridlark-test-*

wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT

code_page() { wine "$build/code_page.exe" </dev/null 2>/dev/null | tr -dc '0-9'; }

status=0
echo "== Windows build under Wine, code page $(code_page)"
ctest --preset mingw "$@" || status=1

export LOCPATH="$locales" LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
page=$(code_page)
echo "== Windows build under Wine, code page $page"
if [[ "$page" != 932 ]]; then
  echo "Wine did not take code page 932 from LANG=ja_JP.UTF-8 (it took '$page')" >&2
  exit 1
fi
ctest --preset mingw "$@" || status=1
exit $status
