# Sourced by install-deps.sh: apt_get runs apt-get, and while another package operation (an
# unattended upgrade, a second install) holds apt's or dpkg's lock it waits and tries again
# instead of failing at once. Other failures end at once with apt-get's status.
# APT_WAIT_SECONDS (default 900) bounds the wait, APT_WAIT_STEP (default 10) is the pause.

apt_get() {
  local limit=${APT_WAIT_SECONDS:-900} step=${APT_WAIT_STEP:-10} waited=0 status log
  log=$(mktemp)
  while true; do
    status=0
    apt-get -o DPkg::Lock::Timeout="$step" "$@" 2>"$log" || status=$?
    cat "$log" >&2
    if [ "$status" -eq 0 ]; then
      rm -f "$log"
      return 0
    fi
    if ! grep -qiE 'could not get lock|unable to acquire|unable to lock' "$log" || [ "$waited" -ge "$limit" ]; then
      rm -f "$log"
      return "$status"
    fi
    echo "Another package operation holds the lock; waiting (${waited}s so far)..." >&2
    sleep "$step"
    waited=$((waited + (step > 0 ? step : 1)))
  done
}
