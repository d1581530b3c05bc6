#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a scratch folder and runs the suite from there as a
# new user would: the headless menu with a key script, the samples given to a new drive folder,
# a program started straight from a shell. Checks the desktop entry and the man page, and
# reports lintian's findings, failing only on those about the copyright file.
#
#   check_package.sh BUILD_FOLDER CASE_FOLDER
#
# CASE_FOLDER holds the first start's key script (keys.txt) and the dumps it must give
# (expected/*.txt, *.info): the menu, and the displayer listing the samples.
set -euo pipefail

build=$(cd "$1" && pwd)
case_folder=$(cd "$2" && pwd)
scratch=$(mktemp -d /tmp/pq-package-XXXXXX)
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# A start with nothing of the session's: no display, no terminal, a home of its own. A start
# that cannot find its way would wait for keys nobody types: the guard ends it.
fresh_user() {  # fresh_user HOME COMMAND...
  local home=$1
  shift
  mkdir -p "$home"
  env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 timeout 60 "$@" </dev/null
}

echo "== building the package"
cpack -G DEB -B "$scratch/package" --config "$build/CPackConfig.cmake" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack"; exit 1; }
deb=$(ls "$scratch"/package/pixelquilter_*.deb)
echo "$(basename "$deb")"
dpkg-deb -f "$deb" Package Version Depends

echo "== unpacking it with dpkg-deb -x"
root=$scratch/root
dpkg-deb -x "$deb" "$root"
usr=$root/usr
for file in bin/pixelquilter lib/pixelquilter/PQMENU.EXE; do
  [ -x "$usr/$file" ] || fail "the package has no executable $file"
done
[ -f "$usr/lib/pixelquilter/pixelquilter-pdf.so" ] || fail "the package has no PDF writer"
for size in 16 32 48 64 128 256; do
  icon=$usr/share/icons/hicolor/${size}x${size}/apps/pixelquilter.png
  file -b "$icon" | grep -q "PNG image data, $size x $size" || fail "no $size x $size icon: $icon"
done
samples=$(cd "$usr/share/pixelquilter/samples" && ls)
[ -n "$samples" ] || fail "the package has no sample posters"

echo "== the desktop entry"
desktop-file-validate "$usr/share/applications/pixelquilter.desktop" || fail "desktop-file-validate"
grep -q '^Exec=pixelquilter ' "$usr/share/applications/pixelquilter.desktop" ||
  fail "the desktop entry does not start pixelquilter from PATH"

echo "== the desktop entry's command opens the suite in a window"
# As a desktop's menu starts it: the Exec line's command found on PATH, on an X server of its
# own (Xvfb picks a free display and names it).
desktop_command=$(sed -n 's/^Exec=//p' "$usr/share/applications/pixelquilter.desktop")
# Servers started at the same moment elsewhere on the machine can take the display number this
# one chose, and then it ends: it is tried again.
for _ in 1 2 3 4 5; do
  : >"$scratch/display"
  Xvfb -displayfd 4 -screen 0 1280x1024x24 -nolisten tcp 4>"$scratch/display" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$scratch/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$scratch/display" ] && break
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
done
if [ -s "$scratch/display" ]; then
  display=:$(cat "$scratch/display")
  mkdir -p "$scratch/desktop-home"
  # shellcheck disable=SC2086 # the Exec line is a command and its words
  env -i HOME="$scratch/desktop-home" PATH="$usr/bin:/usr/bin:/bin" DISPLAY="$display" \
    SDL_AUDIODRIVER=dummy $desktop_command </dev/null >/dev/null 2>"$scratch/desktop.err" &
  suite=$!
  DISPLAY=$display timeout 20 xdotool search --sync --name '^Pixelquilter' >/dev/null ||
    fail "the desktop entry's command opened no Pixelquilter window: $(cat "$scratch/desktop.err")"
  kill "$suite" 2>/dev/null || true
  wait "$suite" 2>/dev/null || true
else
  fail "Xvfb did not start"
fi
kill "$xvfb" 2>/dev/null || true
wait "$xvfb" 2>/dev/null || true

echo "== the README's pictures and links"
readme=$usr/share/doc/pixelquilter/README.md
[ -f "$readme" ] || fail "the package has no README"
# Every relative target of a Markdown link or picture, as the installed README names it.
for target in $(grep -oE '\]\([^)#]+' "$readme" | sed 's/^](//' | grep -vE '^[a-z]+:' | sort -u); do
  [ -e "$(dirname "$readme")/$target" ] || fail "the installed README links to $target, which the package lacks"
done

echo "== the man pages"
for page in "$usr"/share/man/man1/*.1.gz; do
  man_warnings=$(LC_ALL=C MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
  [ -z "$man_warnings" ] || fail "the man page $(basename "$page"): $man_warnings"
done
for command in "$usr"/bin/*; do
  [ -e "$usr/share/man/man1/$(basename "$command").1.gz" ] || fail "$(basename "$command") has no man page"
done
# Every option the launcher explains in --help is explained in the man page too.
man_text=$(LC_ALL=C MANWIDTH=200 man -l "$usr/share/man/man1/pixelquilter.1.gz" 2>/dev/null)
for option in $("$usr/bin/pixelquilter" --help | grep -oE '^  --[a-z-]+' | sort -u); do
  grep -q -- "$option" <<<"$man_text" || fail "the man page does not explain $option"
done

echo "== the menu from the unpacked tree, on a new user's first start"
home=$scratch/home
dumps=$scratch/dumps
status=0
fresh_user "$home" "$usr/bin/pixelquilter" --monitor headless --keys "$case_folder/keys.txt" \
  --dump "$dumps" 2>"$scratch/launcher.err" || status=$?
[ "$status" -eq 0 ] || fail "the launcher ended with $status: $(cat "$scratch/launcher.err")"
for expected in "$case_folder"/expected/*; do
  cmp -s "$expected" "$dumps/$(basename "$expected")" ||
    fail "the dump $(basename "$expected") differs from $expected"
done
drive=$home/.local/share/pixelquilter/drive
link=$(readlink "$drive/PQMENU.EXE" || true)
[ "$link" = "$usr/lib/pixelquilter/PQMENU.EXE" ] ||
  fail "the drive's PQMENU.EXE links to \"$link\", not to the unpacked program"
for sample in $samples; do
  cmp -s "$usr/share/pixelquilter/samples/$sample" "$drive/$sample" ||
    fail "the new drive folder was not given the sample $sample"
done

echo "== a sample printed into a PDF from the unpacked tree"
sample=$(head -1 <<<"$samples")
printf '2%s<Enter>4' "$sample" >"$scratch/print-keys.txt"
mkdir -p "$scratch/printouts"
status=0
fresh_user "$home" "$usr/bin/pixelquilter" --monitor headless --keys "$scratch/print-keys.txt" \
  --dump "$scratch/print-dumps" --printer "pdf:$scratch/printouts" 2>"$scratch/print.err" || status=$?
[ "$status" -eq 0 ] || fail "the print into a PDF ended with $status: $(cat "$scratch/print.err")"
pdf=$scratch/printouts/${sample%.*}.pdf
[ "$(head -c 5 "$pdf" 2>/dev/null)" = "%PDF-" ] ||
  fail "printing $sample made no PDF $pdf: $(cat "$scratch/print.err")"

echo "== a user's own poster is left as it is"
echo "mine" >"$drive/CAT.PIC"
rm -f "$drive/QUILT.PIC"
fresh_user "$home" "$usr/bin/pixelquilter" --monitor headless --keys /dev/null --dump "$dumps" \
  2>/dev/null || true
[ "$(cat "$drive/CAT.PIC")" = "mine" ] || fail "a later start replaced the user's CAT.PIC"
[ ! -e "$drive/QUILT.PIC" ] || fail "a deleted sample came back"

# A person at a terminal: tmux, on a socket of its own, runs the command as a fresh user in
# FOLDER; once TEXT is on the screen the menu is ended with 4, and a key is typed until the
# launcher is gone (its last screen stays until a key comes). Gives the command's status.
in_terminal() {  # in_terminal NAME HOME FOLDER TEXT COMMAND...
  local name=$1 home=$2 folder=$3 text=$4
  shift 4
  local session=$scratch/tmux-$name
  mkdir -p "$session" "$home"
  {
    echo "cd '$folder'"
    printf "env -i HOME='%s' PATH='%s' LANG=C.UTF-8 TERM=\"\$TERM\"" "$home" "$usr/bin:/usr/bin:/bin"
    printf " '%s'" "$@"
    echo
    echo "echo \$? > '$session/status'"
  } >"$session/run.sh"
  local tmux=(tmux -S "$session/socket" -f /dev/null)
  "${tmux[@]}" new-session -d -x 120 -y 40 "sh '$session/run.sh'"
  local shown=no
  for _ in $(seq 600); do
    if "${tmux[@]}" capture-pane -p 2>/dev/null | grep -qF "$text"; then shown=yes; break; fi
    sleep 0.1
  done
  "${tmux[@]}" capture-pane -p >"$session/screen.txt" 2>/dev/null || true
  if [ "$shown" = yes ]; then
    "${tmux[@]}" send-keys 4
    for _ in $(seq 60); do
      [ -e "$session/status" ] && break
      sleep 0.5
      "${tmux[@]}" send-keys Enter 2>/dev/null || true
    done
  fi
  "${tmux[@]}" kill-server 2>/dev/null || true
  if [ "$shown" != yes ]; then
    echo "the screen in the terminal:" >&2
    cat "$session/screen.txt" >&2
    echo "none"
    return
  fi
  cat "$session/status" 2>/dev/null || echo "none"
}

echo "== pixelquilter from PATH in a terminal"
status=$(in_terminal path "$scratch/path-home" / "Pick the program to run" pixelquilter)
[ "$status" = 0 ] || fail "pixelquilter from PATH in a terminal: status $status"
[ -L "$scratch/path-home/.local/share/pixelquilter/drive/PQMENU.EXE" ] ||
  fail "pixelquilter from PATH did not prepare its drive folder"

echo "== a program started straight from a shell finds the launcher of its tree"
status=$(in_terminal shell "$scratch/shell-home" / "Pick the program to run" \
  "$usr/lib/pixelquilter/PQMENU.EXE")
[ "$status" = 0 ] || fail "PQMENU.EXE from a shell: status $status"
[ -L "$scratch/shell-home/.local/share/pixelquilter/drive/PQMENU.EXE" ] ||
  fail "PQMENU.EXE from a shell did not start over through the unpacked launcher"

echo "== lintian (reported; only its copyright findings fail the check)"
if command -v lintian >/dev/null; then
  findings=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v '^running with root privileges' || true)
  echo "${findings:-lintian: no findings}"
  # The copyright file names the suite's licence and the fonts its glyphs come from; a finding
  # about it means the package tells its users something wrong about what they may do.
  if grep -Eq '^[EW]: [^ ]+: [^ ]*(copyright|license|licence)' <<<"$findings"; then
    fail "lintian finds fault with the copyright file"
  fi
else
  echo "lintian is not installed"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) of the package failed" >&2
  exit 1
fi
echo "the package installs and runs from its unpacked tree"
