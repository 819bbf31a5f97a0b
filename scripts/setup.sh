#!/usr/bin/env bash
# Installs what is missing, builds the command line and the desktop program, and packs the
# bundled example project.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build

# Pack a copy, so the source tree stays as it was.
rm -rf build/example
mkdir -p build/example
cp -r examples/site build/example/site
build/bin/quillpack-cli build/example/site --name example --first-file index.php

# An empty folder holding the installer alone is what a fresh web server gets.
mkdir -p build/example/server
cp build/example/site/example_qLp.php build/example/server/
echo
echo "The installer script: $PWD/build/example/site/example_qLp.php"
echo "Try it: php -S 127.0.0.1:8080 -t build/example/server"
echo "        then open http://127.0.0.1:8080/example_qLp.php and press BEGIN INSTALLATION"
echo "The desktop program: $PWD/build/bin/quillpack"
