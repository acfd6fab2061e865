#!/bin/sh
# Stand-in local-server script of the demo installation: it says what it would start and
# starts nothing. Each run is noted in local-server-actions.log beside it.
here="$(cd "$(dirname "$0")" && pwd)"
line="$(date -u +%Y-%m-%dT%H:%M:%SZ) would start the local database, login server and game server in $here/Server"
echo "$line"
echo "$line" >> "$here/local-server-actions.log"
