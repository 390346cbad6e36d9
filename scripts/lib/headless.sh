# Helpers shared by the demo, the screenshots and the end-to-end test, which run the program
# under a virtual display against the router simulator. Sourced, not run. The caller has WORK
# (its private temporary folder) and the array PIDS (processes it ends on exit).

# wait_for SECONDS COMMAND...: until COMMAND succeeds, at most SECONDS.
wait_for() {
  local limit=$(($1 * 10))
  shift
  for _ in $(seq "$limit"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# start_xvfb SIZE LOG: a display the server picks itself, reachable only through its local
# socket; exports DISPLAY. Fails when the server has not started within 10 s.
start_xvfb() {
  exec 3>"$WORK/display"
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp >"$2" 2>&1 &
  PIDS+=($!)
  exec 3>&-
  wait_for 10 test -s "$WORK/display" || return 1
  export DISPLAY=":$(tr -d ' \n' <"$WORK/display")"
  unset WAYLAND_DISPLAY
}

# scramble_password PASSWORD: the older scrambled form of an ASCII password, which the
# program reads (and replaces by its encrypted form at its first save). A shell cannot write
# the encrypted form, so only throw-away passwords go this way.
scramble_password() {
  python3 - "$1" <<'PY'
import base64, sys
data = bytearray(sys.argv[1].encode("ascii"))
for i, b in enumerate(data):
    data[i] = ((b << 1) | (b >> 7)) & 0xFF if i % 2 == 0 else ((b >> 1) | (b << 7)) & 0xFF
print(base64.b64encode(bytes(data)).decode())
PY
}
