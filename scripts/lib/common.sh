# Shared by the scripts: the Debian packages the project needs, installed
# with apt-get when missing, and the build.

TESSAVO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# Build, libraries, and what the tests run (ffmpeg makes fixtures, libtiff's
# tools and astropy read our pictures back independently; the Qt
# window is tested on the offscreen platform and speaks Russian with Qt's own
# translations), and what scripts/package checks the package with (the
# window under Xvfb, found on its screen by xwininfo; the desktop entry and
# the AppStream metadata validated).
TESSAVO_PACKAGES=(
  build-essential cmake pkg-config
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  libturbojpeg0-dev libpng-dev libdeflate-dev libtiff-dev libcfitsio-dev
  qt6-base-dev qt6-translations-l10n qt6-l10n-tools qt6-tools-dev
  libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev
  ffmpeg libtiff-tools python3-astropy
  xvfb xauth x11-utils desktop-file-utils appstream
)

# ensure_packages PKG...: installs those of PKG that are not installed yet.
ensure_packages() {
  local missing=()
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# build_dir PURPOSE: the build folder of one purpose, build-PURPOSE at the
# top of the tree. The scripts use release (demo, screenshot), bench
# (bench/*.sh), test-asan and test-plain (test), tsan, fuzz and leakcheck;
# each keeps its own options, so no script reconfigures another's build.
# BUILD_DIR, where a script reads it, overrides the folder.
build_dir() {
  echo "$TESSAVO_ROOT/build-$1"
}

# build DIR CMAKE_ARGS...: configures and builds the project into DIR.
build() {
  local dir="$1"; shift
  cmake -S "$TESSAVO_ROOT" -B "$dir" "$@"
  cmake --build "$dir" -j "$(nproc)"
}

# build_bench DIR TARGET...: configures DIR as every script of bench/ does
# (Release, no tests) and builds only TARGET, quietly.
build_bench() {
  local dir="$1"; shift
  cmake -S "$TESSAVO_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DTESSAVO_BUILD_TESTS=OFF >/dev/null
  cmake --build "$dir" -j "$(nproc)" --target "$@" >/dev/null
}
