#!/usr/bin/env bash
# cairo and its font libraries are loaded only when a PDF is made: a headless run of the menu
# with no printer loads none of them; one that is to print into PDFs loads the suite's PDF
# writer from the folder of its programs, and cairo with it. The loader tells (LD_DEBUG) which
# libraries each run maps.
#
#   check_pdf_writer_loading.sh PIXELQUILTER
set -euo pipefail
launcher=${1:?usage: check_pdf_writer_loading.sh PIXELQUILTER}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '4' >"$work/keys.txt"
mkdir "$work/printouts" "$work/drive"
loaded() {  # the libraries a run of the launcher with PRINTER maps
  LD_DEBUG=files LD_DEBUG_OUTPUT="$work/loader" \
    "$launcher" --monitor headless --keys "$work/keys.txt" --dump "$work/dumps" \
    --dir "$work/drive" --printer "$1" 2>"$work/stderr" >/dev/null ||
    { cat "$work/stderr" >&2; echo "the run with --printer $1 failed" >&2; return 1; }
  cat "$work"/loader.* | sed -n 's/.*file=\([^ ]*\).*/\1/p' | sort -u
  rm -f "$work"/loader.*
}
plain_run=$(loaded none)
pdf_run=$(loaded "pdf:$work/printouts")
# The checks would pass on a run that the loader told nothing of.
grep -q 'libc\.so' <<<"$plain_run" || { echo "the loader told nothing of the run" >&2; exit 1; }
findings=0
if grep -E 'cairo|fontconfig|freetype|pixelquilter-pdf' <<<"$plain_run"; then
  echo "a run that makes no PDF loaded the libraries above" >&2
  findings=1
fi
writer=$(dirname "$(readlink -f "$launcher")")/pixelquilter-pdf.so
for library in "$writer" libcairo.so; do
  grep -qF "$library" <<<"$pdf_run" || { echo "a run that makes PDFs did not load $library" >&2; findings=1; }
done
exit $findings
