#!/usr/bin/env bash
# Sets Pixelquilter up on a Debian machine and then starts it or tests it.
#
#   ./setup.sh start [launcher options]   install what the suite needs, build it, start it
#   ./setup.sh test                        install the test tools too, build, run every test
#   ./setup.sh package                     install what the package needs, build, make the .deb
#
# Missing Debian packages are installed when this runs as root; otherwise the one apt-get line
# that installs them is printed and nothing else is done.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$here"

# What building and running the suite needs: a compiler and CMake, SDL2 and libpng for the
# window, ncursesw for the terminal, libjpeg (libjpeg-turbo) for pixelquilter-convert; the glyphs
# are read at build time from Debian's console fonts. LPT1 on the system's print queue goes
# through CUPS's lp; PDF printouts are drawn with cairo in DejaVu Sans Mono; the web monitor serves
# its page with Boost.Beast (header-only) and reads the page's messages with nlohmann-json.
suite_packages=(
  g++ cmake make pkg-config
  libsdl2-dev libpng-dev zlib1g-dev libjpeg-dev
  libx11-xcb-dev libxcb-present-dev  # headers of the X calls the window's cursor blink is handed over by
  libncurses-dev
  console-setup-linux console-data
  cups-client
  libcairo2-dev libfontconfig-dev libfreetype-dev fonts-dejavu-core
  libboost-dev nlohmann-json3-dev
)
# The tests and benchmarks on top: GoogleTest and Google Benchmark; the window's tests run under
# Xvfb with xdotool typing into it (XGetImage reads it back), the window's key benchmark presses
# keys through XTEST; the terminal's tests run it in tmux; the printing tests run a cupsd of their
# own, with cups-filters' text filter and generic PDF printer driver, and read the PDFs back with
# poppler's pdftotext; the tests of a failing disk serve one through FUSE; the fuzzers are built
# with clang and its libFuzzer runtime; the web monitor's tests open its page in headless Chromium.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool libx11-dev libxtst-dev
  tmux
  cups-daemon cups-filters poppler-utils
  libfuse3-dev
  clang "libclang-rt-dev|libclang-rt-14-dev"
  chromium
)
# The Debian package: CPack takes its dependencies from dpkg-shlibdeps (dpkg-dev, with file); its
# test checks it with lintian, the desktop entry with desktop-file-validate and the man pages with
# man.
package_packages=(dpkg-dev file)
package_test_packages=(lintian desktop-file-utils man-db)

# "a|b": the first of the names that this Debian release has, so that one list serves the
# current release and the next (the unversioned libclang-rt-dev is newer than the versioned one).
available_name() {
  local choice choices
  IFS='|' read -r -a choices <<<"$1"
  for choice in "${choices[@]}"; do
    if dpkg-query -W -f='${Status}' "$choice" 2>/dev/null | grep -q 'install ok installed' ||
       apt-cache show "$choice" >/dev/null 2>&1; then
      echo "$choice"
      return
    fi
  done
  echo "${choices[0]}"
}

install_missing_packages() {  # install_missing_packages NAME|OTHER_NAME...
  local missing=() names=() entry package
  for entry in "$@"; do
    package=$(available_name "$entry")
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$entry")
      names+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Pixelquilter needs these Debian packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${names[*]}" >&2
    exit 1
  fi
  echo "Installing: ${names[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # Which of two names the release has may only be known once the package lists are there.
  names=()
  for entry in "${missing[@]}"; do names+=("$(available_name "$entry")"); done
  apt-get install -y -qq --no-install-recommends "${names[@]}" >&2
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
    install_missing_packages "${suite_packages[@]}"
    # Only the suite's own targets: the tests and benchmarks come with ./setup.sh test.
    build build -DPQ_TESTS=OFF -DPQ_BENCHMARKS=OFF
    exec build/bin/pixelquilter "$@"
    ;;
  test)
    install_missing_packages "${suite_packages[@]}" "${test_packages[@]}" \
      "${package_packages[@]}" "${package_test_packages[@]}"
    build build -DPQ_WERROR=ON -DPQ_TESTS=ON -DPQ_BENCHMARKS=ON
    (cd build && ctest --output-on-failure -j "$jobs")
    # The same tests once more with AddressSanitizer and UndefinedBehaviorSanitizer, which
    # catch what the plain build lets pass silently.
    build build-sanitize -DPQ_WERROR=ON -DPQ_SANITIZE=ON -DPQ_TESTS=ON -DPQ_BENCHMARKS=OFF
    (cd build-sanitize && ctest --output-on-failure -j "$jobs")
    # The fuzzers, each for a bounded time; what they find is kept in build-fuzz/tests/fuzz/.
    build build-fuzz -DPQ_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++
    (cd build-fuzz && ctest --output-on-failure -j "$jobs")
    ;;
  package)
    install_missing_packages "${suite_packages[@]}" "${package_packages[@]}"
    build build -DPQ_TESTS=OFF -DPQ_BENCHMARKS=OFF
    (cd build && cpack -G DEB)
    ;;
  *)
    echo "usage: ./setup.sh start [launcher options] | ./setup.sh test | ./setup.sh package" >&2
    exit 2
    ;;
esac
