#!/usr/bin/env bash
# Runs one test program on an X server of its own. GL tests read back what the
# X server shows; on a display shared with other test processes, a window of
# theirs may cover ours and the read-back would show the wrong window.
set -u
if ! command -v Xvfb >/dev/null 2>&1; then
    echo "own-display: Xvfb is not installed (package xvfb)" >&2
    exit 1
fi
dir=$(mktemp -d)
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$dir"' EXIT
# The server picks a free display number itself and writes it to fd 3, so
# test processes started side by side never race for one.
Xvfb -displayfd 3 -screen 0 1920x1080x24 +extension GLX -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
server=$!
for _ in $(seq 200); do
    [ -s "$dir/display" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
done
display=$(head -n 1 "$dir/display" 2>/dev/null)
if [ -z "$display" ]; then
    echo "own-display: Xvfb did not start:" >&2
    cat "$dir/log" >&2
    exit 1
fi
# The sanitizer runtime and GL driver preloads are for the test program, not
# for this shell or the server.
DISPLAY=":$display" LD_PRELOAD="${KORVANE_TEST_PRELOAD:-}" "$@"
