#!/usr/bin/env bash
# Fails when one of the given programs loads a graphical library: Qt Gui or Widgets, libjpeg, xcb, Xlib.
set -euo pipefail
status=0
for program in "$@"; do
    found=$(ldd "$program" | grep -E 'libQt6(Gui|Widgets)|libjpeg|libxcb|libX11' || true)
    if [ -n "$found" ]; then
        echo "$(basename "$program") loads graphical libraries:"
        echo "$found"
        status=1
    else
        echo "$(basename "$program"): no graphical library"
    fi
done
exit $status
