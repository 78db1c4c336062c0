#!/usr/bin/env bash
# Sets up and runs the main job: installs the Debian packages, builds the
# plug-in and the crestline host tool, installs Crestline.vst3 into ~/.vst3
# and Crestline.lv2 into ~/.lv2, and renders the built-in demo through every
# factory program into out/.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target Crestline Crestline_moduleinfo crestline Crestline_lv2
cmake --install build --strip

./build/crestline info "$HOME/.vst3/Crestline.vst3"
./build/crestline demo "$HOME/.vst3/Crestline.vst3" --out-dir out
echo "Installed $HOME/.vst3/Crestline.vst3 (VST3) and $HOME/.lv2/Crestline.lv2 (LV2)."
