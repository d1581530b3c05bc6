#!/usr/bin/env bash
# Sets Pixelquilter up on a Debian machine and then starts it or tests it.
#
#   ./setup.sh start [launcher options]   install what is missing, build, start the suite
#   ./setup.sh test                        install what is missing, build, run every test
#   ./setup.sh package                     install what is missing, build, make the .deb
#
# Missing Debian packages are installed when this runs as root; otherwise the one apt-get line
# that installs them is printed and nothing else is done.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$here"

# The build needs a compiler, CMake, GoogleTest and Google Benchmark, SDL2 and libpng for the
# window; the glyphs are read at build time from Debian's console fonts; the window's tests run
# under Xvfb with xdotool typing into it, and the window's key benchmark presses keys through
# XTEST. The terminal monitor draws through ncursesw, and its tests run it in tmux.
packages=(
  g++ cmake make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libpng-dev zlib1g-dev
  console-setup-linux console-data
  xvfb xauth xdotool libx11-dev
  libxtst-dev
  libncurses-dev tmux
  # LPT1 on the system's print queue goes through CUPS's lp; the printing tests run a cupsd of
  # their own, with cups-filters' text filter and generic PDF printer driver, and read the PDFs
  # back with poppler's pdftotext. PDF printouts are drawn with cairo in DejaVu Sans Mono.
  cups-client cups-daemon cups-filters poppler-utils
  libcairo2-dev libfontconfig-dev libfreetype-dev fonts-dejavu-core
  # The tests of a failing disk serve one through FUSE.
  libfuse3-dev
  # The fuzzers are built with clang and its libFuzzer.
  clang libclang-rt-14-dev
  # pixelquilter-convert reads JPEG pictures through libjpeg (libjpeg-turbo); PNG through libpng.
  libjpeg-dev
  # The Debian package: CPack takes its dependencies from dpkg-shlibdeps (dpkg-dev, with file);
  # its test checks it with lintian, the desktop entry with desktop-file-validate and the man
  # page with man.
  dpkg-dev file lintian desktop-file-utils man-db
)

install_missing_packages() {
  local missing=()
  for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Pixelquilter needs these Debian packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

jobs=$(nproc 2>/dev/null || echo 2)

build() {  # build DIR [cmake options...]
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

case "${1:-}" in
  start)
    shift
    install_missing_packages
    build build
    exec build/bin/pixelquilter "$@"
    ;;
  test)
    install_missing_packages
    build build -DPQ_WERROR=ON
    (cd build && ctest --output-on-failure -j "$jobs")
    # The same tests once more with AddressSanitizer and UndefinedBehaviorSanitizer, which
    # catch what the plain build lets pass silently.
    build build-sanitize -DPQ_WERROR=ON -DPQ_SANITIZE=ON -DPQ_BENCHMARKS=OFF
    (cd build-sanitize && ctest --output-on-failure -j "$jobs")
    # The fuzzers, each for a bounded time; what they find is kept in build-fuzz/tests/fuzz/.
    build build-fuzz -DPQ_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++
    (cd build-fuzz && ctest --output-on-failure -j "$jobs")
    ;;
  package)
    install_missing_packages
    build build
    (cd build && cpack -G DEB)
    ;;
  *)
    echo "usage: ./setup.sh start [launcher options] | ./setup.sh test | ./setup.sh package" >&2
    exit 2
    ;;
esac
