#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks: apt packages only when missing, npm packages from the lock.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config git ca-certificates
  libwebkit2gtk-4.1-dev libgtk-3-dev libx11-dev libsecret-1-dev libcurl4-openssl-dev libssl-dev
  nlohmann-json3-dev libasio-dev libbrotli-dev libsodium-dev libidn2-dev libgtest-dev
  openssl
  xvfb xauth openbox dbus dbus-x11 gnome-keyring libsecret-tools webkit2gtk-driver chromium minisign imagemagick x11-utils xdotool
  xcompmgr hsetroot clang-format weston
  desktop-file-utils
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js may come from elsewhere than Debian; only a machine without it gets Debian's.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# stops here when the Node.js on PATH is too old for the interface's build
scripts/node_version.sh

if [ ! -d web/node_modules ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  (cd web && npm ci --no-audit --no-fund)
fi
