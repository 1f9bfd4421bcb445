#!/usr/bin/env bash
# The Debian packages Quellar needs, in two lists, and their installation.
#   quellar_install_run_deps    what building and running Quellar needs (./run.sh)
#   quellar_install_test_deps   that, and what the tests, benchmarks and fuzzing need (./test.sh)
# Quiet when everything is present; works as root and through sudo.
#
# Installing never leaves a system service enabled or running that was not before: Debian
# starts and enables the services a package brings (openssh-server, prometheus, ...), while
# the tests start their own instances on loopback. A policy-rc.d keeps them from starting
# during the installation, and the units the installation newly enabled are disabled again.
set -euo pipefail

# Building and running: the compiler and build tools, the libraries Quellar links, curl for
# the uploads, the fonts the graphs are drawn with, and the time-zone rules.
QUELLAR_RUN_PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins fonts-dejavu-core
  libtelnet-dev libssh-dev libcurl4-openssl-dev curl libcpp-httplib-dev libzip-dev zlib1g-dev libpng-dev libssl-dev libsimpleini-dev
  tzdata
)

# Only for the tests, the benchmarks and the fuzzing. One package (or a few that go
# together) per line, with what needs it.
QUELLAR_TEST_PACKAGES=(
  libgtest-dev libgmock-dev                # the tests
  libbenchmark-dev                         # the benchmarks
  clang libclang-rt-14-dev                 # the fuzz targets (libFuzzer)
  python3 python3-aiosmtpd                 # the mail server of the alert tests
  python3-pyftpdlib python3-openssl        # the FTP and FTPS servers of the upload tests
  openssh-server openssh-client            # the SFTP server and the modem's SSH server
  openssl                                  # test certificates
  busybox-static                           # telnetd for the telnet tests
  prometheus                               # promtool and a Prometheus that scrapes /metrics
  prometheus-alertmanager                  # the fleet test's alerts to a webhook
  chromium                                 # the web pages in a real browser
  xvfb xauth                               # the window tests and scripts/screenshots.sh
  desktop-file-utils systemd               # checkers of the installed menu entry and user unit
  dpkg-dev lintian                         # the package test: dpkg-shlibdeps and the package's checks
)

# The packages among those given that are not installed.
quellar_missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

# Where Debian looks for enabled units and for the start policy (other places in tests only).
QUELLAR_UNIT_DIR=${QUELLAR_UNIT_DIR:-/etc/systemd/system}
QUELLAR_POLICY_RC=${QUELLAR_POLICY_RC:-/usr/sbin/policy-rc.d}

# Every link below the system unit folder: an enabled unit (its .wants/.requires links and
# its aliases).
quellar_unit_links() {
  [ -d "$QUELLAR_UNIT_DIR" ] && find "$QUELLAR_UNIT_DIR" -type l 2>/dev/null | sort || true
}

# The system units running now (none where systemd does not run).
quellar_running_units() {
  [ -d /run/systemd/system ] && systemctl list-units --type=service,socket --state=active --no-legend --plain 2>/dev/null |
    awk '{print $1}' | sort || true
}

# Runs the command given (an installation) so that it leaves no unit enabled or running that
# was not before.
quellar_with_services_held() {
  local sudo=$1
  shift
  local links_before running_before ours=""
  links_before=$(quellar_unit_links)
  running_before=$(quellar_running_units)
  if [ ! -e "$QUELLAR_POLICY_RC" ]; then
    # Asked before a package starts a service: 101 means "not now".
    printf '#!/bin/sh\nexit 101\n' | $sudo tee "$QUELLAR_POLICY_RC" >/dev/null
    $sudo chmod 755 "$QUELLAR_POLICY_RC"
    ours=yes
  fi
  local status=0
  "$@" || status=$?
  if [ -n "$ours" ]; then $sudo rm -f "$QUELLAR_POLICY_RC"; fi

  local link unit new_links
  new_links=$(comm -13 <(echo "$links_before") <(quellar_unit_links))
  for link in $new_links; do
    unit=$(basename "$(readlink "$link")")
    [ "$unit" = null ] && continue  # a masked unit is no enabled one
    echo "Disabling $unit, enabled by the installation"
    if [ "$QUELLAR_UNIT_DIR" = /etc/systemd/system ] && command -v deb-systemd-helper >/dev/null; then
      # Also records the choice, so that an upgrade of the package keeps it disabled.
      $sudo deb-systemd-helper disable "$unit" >/dev/null 2>&1 || true
    fi
    $sudo rm -f "$link"
  done
  for unit in $(comm -13 <(echo "$running_before") <(quellar_running_units)); do
    echo "Stopping $unit, started by the installation"
    $sudo systemctl stop "$unit" || true
  done
  return $status
}

# Installs those of the packages given that are missing.
quellar_install_packages() {
  local missing
  missing=$(quellar_missing_packages "$@")
  [ -z "$missing" ] && return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing: $(echo $missing | tr '\n' ' ')"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  # shellcheck disable=SC2086
  quellar_with_services_held "$sudo" $sudo env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends $missing >/dev/null
}

quellar_install_run_deps() { quellar_install_packages "${QUELLAR_RUN_PACKAGES[@]}"; }

quellar_install_test_deps() { quellar_install_packages "${QUELLAR_RUN_PACKAGES[@]}" "${QUELLAR_TEST_PACKAGES[@]}"; }
