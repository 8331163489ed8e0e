#!/usr/bin/env bash
# The armhf (32-bit Raspberry Pi OS) builds: see arm.sh.
exec bash "$(dirname "$0")/arm.sh" armhf
