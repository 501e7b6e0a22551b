#!/bin/sh
# The rooms' arrows point one way: no room includes a room above it, and no command includes
# another command's room. SOURCE_DIR is the project's root.
set -u
cd "$1" || exit 2
status=0
# refuse ROOM PATTERN WHY: no file of ROOM includes a header whose path matches PATTERN.
refuse() {
    found=$(grep -HnE "^#include \"($2)/" "$1"/*.h "$1"/*.cpp 2>/dev/null)
    if [ -n "$found" ]; then
        echo "$1/ includes what it must not ($3):"
        echo "$found"
        status=1
    fi
}
refuse text 'reader|values|scene|check|diff|repair|dump|batch|viewer|platform/gui' "text knows no chunk"
refuse batch 'reader|values|scene|check|diff|repair|dump|viewer|platform/gui' "what the commands share over many files knows no command"
refuse reader 'values|scene|check|diff|repair|dump|viewer|platform/gui' "the walk knows no command"
refuse values 'scene|check|diff|repair|dump|viewer|platform/gui' "the decoder knows no command"
refuse dump 'check|diff|repair' "no command includes another's room"
refuse check 'dump|diff|repair' "no command includes another's room"
refuse diff 'dump|check|repair' "no command includes another's room"
refuse repair 'dump|diff' "no command includes another's room"
exit $status
