#!/bin/sh
# Installs the Debian packages that building and testing lariat need, when any is missing.
set -e
PACKAGES="cmake g++ make libcurl4-openssl-dev libregina3-dev regina-rexx libgtest-dev python3 python3-pyftpdlib python3-aiosmtpd openssl groff-base clang libclang-rt-14-dev valgrind clang-format clang-tidy nginx-light"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
echo "Installing:$missing"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing >/dev/null
