#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the application need.
# Idempotent: packages already present are not touched, and apt is only called
# when something is missing.
set -euo pipefail

PACKAGES=(
  # toolchain and test frameworks
  cmake g++ ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  # clang with the sanitizer and libFuzzer runtimes for the sanitizer and fuzz stages
  clang-14 libclang-rt-14-dev
  # clang-tidy for scripts/tidy.sh
  clang-tidy-14
  # clang-format for scripts/format.sh
  clang-format-14
  # core libraries
  nlohmann-json3-dev libicu-dev libssl-dev openssl libcurl4-openssl-dev
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-svg-dev qt6-qpa-plugins
  # FFmpeg libraries (decode, encode with libx264 and AAC, scale, resample)
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  ffmpeg
  # font lookup by PostScript, full or family name for preset text
  libfontconfig-dev
  # preset artwork read row by row at the size it is drawn
  libpng-dev
  # GStreamer for capture
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-tools
  # headless windows for view tests and screenshots
  xvfb xauth
  # the program started and quit as a user would (scripts/start-and-quit.sh):
  # a window manager, keys and clicks, a session bus, the stalling web server
  openbox xdotool dbus-daemon python3
  # validators the tests run on the desktop entry, the MIME declaration and
  # the software-centre description
  desktop-file-utils libxml2-utils shared-mime-info appstream
  # free-licence fonts used by the included presets and the shell
  fonts-dejavu-core
  # fonts named by the included visual presets (all SIL Open Font Licence)
  fonts-ebgaramond fonts-lato fonts-league-spartan fonts-inter fonts-lobster fonts-comfortaa
  # the shell's resource fonts besides Comfortaa: the wordmark's sans and a bold condensed face
  fonts-quicksand fonts-play
  # the greeting's emoji
  fonts-noto-color-emoji
)

# Validators the tests run on the publishing pack: ffprobe (ffmpeg, above) on
# its videos, and the npm packages of tools/validators (captions, the Nu Html
# Checker, which needs Java, and structured data). A Node.js or Java already on
# the machine (from another source) is used as it is.
if ! command -v npm >/dev/null 2>&1; then PACKAGES+=(nodejs npm); fi
if ! command -v java >/dev/null 2>&1; then PACKAGES+=(default-jre-headless); fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The pack's validators, installed from the lockfile into tools/validators.
validators="$(cd "$(dirname "$0")/.." && pwd)/tools/validators"
if [ ! -d "$validators/node_modules" ] || [ "$validators/package-lock.json" -nt "$validators/node_modules" ]; then
  echo "Installing the publishing-pack validators into $validators"
  (cd "$validators" && npm ci --no-audit --no-fund --loglevel=error)
  touch "$validators/node_modules"
fi
