#!/usr/bin/env bash
# Runs a Windows program under Wine in the build's own prefix, with no display, no prompts and
# a user name outside ASCII, so that the profile folder and the known folders under it are too.
#   wine_run.sh --prepare          creates the prefix (once; later calls only check it)
#   wine_run.sh PROGRAM.exe ARGS   runs the program and answers its exit status
#   wine_run.sh --from FOLDER PROGRAM.exe ARGS
#                                  the same from a copy in FOLDER under the prefix's drive C:
set -euo pipefail
: "${PENNARO_WINEPREFIX:?the prefix folder}"
export WINEPREFIX="$PENNARO_WINEPREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export USER="Zoé Ngọc" LOGNAME="Zoé Ngọc"
unset DISPLAY WAYLAND_DISPLAY

if [ "${1:-}" = --prepare ]; then
  if [ ! -f "$WINEPREFIX/.prepared" ]; then
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    wine wineboot --init >/dev/null 2>&1 || true
    wineserver --wait
    [ -d "$WINEPREFIX/drive_c/users/$USER" ] || { echo "no profile folder in $WINEPREFIX" >&2; exit 1; }
    touch "$WINEPREFIX/.prepared"
  fi
  exit 0
fi
if [ "${1:-}" = --from ]; then
  folder="$WINEPREFIX/drive_c/$2"
  mkdir -p "$folder"
  cp "$3" "$folder/"
  program="$folder/$(basename "$3")"
  shift 3
  exec wine "$program" "$@"
fi
exec wine "$@"
