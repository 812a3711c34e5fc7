# Shared by the scripts: Debian packages, and the build.
# shellcheck shell=bash

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${HUEPICK_BUILD_DIR:-$ROOT/build}

# What builds and runs HUEPICK (zlib deflates its icons; Qt's private headers reach its
# accessibility bridge); qt6-wayland is Qt's own platform under the Wayland path, which the
# package only recommends; libpipewire reads the desktop's screen-cast streams on GNOME and KDE.
BUILD_PACKAGES=(cmake g++ make pkg-config zlib1g-dev qt6-base-dev qt6-base-private-dev libgl-dev libxcb1-dev libxcb-randr0-dev libxcb-xfixes0-dev libxcb-shm0-dev libxcb-render0-dev libxcb-xinput-dev libwayland-dev wayland-protocols fonts-liberation
                qt6-wayland libpipewire-0.3-dev)
# The Windows program: its cross compiler and googletest's sources for its tests, and Wine
# (32-bit) to check it.
WINDOWS_BUILD_PACKAGES=(g++-mingw-w64-i686-win32 binutils-mingw-w64-i686 googletest)
WINE_PACKAGES=(wine wine32:i386 fonts-wine libxcursor1:i386 libxi6:i386 libxrandr2:i386 libxrender1:i386
               libxfixes3:i386 libxcomposite1:i386 libxinerama1:i386 libxxf86vm1:i386)
TEST_PACKAGES=(xvfb xserver-xephyr openbox i3-wm trayer xdotool xtrace dbus-daemon libgtest-dev libbenchmark-dev imagemagick
               libxcb-xtest0-dev x11-xserver-utils weston xwayland)
# Headless sway (with swaybar and swaymsg) for the Wayland tests, grim to read its screen; cage,
# a compositor without the layer shell, for the start-up box.
TEST_PACKAGES+=(sway grim cage)
# Headless mutter with its Xwayland, pipewire and wireplumber, the desktop portal with GNOME's
# backend, and the rig's own screen-cast reader (GLib's D-Bus and libpipewire).
TEST_PACKAGES+=(mutter pipewire pipewire-bin wireplumber xdg-desktop-portal xdg-desktop-portal-gnome dbus-bin
                libglib2.0-dev libpipewire-0.3-dev)
# Headless kwin with its Xwayland, KDE's portal backend (a Qt 5 program, hence Qt 5's Wayland
# platform) with what its screen-share dialog is made of, and kwin's fake-input protocol for the
# rig's hands.
TEST_PACKAGES+=(kwin-wayland xdg-desktop-portal-kde qtwayland5 qml-module-org-kde-kirigami2 qml-module-org-kde-pipewire
                plasma-workspace plasma-wayland-protocols)
# The Debian package: CPack's dependency scan, and the checks Debian and the desktops run on it.
TEST_PACKAGES+=(dpkg-dev file binutils lintian desktop-file-utils appstream)
# Panels with tray hosts (lxqt-panel, xfce4-panel with xfconf), and dbus-x11, whose autolaunch
# the tests check HUEPICK never triggers.
TEST_PACKAGES+=(lxqt-panel xfce4-panel xfconf dbus-x11)
# The accessibility bus as desktops run it (at-spi-bus-launcher and its registry), and
# dbus-monitor to hear what a screen reader is told there.
TEST_PACKAGES+=(at-spi2-core dbus-bin)

# Installs the Debian packages that are missing when run as root; otherwise says what to install.
ensure_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "HUEPICK needs these Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# 32-bit Wine needs the i386 architecture, which only root can add.
ensure_i386() {
  dpkg --print-foreign-architectures | grep -qx i386 && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "HUEPICK's Windows checks need the i386 architecture: sudo dpkg --add-architecture i386" >&2
    exit 1
  fi
  dpkg --add-architecture i386
  DEBIAN_FRONTEND=noninteractive apt-get update -q
}

# Each build is one of CMakePresets.json's; extra arguments are more cache settings.
build_windows() {
  cmake -S "$ROOT" --preset windows "$@"
  cmake --build "$ROOT/build-win32" -j"$(nproc)"
}

build() {
  cmake -S "$ROOT" --preset linux -B "$BUILD" "$@"
  cmake --build "$BUILD" -j"$(nproc)"
}

SANITIZED_BUILD=$ROOT/build-sanitize
build_sanitized() {
  cmake -S "$ROOT" --preset sanitize "$@"
  cmake --build "$SANITIZED_BUILD" -j"$(nproc)"
}
