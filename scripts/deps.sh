# Installs the Debian packages a build needs; sourced by ./play and ./check.
# Usage: quorl_install_packages PACKAGE...
quorl_install_packages() {
  local missing=()
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"
    return $?
  fi
  echo "Some packages are missing. Install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  return 1
}

QUORL_BUILD_PACKAGES=(
  g++ cmake ninja-build pkg-config
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libvorbisidec-dev libsdl2-dev libxmp-dev
  libcairo2-dev libfreetype-dev fonts-dejavu-core libvorbis-dev libzip-dev espeak-ng libespeak-ng-dev
)
# xdotool drives the window tests and xwd (x11-apps) reads back what the window shows.
QUORL_TEST_PACKAGES=(
  googletest libgtest-dev libgmock-dev xvfb xauth xdotool x11-apps libbenchmark-dev libpixman-1-dev
  clang libclang-rt-14-dev
)
