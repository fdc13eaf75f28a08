#!/bin/sh
# Starts the installed launcher, from /usr/games. The launcher reads its artwork from its working
# folder, so it is started in its own folder, which is found relative to this script: the
# package can then be unpacked below any root.
set -e
here=$(dirname "$(readlink -f "$0")")
cd "$here/../lib/velk-launcher"
exec ./velk-launcher "$@"
