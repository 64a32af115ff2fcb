#!/usr/bin/env bash
# Installs what the real-host tests need on Debian 12: the two screen-saver
# daemons, a session bus for the one that needs it and the settings store it reads.
set -euo pipefail
bash "$(dirname "$0")/deps.sh" passwd \
  xscreensaver xscreensaver-gl mate-screensaver \
  dbus dbus-x11 libglib2.0-bin dconf-gsettings-backend dconf-service
