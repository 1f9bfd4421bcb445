#!/usr/bin/env bash
# scripts/deps.sh: the run list holds nothing only the tests need and no package that brings a
# system service; an installation that enables units leaves none enabled, and none starts
# while it runs. The installation is played by a command that does what a package's scripts
# do, in folders of the test's own (no package is installed).
set -euo pipefail
source "$1/scripts/deps.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }

# The two lists do not overlap; the run list ships no service (for packages installed here).
for p in "${QUELLAR_RUN_PACKAGES[@]}"; do
  for t in "${QUELLAR_TEST_PACKAGES[@]}"; do [ "$p" != "$t" ] || fail "$p is on both lists"; done
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    units=$(dpkg -L "$p" | grep -E '^/(usr/)?lib/systemd/system/[^/]+\.(service|socket)$' || true)
    [ -z "$units" ] || fail "$p is needed to build and run, yet brings system services: $units"
  fi
done
for p in openssh-server prometheus prometheus-alertmanager chromium python3-pyftpdlib; do
  printf '%s\n' "${QUELLAR_RUN_PACKAGES[@]}" | grep -qx "$p" && fail "$p is on the run list"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUELLAR_UNIT_DIR="$work/etc/systemd/system" QUELLAR_POLICY_RC="$work/policy-rc.d"
mkdir -p "$QUELLAR_UNIT_DIR/multi-user.target.wants" "$work/lib"
for u in ssh.service ssh.socket prometheus.service cron.service; do touch "$work/lib/$u"; done
ln -s "$work/lib/cron.service" "$QUELLAR_UNIT_DIR/multi-user.target.wants/cron.service"  # enabled before

# What openssh-server's and prometheus' scripts do: ask the policy, then enable their units.
install() {
  [ -x "$QUELLAR_POLICY_RC" ] || { echo "no policy" > "$work/started"; return 0; }
  "$QUELLAR_POLICY_RC" ssh start && echo "started" > "$work/started" || echo "policy said $?" > "$work/started"
  ln -s "$work/lib/ssh.service" "$QUELLAR_UNIT_DIR/multi-user.target.wants/ssh.service"
  ln -s "$work/lib/ssh.service" "$QUELLAR_UNIT_DIR/sshd.service"
  ln -s "$work/lib/prometheus.service" "$QUELLAR_UNIT_DIR/multi-user.target.wants/prometheus.service"
  ln -s /dev/null "$QUELLAR_UNIT_DIR/ssh.socket"  # a mask stays as the package made it
}
quellar_with_services_held "" install >/dev/null

[ "$(cat "$work/started")" = "policy said 101" ] || fail "a service could start during the installation: $(cat "$work/started")"
[ ! -e "$QUELLAR_POLICY_RC" ] || fail "the temporary policy-rc.d was left behind"
left=$(cd "$QUELLAR_UNIT_DIR" && find . -type l | sort | tr '\n' ' ')
[ "$left" = "./multi-user.target.wants/cron.service ./ssh.socket " ] || fail "units left enabled: $left"

# A policy that was there already is the administrator's: used as it is, and kept.
printf '#!/bin/sh\nexit 101\n' > "$QUELLAR_POLICY_RC"
chmod 755 "$QUELLAR_POLICY_RC"
rm "$QUELLAR_UNIT_DIR/ssh.socket"
quellar_with_services_held "" install >/dev/null
[ -x "$QUELLAR_POLICY_RC" ] || fail "the administrator's policy-rc.d was removed"
left=$(cd "$QUELLAR_UNIT_DIR" && find . -type l | sort | tr '\n' ' ')
[ "$left" = "./multi-user.target.wants/cron.service ./ssh.socket " ] || fail "units left enabled: $left"

# A failing installation fails the script, after the clean-up.
rm "$QUELLAR_UNIT_DIR/ssh.socket"
if quellar_with_services_held "" bash -c 'ln -s "$0/lib/ssh.service" "$1/sshd.service"; exit 3' "$work" "$QUELLAR_UNIT_DIR" >/dev/null; then
  fail "a failed installation was taken for a success"
fi
[ ! -e "$QUELLAR_UNIT_DIR/sshd.service" ] || fail "a failed installation left a unit enabled"
echo "deps.sh: lists and service hold-down as expected"
