#!/usr/bin/env bash
# Installs the Debian packages Quellar builds, runs and tests with.
# Quiet when everything is present; works as root and through sudo.
set -euo pipefail

QUELLAR_PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  libtelnet-dev libssh-dev libcurl4-openssl-dev curl libcpp-httplib-dev libzip-dev libpng-dev libssl-dev libsimpleini-dev
  clang libclang-rt-14-dev
  busybox-static xvfb xauth python3
  python3-aiosmtpd openssl desktop-file-utils systemd
  prometheus chromium
  tzdata  # the daylight-saving days of the errored-seconds history tests
  python3-pyftpdlib python3-openssl openssh-server openssh-client  # the upload tests' FTP, FTPS and SFTP servers
)

quellar_missing_packages() {
  local p
  for p in "${QUELLAR_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

quellar_install_deps() {
  local missing
  missing=$(quellar_missing_packages "$@")
  [ -z "$missing" ] && return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing: $(echo $missing | tr '\n' ' ')"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  # shellcheck disable=SC2086
  $sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
}
