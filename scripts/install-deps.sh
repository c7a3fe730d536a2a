#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Keymora need.
# Safe to run any number of times: it installs only what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins
  libssl-dev openssl libplist-dev libicu-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  python3 fonts-dejavu-core ccache poppler-utils
  fonts-noto-color-emoji  # a test prints colour emoji and checks them on the rendered page
  desktop-file-utils shared-mime-info appstream  # appstream: a test validates the metainfo
  xvfb xclip  # a test reads a copied password back from a real X11 clipboard
)
case "${1:-}" in
  --fuzz) packages+=(clang libclang-rt-14-dev) ;;
  # The side-by-side bench: the peer's command-line tool, and Xlib for watching the
  # start-up's first window on Xvfb.
  --bench) packages+=(keepassxc libx11-6) ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo_cmd=()
elif command -v sudo >/dev/null 2>&1; then
  sudo_cmd=(sudo)
else
  echo "These packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
