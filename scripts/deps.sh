#!/usr/bin/env bash
# Installs the Debian packages Quellar builds, runs and tests with.
# Quiet when everything is present; works as root and through sudo.
set -euo pipefail

QUELLAR_PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  libtelnet-dev libssh-dev libcurl4-openssl-dev curl libcpp-httplib-dev libzip-dev libssl-dev libsimpleini-dev
  clang libclang-rt-14-dev
  busybox-static xvfb xauth python3
  python3-aiosmtpd openssl desktop-file-utils systemd
  prometheus prometheus-alertmanager chromium
  tzdata  # the daylight-saving days of the errored-seconds history tests
  python3-pyftpdlib python3-openssl openssh-server openssh-client  # the upload tests' FTP, FTPS and SFTP servers
)

# Needed by the tests only (./test.sh installs them; ./run.sh does not).
QUELLAR_TEST_PACKAGES=(
  dpkg-dev lintian  # the package test: dpkg-shlibdeps and the package's checks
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
  quellar_keep_test_services_off
}

# Debian enables (and, where systemd runs, starts) a system service for the servers the tests
# start themselves on loopback; none of them is to stay enabled or running.
quellar_keep_test_services_off() {
  command -v systemctl >/dev/null || return 0
  local sudo="" unit
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  for unit in prometheus prometheus-alertmanager; do
    if systemctl is-enabled --quiet "$unit" 2>/dev/null; then $sudo systemctl disable --quiet "$unit" 2>/dev/null || true; fi
    if systemctl is-active --quiet "$unit" 2>/dev/null; then $sudo systemctl stop "$unit" 2>/dev/null || true; fi
  done
  return 0
}
