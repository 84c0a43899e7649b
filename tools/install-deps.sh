#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and runs with.
# Idempotent: runs apt-get only when something is missing, and is quiet otherwise.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev lld
  # test and benchmark frameworks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # libraries
  libssl-dev libcurl4-openssl-dev libsrtp2-dev libopus-dev libyuv-dev
  libturbojpeg0-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev libminizip-dev
  liblz4-dev libmxml-dev libjsoncpp-dev libevent-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  # runtime and test tools
  psmisc python3 openssl iproute2 procps ca-certificates
  python3-aiohttp python3-websockets python3-cryptography jq
  # independent peers and decoders the media transport tests run black-box
  tshark ffmpeg coturn python3-aiortc python3-aioice
  # black-box proxies for the TCP client sockets, and the NAT of the gathering tests
  tinyproxy dante-server iptables
  python3-gst-1.0 gir1.2-gst-plugins-bad-1.0 gstreamer1.0-plugins-bad gstreamer1.0-plugins-good gstreamer1.0-nice gstreamer1.0-libav
  # audio: our libraries' dependencies, then the material makers, measurers and comparators of the audio tests
  libsoundtouch-dev libsoxr-dev libspeexdsp-dev
  sox libsox-fmt-base espeak-ng soundstretch opus-tools multimon-ng x264
  gf-complete-tools python3-crcmod
  # the log service stand-in opens LZ4 blocks; protoc decodes the log groups independently
  python3-lz4 protobuf-compiler
  # the log archives are listed, tested and unpacked by Info-ZIP's tools
  zip unzip
  # emulated processors (core2duo, Nehalem, Haswell, EPYC) under which the codec kernels' checks run
  qemu-user
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# tshark asks whether non-root users may capture; the tests capture as root.
echo "wireshark-common wireshark-common/install-setuid boolean false" | $SUDO debconf-set-selections
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
