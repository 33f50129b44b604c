# Shared by scripts/run and scripts/test: installs what the build needs and
# builds. Meant to be sourced from the repository root.
set -euo pipefail

# Debian packages the build, the program and the tests need.
STANDORA_PACKAGES=(
  cmake make g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  qt6-base-dev libxcb1-dev
  libcli11-dev nlohmann-json3-dev prometheus-cpp-dev libcivetweb-dev
  libyaml-cpp-dev libcrypt-dev libssl-dev openssl curl libnss3-tools
  libpcap-dev tcpdump
  prometheus
  fonts-liberation2 fonts-liberation
  xvfb xauth xdotool openbox x11-utils iproute2 python3-scapy
  keepalived ucarp nftables radvd iputils-arping
  chromium chromium-driver python3-selenium
  dbus-daemon at-spi2-core python3-pyatspi
  desktop-file-utils appstream dpkg-dev lintian groff-base devscripts
)

standora_install_missing() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# standora_build PRESET: configures and builds with a preset of
# CMakePresets.json (default, sanitize, fuzz).
standora_build() {
  cmake --preset "$1"
  cmake --build --preset "$1" -j "$(nproc)"
}
