#!/usr/bin/env bash
# Installs the Debian packages a task needs, only when something is missing.
#   install-deps.sh build   what building and packing needs
#   install-deps.sh test    that, and everything the tests run against
set -euo pipefail

build_packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev gettext
                googletest libgtest-dev libgmock-dev dpkg-dev file liburing-dev zlib1g-dev)
test_packages=(php-cli chromium g++-mingw-w64-x86-64 wine64 clang libclang-rt-14-dev xvfb
               desktop-file-utils appstream lintian man-db x11-utils qt6-qpa-plugins
               imagemagick nsis fonts-wine libz-mingw-w64-dev php-fpm nginx xdotool)

wanted=("${build_packages[@]}")
if [[ ${1:-build} == test ]]; then
    wanted+=("${test_packages[@]}")
    # Node may come from another package than Debian's (which bundles npm, and conflicts with
    # Debian's npm): only a missing command asks for Debian's.
    command -v node >/dev/null || wanted+=(nodejs)
    command -v npm >/dev/null || wanted+=(npm)
fi

missing=()
for package in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
