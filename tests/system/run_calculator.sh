# Shared by the installation checks (sourced): starts an installed calculator offscreen with a
# home and XDG folders of its own, types 2+3= and expects the display to read 5.
#   run_installed_calculator PROGRAM HOME-DIR
run_installed_calculator() {
  local program="$1" home="$2" output status=0
  mkdir -p "$home" && mkdir -p -m 700 "$home/run"
  output="$(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen TABULON_TYPE_KEYS='2+3=' \
    timeout 120 "$program" 2>"$home/tabulon.err")" || status=$?
  if ((status != 0)); then
    cat "$home/tabulon.err" >&2
    if ((status == 124)); then
      echo "$program did not end within 120 seconds (a message box waiting for an answer?)" >&2
    else
      echo "$program ended with status $status" >&2
    fi
    return 1
  fi
  [[ "$output" == "display: 5" ]] || {
    echo "$program: display after 2+3= is '$output', not 5" >&2
    return 1
  }
}
