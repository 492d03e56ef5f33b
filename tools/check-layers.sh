#!/usr/bin/env bash
# Fails when a lower folder includes a higher one, when the two front ends include each other,
# or when one of engine's subfolders includes a sibling (they share through engine's own headers).
# Arrows point down only: app, cli -> batch -> engine -> platform/files;
# app -> skin -> platform/window; platform/desktop implements platform/window.
# Usage: check-layers.sh [SOURCE_ROOT]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# folder: the folders it may not include (a prefix: "engine/jpeg" covers engine/jpeg/smaller)
rules=(
  "platform:engine batch app cli skin resources"
  "platform/files:platform/window platform/desktop"
  "platform/window:platform/desktop"
  "engine:batch app cli skin resources platform/window platform/desktop"
  "skin:engine batch app cli resources platform/desktop"
  "batch:app cli skin resources platform/window platform/desktop"
  "cli:app skin resources platform/window platform/desktop"
  "app:cli"
)
for sub in engine/*/; do
  sub=${sub%/}
  # "|| echo", not "&& echo": the loop's last status is the substitution's, and under set -e a
  # false one ended the script without a word when the last folder was the one at hand.
  siblings=$(for other in engine/*/; do other=${other%/}; [[ $other == "$sub" ]] || echo -n "$other "; done)
  rules+=("$sub:$siblings")
done

status=0
for rule in "${rules[@]}"; do
  folder=${rule%%:*}
  [[ -d $folder ]] || continue
  for higher in ${rule#*:}; do
    if found=$(grep -rn --include='*.h' --include='*.cpp' "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$higher/" "$folder"); then
      echo "$folder/ must not include $higher/:"
      echo "$found"
      status=1
    fi
  done
done
exit $status
