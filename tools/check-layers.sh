#!/usr/bin/env bash
# Fails when a lower folder includes a higher one, or when the two front ends include each other.
# Arrows point down only: app, cli -> batch -> engine -> platform; app -> skin -> platform.
# Usage: check-layers.sh [SOURCE_ROOT]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# folder: the folders it may not include
rules=(
  "engine:batch app cli skin"
  "platform:batch app cli skin"
  "batch:app cli skin"
  "app:cli"
  "cli:app skin"
)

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
