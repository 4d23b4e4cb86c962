#!/usr/bin/env bash
# Installs the built program into a staging folder the way a package build does
# (DESTDIR, prefix /usr) and checks what lands there: exactly the expected files, a desktop
# entry and AppStream metainfo that pass their validators and name each other, the icons at
# their sizes, and the installed program started under Xvfb with CSV paths, opening them
# (ui/e2e/desktop.e2e.mjs).
#   scripts/check-install.sh [build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [[ ! -x "$build/gridlark" ]]; then
  echo "check-install: $build/gridlark does not exist; build the program first (make build)" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/gridlark-install-XXXXXX")
stage=$work/stage
# Every install rewrites the build's install_manifest.txt, without the DESTDIR, and that file
# is how a real install is removed again: the one from before this check is put back.
manifest=$build/install_manifest.txt
[[ -f "$manifest" ]] && cp "$manifest" "$work/manifest"
restore() {
  if [[ -f "$work/manifest" ]]; then cp "$work/manifest" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$work"
}
trap restore EXIT
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
root=$stage/usr

failures=0
fail() {
  echo "not ok - $*"
  failures=$((failures + 1))
}
pass() { echo "ok - $*"; }

entries=("$root"/share/applications/*.desktop)
if [[ ${#entries[@]} -ne 1 || ! -f ${entries[0]} ]]; then
  echo "not ok - exactly one desktop entry in share/applications: ${entries[*]}"
  exit 1
fi
entry=${entries[0]}
id=$(basename "$entry" .desktop)
metainfo=$root/share/metainfo/$id.metainfo.xml
hicolor=$root/share/icons/hicolor

# Nothing but the program and its desktop files: no libraries, headers or test programs.
expected=$(printf '%s\n' bin/gridlark "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
  "share/icons/hicolor/128x128/apps/$id.png" "share/icons/hicolor/256x256/apps/$id.png" \
  "share/icons/hicolor/scalable/apps/$id.svg" | sort)
actual=$(cd "$stage" && find . -type f -o -type l | sed 's|^\./usr/||' | sort)
if [[ "$actual" == "$expected" ]]; then
  pass "the staged tree holds exactly the program, its entry, metainfo and icons"
else
  fail "the staged tree differs from the expected files (< expected, > installed):"
  diff <(echo "$expected") <(echo "$actual") || true
fi
[[ -x "$root/bin/gridlark" ]] && pass "bin/gridlark is executable" || fail "bin/gridlark is not executable"

if out=$(desktop-file-validate "$entry" 2>&1) && [[ -z "$out" ]]; then
  pass "desktop-file-validate $id.desktop"
else
  fail "desktop-file-validate $id.desktop:"$'\n'"$out"
fi
if out=$(appstreamcli validate --no-net "$metainfo" 2>&1); then
  pass "appstreamcli validate --no-net $id.metainfo.xml"
else
  fail "appstreamcli validate --no-net $id.metainfo.xml:"$'\n'"$out"
fi

# The metainfo names the component by the identifier and launches it through this entry.
grep -q "<id>$id</id>" "$metainfo" && grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" &&
  pass "the metainfo's id and launchable name the entry" || fail "the metainfo does not name $id / $id.desktop"
# The entry opens the CSV types and finds its icon by the identifier.
mime=$(sed -n 's/^MimeType=//p' "$entry")
[[ ";$mime" == *";text/csv;"* ]] && pass "the entry opens text/csv" || fail "MimeType lacks text/csv: $mime"
[[ $(sed -n 's/^Icon=//p' "$entry") == "$id" ]] && pass "the entry's icon is $id" || fail "the entry's Icon is not $id"

for size in 128 256; do
  png=$hicolor/${size}x${size}/apps/$id.png
  got=$(identify -format '%m %w %h' "$png" 2>&1 || true)
  [[ "$got" == "PNG $size $size" ]] && pass "icon ${size}x${size}: $got" || fail "icon $png: $got"
done
svg=$hicolor/scalable/apps/$id.svg
if head -c 400 "$svg" | grep -q '<svg ' && grep -q 'viewBox="0 0 256 256"' "$svg" && grep -q '</svg>' "$svg"; then
  pass "scalable icon: an SVG drawing of 256 by 256 units"
else
  fail "scalable icon $svg is not the SVG drawing"
fi

# The installed program, started as the entry starts it: several paths, opened as sheets, and
# its window named for the entry.
if GRIDLARK_BINARY=$root/bin/gridlark GRIDLARK_DESKTOP_ENTRY=$entry scripts/run-e2e.sh desktop.e2e; then
  pass "the installed program opens the CSV paths it is started with"
else
  fail "the installed program under Xvfb"
fi

if ((failures)); then
  echo "check-install: $failures failed"
  exit 1
fi
echo "check-install: the installed tree is sound"
