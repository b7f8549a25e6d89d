# shellcheck shell=bash
# What every run that reads the window through the accessibility bus does first, sourced with the
# script's arguments once its own tools are checked: it is skipped (status 77) without the bus or
# its Python client, and runs again in a D-Bus session of its own, so that the desktop's own
# session bus, if any, hears nothing of it, nor it of that bus.
bus_launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$bus_launcher" ] || { echo "SKIP: no $bus_launcher (at-spi2-core)"; exit 77; }
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: no python3-pyatspi"; exit 77; }
if [ -z "${QUAVERMILL_E2E_OWN_BUS:-}" ]; then
  QUAVERMILL_E2E_OWN_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
