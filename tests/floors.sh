#!/usr/bin/env bash
# The floors of the program, lowest first, and the rooms of the system
# floor, lowest first. A file may include from its own floor and those
# below it, never from one above, and inside the system floor from its own
# room and those below it: the libraries link the same way, and this says
# which include broke the rule and where.
set -euo pipefail
cd "$(dirname "$0")/.."
declare -A floor=([system]=0 [controls]=1 [shared]=2
    [browser]=3 [search]=3 [setup]=3 [dialogs]=3 [app]=4)
declare -A room=([threads]=0 [names]=1 [files]=2 [folders]=3 [shown]=4 [walk]=5 [programs]=6)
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
    done < <(grep -rHn --include='*.h' --include='*.cpp' '^#include "' "$folder" || true)
done
for here in $(find system -type f \( -name '*.h' -o -name '*.cpp' \)); do
    own=${here#system/}
    own=${own%%/*}
    if [[ -z ${room[$own]+set} ]]; then
        echo "$here: in no room of the system floor" >&2
        status=1
        continue
    fi
    while IFS=: read -r line include; do
        target=${include#*\"system/}
        target=${target%%/*}
        if [[ -z ${room[$target]+set} ]]; then
            echo "$here:$line: includes from system/$target/, no room of the floor" >&2
            status=1
        elif ((room[$target] > room[$own])); then
            echo "$here:$line: system/$own/ includes from system/$target/, a room above it" >&2
            status=1
        fi
    done < <(grep -n '^#include "system/' "$here" || true)
done
((status == 0)) && echo "floors: no include runs from a lower floor or room to a higher one"
exit "$status"
