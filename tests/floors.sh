#!/usr/bin/env bash
# The floors of the program, lowest first. A file may include from its own
# floor and those below it, never from one above: the libraries link the
# same way, and this says which include broke the rule and where.
set -euo pipefail
cd "$(dirname "$0")/.."
declare -A floor=([system]=0 [controls]=1 [shared]=2
    [browser]=3 [search]=3 [setup]=3 [dialogs]=3 [app]=4)
status=0
for folder in "${!floor[@]}"; do
    while IFS=: read -r file line include; do
        target=${include#*\"}
        target=${target%%/*}
        [[ -n ${floor[$target]+set} ]] || continue
        if ((floor[$target] > floor[$folder])); then
            echo "$file:$line: $folder/ includes from $target/, a floor above it" >&2
            status=1
        fi
    done < <(grep -Hn '^#include "' "$folder"/*.h "$folder"/*.cpp 2>/dev/null || true)
done
((status == 0)) && echo "floors: no include runs from a lower floor to a higher one"
exit "$status"
