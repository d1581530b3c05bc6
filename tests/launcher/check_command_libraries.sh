#!/usr/bin/env bash
# Each executable of the launcher needs only the libraries of what it does: the command
# `pixelquilter`, which answers --version, --help and a wrong command line, runs a headless run
# itself and hands every other run over, none of the window's or the terminal's (SDL alone
# brings some fifty with it) nor, like the part with the monitors, the printouts' (cairo brings
# some twenty): those only the suite's PDF writer needs, which both load at the first PDF.
#
# A plain build's command needs the C library (and its loader) alone, the C++ library linked
# in, so that --version costs little more than the process itself; a sanitized one needs the
# shared C++ library and the sanitizers' runtimes.
#
#   check_command_libraries.sh PIXELQUILTER PIXELQUILTER_MONITORS PDF_WRITER plain|sanitized
set -euo pipefail
usage="usage: check_command_libraries.sh PIXELQUILTER PIXELQUILTER_MONITORS PDF_WRITER plain|sanitized"
command=${1:?$usage}
monitors=${2:?$usage}
writer=${3:?$usage}
build=${4:?$usage}
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
findings=0
if [ "$build" = plain ] && needed "$command" | grep -v -E '^(libc\.so|ld-linux)'; then
  echo "$command needs the libraries above besides the C library" >&2
  findings=1
fi
if needed "$command" | grep -E 'SDL|ncurses|tinfo|X11|png'; then
  echo "$command needs the libraries above, which only $monitors should load" >&2
  findings=1
fi
for part in "$command" "$monitors"; do
  if needed "$part" | grep -E 'cairo|fontconfig|freetype'; then
    echo "$part needs the libraries above, which only $writer should load" >&2
    findings=1
  fi
done
# The checks would pass on binaries that need nothing: the part with the monitors and the PDF
# writer have them.
for library in SDL2 ncursesw; do
  needed "$monitors" | grep -q "$library" || { echo "$monitors does not need $library" >&2; findings=1; }
done
for library in cairo fontconfig; do
  needed "$writer" | grep -q "$library" || { echo "$writer does not need $library" >&2; findings=1; }
done
exit $findings
