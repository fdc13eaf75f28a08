#!/bin/sh
# Starts the launcher from this folder. The launcher reads its artwork from its working folder,
# so it is started here, wherever the folder was unpacked and wherever this script is run from.
set -e
cd "$(dirname "$(readlink -f "$0")")"
exec ./velk-launcher "$@"
