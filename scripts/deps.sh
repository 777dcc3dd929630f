#!/bin/sh
# Installs the Debian packages lariat needs, when any is missing:
#   sh scripts/deps.sh        what building and testing need (the whole tool chain)
#   sh scripts/deps.sh demo   what building lariat and running the demo need
set -e
BUILD="cmake g++ make libcurl4-openssl-dev libregina3-dev regina-rexx python3 rapidjson-dev"
if [ "${1:-}" = demo ]; then
  PACKAGES=$BUILD
else
  PACKAGES="$BUILD libgtest-dev python3-pyftpdlib python3-aiosmtpd openssl groff-base clang libclang-rt-14-dev clang-format clang-tidy nginx-light pkgconf"
fi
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
