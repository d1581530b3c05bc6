#!/usr/bin/env bash
# The command `pixelquilter` must not need the window's or the terminal's libraries (SDL,
# ncursesw): it starts
# for --version, --help and every headless run, and those libraries (SDL alone brings some fifty
# with it) are what such a start would cost. `pixelquilter-monitors` has them.
#
#   check_command_libraries.sh PIXELQUILTER PIXELQUILTER_MONITORS
set -euo pipefail
command=${1:?usage: check_command_libraries.sh PIXELQUILTER PIXELQUILTER_MONITORS}
monitors=${2:?usage: check_command_libraries.sh PIXELQUILTER PIXELQUILTER_MONITORS}
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
if needed "$command" | grep -E 'SDL|ncurses|tinfo'; then
  echo "$command needs the libraries above, which only $monitors should load" >&2
  exit 1
fi
# The check would pass on any binary that needs nothing: the other half must have them.
needed "$monitors" | grep -q SDL2 || { echo "$monitors does not need SDL2" >&2; exit 1; }
needed "$monitors" | grep -q ncursesw || { echo "$monitors does not need ncursesw" >&2; exit 1; }
echo "pixelquilter needs: $(needed "$command" | tr '\n' ' ')"
