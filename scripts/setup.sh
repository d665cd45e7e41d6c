#!/bin/sh
# Installs what the build and the tests need and this machine lacks (Debian).
# Quick when everything is there already.
set -e
PACKAGES="cmake ninja-build g++ binutils make python3 libgtest-dev clang clang-format libclang-rt-dev dosbox libunicorn-dev qemu-system-x86 mtools dosfstools"
missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing >/dev/null
