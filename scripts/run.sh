#!/usr/bin/env bash
# The program's main job. Until the messaging demo exists: list the tools that were built.
set -euo pipefail
build_dir="${1:-build/release}"
echo "Kestrune: built tools in $build_dir/tools:"
find "$build_dir/tools" -maxdepth 1 -type f -executable -printf '  %f\n' | sort
