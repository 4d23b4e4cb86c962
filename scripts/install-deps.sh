#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine, and nothing when it is
# already there: Debian packages with apt-get, the pinned npm packages from their lockfiles.
set -euo pipefail
cd "$(dirname "$0")/.."

# wine, wine64: the Windows build's tests run under Wine; locales: the Japanese locale that
# they run in a second time is made from its sources (scripts/test-mingw.sh);
# fonts-noto-cjk: the interface's Japanese labels and cells need a font with Japanese glyphs
# (a gothic with real regular and bold faces, beside the theme's own font that the page carries);
# fonts-noto-color-emoji: the one emoji among the labels, and those in cells;
# libx11-dev: the end-to-end tests' helper that asks a window to close as a window manager does.
# clang-tidy-16: the checks of .clang-tidy over the core (scripts/clang-tidy.sh); the one of
# clang 16, since the older one cannot read the C++20 library of Debian 12 (std::source_location).
packages=(
  build-essential cmake ninja-build pkg-config git clang clang-format libclang-rt-14-dev
  libgtest-dev googletest libbenchmark-dev nlohmann-json3-dev libbrotli-dev
  libwebkit2gtk-4.1-dev sqlite3
  clang-16 clang-tidy-16 libclang-rt-16-dev g++-mingw-w64-x86-64-posix wine wine64 locales
  xvfb xauth webkit2gtk-driver imagemagick xdotool libx11-dev
  desktop-file-utils appstream x11-utils
  fonts-noto-cjk fonts-noto-color-emoji
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# Node.js may come from another package source that bundles npm; only a missing command counts.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  missing+=(nodejs npm)
fi
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm ci only when the lockfile changed since the last install.
npm_install() {
  local dir=$1
  local stamp="$dir/node_modules/.gridlark-lock"
  if [[ ! -f "$stamp" ]] || ! cmp -s "$dir/package-lock.json" "$stamp"; then
    (cd "$dir" && npm ci --ignore-scripts --no-audit --no-fund)
    cp "$dir/package-lock.json" "$stamp"
  fi
}
npm_install third_party
npm_install ui
