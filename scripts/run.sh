#!/usr/bin/env bash
# Installs what the program needs, builds it and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Whether the X server that $DISPLAY names takes a connection, opened as Qt
# opens it, through the xcb library that Qt's X11 support loads.
x_display_answers() {
  timeout 10 python3 -c '
import ctypes, sys
xcb = ctypes.CDLL("libxcb.so.1")
xcb.xcb_connect.restype = ctypes.c_void_p
xcb.xcb_connection_has_error.argtypes = xcb.xcb_disconnect.argtypes = [ctypes.c_void_p]
connection = xcb.xcb_connect(None, None)
failed = xcb.xcb_connection_has_error(connection)
xcb.xcb_disconnect(connection)
sys.exit(1 if failed else 0)' 2>/dev/null
}

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  echo "TW_korvale needs a desktop (X11 or Wayland); without one, run it under Xvfb: xvfb-run -a bash scripts/run.sh" >&2
  exit 1
fi
if [ -z "${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ] && ! x_display_answers; then
  echo "TW_korvale needs a desktop, and no X server answers on DISPLAY=$DISPLAY; run it under Xvfb: xvfb-run -a bash scripts/run.sh" >&2
  exit 1
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVALE_TESTS=OFF
cmake --build build -j"$(nproc)"
exec build/app/shell/TW_korvale
