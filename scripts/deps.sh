# Sourced by scripts/run and scripts/test: installs the Debian packages that are missing, and
# nothing when everything is there already.
ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installation des paquets manquants : ${missing[*]}"
    # sudo starts its command with a clean environment: the setting goes through env.
    local as_root=(env DEBIAN_FRONTEND=noninteractive)
    [ "$(id -u)" -ne 0 ] && as_root=(sudo "${as_root[@]}")
    "${as_root[@]}" apt-get update -qq </dev/null
    "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
}

# qt6-base-private-dev: a test switches the accessibility layer on as a screen reader would.
# iputils-ping: the ping monitor's tests follow 127.0.0.1 with the system's ping.
BUILD_PACKAGES=(g++ cmake ninja-build pkg-config libssl-dev libicu-dev qt6-base-dev
    qt6-base-private-dev qt6-base-dev-tools nlohmann-json3-dev qt6-translations-l10n fonts-dejavu-core tzdata ccache
    iputils-ping)
# The Windows leg: the cross-compiler, Wine to run what it builds, Qt's host tools (moc, rcc,
# uic) of the same version as the SDK's Qt.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64 qt6-base-dev-tools)
# The Linux bundle (scripts/linux-bundle): patchelf gives the copied libraries their run path.
BUNDLE_PACKAGES=(patchelf)
# Regenerating the icons from their drawing (scripts/make-icons): the renderer and the .ico packer.
ICON_PACKAGES=(librsvg2-bin icoutils)
