#!/usr/bin/env bash
# Installs the Debian packages the suite needs to build, test and run: only those that are
# missing, so that a second run does nothing. Run as root (or with sudo available).
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  libicu-dev libzip-dev zip unzip libsimpleini-dev libcli11-dev libxlsxwriter-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth shared-mime-info xdg-utils python3
)

# verbarium-mpi (batch scripts across the machines of a cluster) and its multi-process tests.
packages+=(libopenmpi-dev openmpi-bin)

# make package and its checks: dependencies of the package (dpkg-shlibdeps), lintian, the
# validators of desktop entries and AppStream metainfo, and the shells whose completions we ship.
packages+=(dpkg-dev lintian desktop-file-utils appstream zsh fish)

# Benchmarks compare the engine with tools a corpus linguist would otherwise use.
if [ "${1:-}" = "--bench" ]; then
  packages+=(ripgrep python3-nltk valgrind bc time)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
