#!/usr/bin/env bash
# Starts the demo web service on 127.0.0.1 and prepares a demo launcher root whose settings point
# at it (environment "development"), with a demo game installation beside it (ROOT/../Orvane_Aion:
# the stand-in game client under both launch modes' names, a stand-in local-server script, and a
# game file whose hosts are 127.0.0.1), so the launcher can be tried without the real service or game.
# The service also holds the login-server and game-server ports open for the port checks.
#
# usage: tools/demo-service/start-demo.sh [--root DIR] [--port N] [--two-factor CODE]
#                                         [--login-port N] [--game-port N] [--foreground]
#
#   --root DIR         demo launcher root (default: build/demo-root in the repository)
#   --port N           port on 127.0.0.1 (default: any free port; 8787 with --foreground)
#   --two-factor CODE  the demo accounts then also ask for this second-factor code
#   --login-port N     login-server port of the demo game (default 2106)
#   --game-port N      game-server port of the demo game (default 7777)
#   --foreground       run the service in this shell instead of in the background
#
# In the background form the script prints the demo root on its last line and leaves the
# service running (a login-server or game-server port that another program holds ends it instead,
# naming that program where the system tells); the service's pid is in ROOT/demo-service.pid and
# its output in ROOT/demo-service.log.
# Start the launcher with the demo root as its current folder, e.g.
#   root=$(tools/demo-service/start-demo.sh | tail -n1); (cd "$root" && /path/to/orvane-launcher)
# and stop the service with: kill "$(cat "$root/demo-service.pid")"
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
root="$repo/build/demo-root"
port=""
two_factor=""
login_port=2106
game_port=7777
foreground=0

while (($#)); do
  case "$1" in
    --root) root="$2"; shift 2 ;;
    --port) port="$2"; shift 2 ;;
    --two-factor) two_factor="$2"; shift 2 ;;
    --login-port) login_port="$2"; shift 2 ;;
    --game-port) game_port="$2"; shift 2 ;;
    --foreground) foreground=1; shift ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
[[ -n "$port" ]] || { ((foreground)) && port=8787 || port=0; }
for p in "$login_port" "$game_port"; do
  [[ "$p" =~ ^[0-9]+$ ]] || { echo "not a port: $p" >&2; exit 2; }
done
if ((foreground)) && [[ "$port" == 0 ]]; then
  echo "--foreground needs a fixed --port" >&2
  exit 2
fi

service="${ORVANE_DEMO_SERVICE:-$repo/build/tools/demo-service/orvane-demo-service}"
client="${ORVANE_DEMO_CLIENT:-$repo/build/tools/demo-client/orvane-demo-client}"
for target in "$service" "$client"; do
  if [[ ! -x "$target" ]]; then
    [[ -f "$repo/build/CMakeCache.txt" ]] || cmake -S "$repo" -B "$repo/build" -DORVANE_BUILD_WINDOW=OFF >&2
    cmake --build "$repo/build" --target "$(basename "$target")" -j3 >&2
  fi
done

mkdir -p "$root/src-desktop" "$root/config/games"
root="$(cd "$root" && pwd)"

# The demo game installation, laid out as the game file expects it.
game="$(dirname "$root")/Orvane_Aion"
mkdir -p "$game/Client/bin32" "$game/Server"
install_copy() { cp "$1" "$2.tmp" && chmod "$3" "$2.tmp" && mv "$2.tmp" "$2"; }
install_copy "$client" "$game/Client/OrvaneLocalLauncher.exe" 755
install_copy "$client" "$game/Client/bin32/AION.bin" 755
install_copy "$here/Start_Local_DockerDB.bat" "$game/Start_Local_DockerDB.bat" 755
sed -e "s/@LOGIN_PORT@/$login_port/g" -e "s/@GAME_PORT@/$game_port/g" "$here/demo-aion35.json" \
  > "$root/config/games/.aion35.json.tmp"
mv "$root/config/games/.aion35.json.tmp" "$root/config/games/aion35.json"

# The accounts live in the demo root so a second factor can be switched on per demo.
account="$root/demo-account.json"
sed -e "s/\"twoFactorCode\": \"[^\"]*\"/\"twoFactorCode\": \"${two_factor//[^0-9A-Za-z]/}\"/" \
  "$here/demo-account.json" > "$account.tmp"
mv "$account.tmp" "$account"
held=(--hold-port "$login_port" --hold-port "$game_port")

# Says what holds each of the given ports that is taken, where the system tells (ss names the
# programs of other users to root only), and how to pick others.
explain_taken_ports() {
  local taken=1 p lines holders holder pid cmd
  command -v ss >/dev/null || return 0
  for p in "$@"; do
    lines="$(ss -Hltnp "sport = :$p" 2>/dev/null)" || continue
    [[ -n "$lines" ]] || continue
    taken=0
    # users:(("name",pid=N,fd=M),...)
    holders="$(grep -o '"[^"]*",pid=[0-9]*' <<<"$lines" | sort -u)" || true
    if [[ -z "$holders" ]]; then
      echo "port $p on 127.0.0.1 is taken by a program that the system does not name to this user"
      continue
    fi
    while IFS= read -r holder; do
      pid="${holder##*pid=}"
      # The process may have gone since ss saw it; its name from ss then stands.
      cmd="$(tr '\0' ' ' 2>/dev/null < "/proc/$pid/cmdline")" || cmd=""
      cmd="${cmd% }"
      [[ -n "$cmd" ]] || { cmd="${holder%\",pid=*}"; cmd="${cmd#\"}"; }
      echo "port $p on 127.0.0.1 is taken by pid $pid: $cmd"
    done <<<"$holders"
  done
  ((taken == 0)) || return 0
  echo "start the demo on other ports with --login-port N --game-port N (scripts/run-demo.sh and" \
    "tools/demo-service/start-demo.sh take both; the demo's game file follows them)"
}

json_text() { local s="${1//\\/\\\\}"; printf '%s' "${s//\"/\\\"}"; }

write_settings() {
  local base="http://127.0.0.1:$1" r
  r="$(json_text "$root")"
  local tmp="$root/config/.launcher.config.json.tmp"
  printf '{\n  "projectRoot": "%s",\n  "activeGameId": "aion35",\n  "theme": "neon-dark",\n  "logsDir": "%s/logs",\n  "apiBaseUrl": "%s",\n  "productionApiBaseUrl": "https://orvane.example",\n  "environment": "development",\n  "mode": "player"\n}' \
    "$r" "$r" "$base" > "$tmp"
  mv "$tmp" "$root/config/launcher.config.json"
}

if ((foreground)); then
  write_settings "$port"
  echo "demo launcher root: $root" >&2
  exec "$service" --host 127.0.0.1 --port "$port" --account "$account" "${held[@]}"
fi

# A demo service that an earlier run left for this root is replaced; a stale pid of another program is not touched.
if [[ -f "$root/demo-service.pid" ]]; then
  old_pid="$(cat "$root/demo-service.pid")"
  # The process may have gone: its cmdline is then not there, which says it is not ours.
  if [[ "$old_pid" =~ ^[0-9]+$ ]] && tr '\0' ' ' 2>/dev/null < "/proc/$old_pid/cmdline" | grep -q "orvane-demo-service.*$root/demo-account.json"; then
    kill "$old_pid" 2>/dev/null || true
    # Its ports are free again only once it has gone.
    for _ in $(seq 1 100); do kill -0 "$old_pid" 2>/dev/null || break; sleep 0.05; done
  fi
fi
port_file="$root/demo-service.port"
rm -f "$port_file"
nohup "$service" --host 127.0.0.1 --port "$port" --account "$account" --port-file "$port_file" "${held[@]}" \
  > "$root/demo-service.log" 2>&1 &
pid=$!
echo "$pid" > "$root/demo-service.pid"
for _ in $(seq 1 100); do
  [[ -s "$port_file" ]] && break
  if ! kill -0 "$pid" 2>/dev/null; then
    cat "$root/demo-service.log" >&2
    explain_taken_ports "$login_port" "$game_port" >&2
    exit 1
  fi
  sleep 0.05
done
[[ -s "$port_file" ]] || { echo "the demo service did not start" >&2; exit 1; }
actual="$(cat "$port_file")"
write_settings "$actual"
echo "demo web service: http://127.0.0.1:$actual (pid $pid); demo accounts: $account" >&2
echo "demo game installation: $game (login port $login_port, game port $game_port)" >&2
echo "$root"
