#!/usr/bin/env bash
# The include graph of docs/architecture.md as a check: every #include "FOLDER/file.h" of a
# source file must name its own folder or one the table below allows for it, so that a lower
# layer never comes to know a higher one (the machine its monitors, the console its launcher).
# A folder missing from the table is itself a finding: a new folder takes its place in the
# picture before it takes code.
#
#   check_includes.sh SOURCE_ROOT
set -euo pipefail
root=${1:?usage: check_includes.sh SOURCE_ROOT}
cd "$root"

declare -A allowed=(
  [machine]=""
  [host]="machine"
  [console]="host machine"
  [menu]="console"
  [editor]="console"
  [display]="console"
  [convert]="console host machine"
  [monitor]="machine"
  [monitor/headless]="monitor machine"
  [monitor/session]="monitor/headless monitor machine"
  [monitor/window]="monitor/session monitor/headless monitor machine"
  [monitor/terminal]="monitor/session monitor/headless monitor machine"
  [monitor/web]="monitor/window monitor/session monitor/headless monitor machine"
  [launcher]="monitor/web monitor/window monitor/terminal monitor/session monitor/headless monitor host machine"
  [tools]="convert monitor machine"
)

findings=0
while IFS= read -r file; do
  folder=$(dirname "$file")
  if [[ ! -v allowed[$folder] ]]; then
    echo "$file: the folder $folder has no place in the include graph"
    findings=$((findings + 1))
    continue
  fi
  while IFS= read -r included; do
    target=$(dirname "$included")
    [ "$target" = "$folder" ] && continue
    case " ${allowed[$folder]} " in
      *" $target "*) ;;
      *)
        echo "$file: includes $included, but $folder/ may include only: ${allowed[$folder]:-nothing}"
        findings=$((findings + 1))
        ;;
    esac
  done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+\/[^"]+)".*/\1/p' "$file")
done < <(find machine host console menu editor display convert monitor launcher tools \
              -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort)

if [ "$findings" -ne 0 ]; then
  echo "$findings include(s) against the graph of docs/architecture.md" >&2
  exit 1
fi
echo "every include points down the graph"
