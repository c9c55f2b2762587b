#!/usr/bin/env bash
# Installs the Debian packages the build, the stand-in host and the tests need.
# Idempotent: only packages that dpkg does not report as installed are fetched.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev
  # llvm-symbolizer: sanitizer stacks with function names, which the suppressions match
  llvm-14
  # lld: links the many sanitized test programs in a fraction of ld's time
  lld
  # Qt 5.15
  qtbase5-dev qtbase5-dev-tools qttools5-dev-tools qtdeclarative5-dev qtquickcontrols2-5-dev
  qtmultimedia5-dev qtwebengine5-dev libqt5webchannel5-dev libqt5svg5-dev libqt5sql5-psql
  qml-module-qtquick2 qml-module-qtquick-controls2 qml-module-qtquick-templates2
  qml-module-qtquick-layouts qml-module-qtgraphicaleffects qml-module-qtwebengine
  qml-module-qtmultimedia qml-module-qtqml-models2 qml-module-qtquick-window2
  qml-module-qtquick-dialogs qml-module-qt-labs-settings
  libqt5multimedia5-plugins libqt5svg5
  # media back end for QtMultimedia
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-pulseaudio
  # libraries the deliverables link
  libpoco-dev libpulse-dev libpq-dev libboost-dev libroslib-dev
  # zlib: the host's check of a PNG's compressed chunks (webhost/handlers/shared/pagepicture.cpp)
  # and the tests' large blank pictures (tests/support/testpictures.cpp)
  zlib1g-dev
  # real programs and servers the system drives and the tests start
  postgresql postgresql-common pulseaudio pulseaudio-utils linphone-cli alsa-utils ffmpeg
  xvfb xauth openssl python3 python3-aiosmtpd
  # fonts the toolkit draws with
  fonts-font-awesome fonts-roboto fontconfig
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
