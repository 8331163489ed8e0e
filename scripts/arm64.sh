#!/usr/bin/env bash
# The arm64 (64-bit Raspberry Pi OS) builds: see arm.sh.
exec bash "$(dirname "$0")/arm.sh" arm64
