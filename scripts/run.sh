#!/usr/bin/env bash
# The program's main job. Until the client exists: the echo demo of the messaging core, a client and
# a TLS server process talking through the messaging library, with a restart of the server.
set -euo pipefail
build_dir="${1:-build/release}"
"$build_dir/tools/echodemo"
