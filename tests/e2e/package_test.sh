#!/usr/bin/env bash
# The Debian package as a user gets it: built from this build folder into a
# scratch folder, its control data and file list read back, unpacked with
# dpkg -x and the unpacked console started through its launcher. Every check
# runs even after one failed, so a broken package shows all it lacks at once.
#   tests/e2e/package_test.sh BUILD_DIR
set -uo pipefail
source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build_dir="$(realpath "${1:?usage: $0 BUILD_DIR}")"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/corvexa-package-test-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
checks=0
failures=0
check() {  # check DESCRIPTION COMMAND...
  checks=$((checks + 1))
  if ! "${@:2}"; then
    failures=$((failures + 1))
    echo "FAILED: $1" >&2
  fi
}
contains() { grep -qF -- "$2" <<<"$1"; }
lacks() { ! grep -qiE -- "$2" <<<"$1"; }
finish() {
  echo "package test: $checks checks, $failures failed"
  [ "$failures" -eq 0 ] && exit 0
  exit 1
}

deb="$("$source_dir/scripts/package" --build-dir "$build_dir" --no-build "$scratch/out" 2>"$scratch/package.log")"
if [ -z "$deb" ] || [ ! -f "$deb" ]; then
  cat "$scratch/package.log" >&2
  check "scripts/package built a .deb" false
  finish
fi
echo "built $deb ($(stat -c %s "$deb") bytes)"

# -- control data
info="$(dpkg-deb -I "$deb")"
check "dpkg-deb -I reads the package" test -n "$info"
field() { dpkg-deb -f "$deb" "$1"; }
version="$(head -n 1 "$build_dir/version")"
check "Package is corvexa-gui" test "$(field Package)" = corvexa-gui
check "Version $(field Version) is the build's version $version" test "$(field Version)" = "$version"
check "Architecture is this machine's" test "$(field Architecture)" = "$(dpkg --print-architecture)"
check "Maintainer is named" test -n "$(field Maintainer)"
check "Description has a summary" test -n "$(field Description | head -n 1)"
depends="$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')"
for needed in openssh-client libqt6sql6-sqlite; do
  check "Depends names $needed" contains "$depends" "$needed"
done

# -- file list
listing="$(dpkg-deb -c "$deb")"
# type|path: x an executable file, f a file, d a folder
expected=(
  "x|./usr/bin/corvexa-gui"
  "x|./usr/lib/corvexa-gui/corvexa-gui"
  "f|./usr/lib/corvexa-gui/libcorvexa-web.so"
  "f|./usr/lib/corvexa-gui/libcorvexa-video.so"
  "f|./usr/lib/corvexa-gui/version"
  "f|./usr/lib/corvexa-gui/help/corvexa.qch"
  "d|./usr/lib/corvexa-gui/app/"
  "f|./usr/share/applications/corvexa-gui.desktop"
  "f|./usr/share/icons/hicolor/scalable/apps/corvexa-gui.svg"
  "f|./usr/share/doc/corvexa-gui/copyright"
  "f|./usr/share/doc/corvexa-gui/LICENSE"
  "f|./usr/share/doc/corvexa-gui/LICENSES.md"
)
for row in "${expected[@]}"; do
  kind="${row%%|*}"
  path="${row#*|}"
  line="$(awk -v p="$path" '$6 == p' <<<"$listing")"
  case "$kind" in
    x) check "$path is an executable file" grep -qE '^-rwxr-xr-x ' <<<"$line" ;;
    f) check "$path is a file" grep -qE '^-rw-r--r-- ' <<<"$line" ;;
    d) check "$path is a folder, not a link" grep -qE '^drwxr-xr-x ' <<<"$line" ;;
  esac
done
check "every entry belongs to root" test -z "$(awk '$2 != "root/root"' <<<"$listing")"
packaged_data="$(awk '$1 ~ /^-/ { print $6 }' <<<"$listing" | sed -n 's|^\./usr/lib/corvexa-gui/app/|app/|p' | sort)"
missing_data="$(comm -23 <(cd "$source_dir" && find app -type f | sort) <(echo "$packaged_data"))"
check "all of app/ is in the package${missing_data:+ (missing: $(head -n 3 <<<"$missing_data" | tr '\n' ' '))}" \
  test -z "$missing_data"

# -- unpacked
root="$scratch/root"
dpkg -x "$deb" "$root"
folder="$root/usr/lib/corvexa-gui"
check "the unpacked version file holds the package version" \
  test "$(cat "$folder/version" 2>/dev/null)" = "$(field Version)"
desktop="$root/usr/share/applications/corvexa-gui.desktop"
check "the desktop entry is valid" desktop-file-validate "$desktop"
check "the desktop entry starts the launcher" \
  test -x "$root/usr/bin/$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")"
check "the desktop entry's icon is installed" \
  test -f "$root/usr/share/icons/hicolor/scalable/apps/$(sed -n 's/^Icon=//p' "$desktop").svg"

# Every library the console and its window libraries (loaded when the first
# web or video window opens) link resolves, and dpkg-shlibdeps named the
# package it comes from.
for binary in corvexa-gui libcorvexa-web.so libcorvexa-video.so; do
  ldd_output="$(cd "$folder" && ldd "./$binary" 2>&1)"
  check "ldd resolves every library of $binary" lacks "$ldd_output" "not found"
  while read -r soname; do
    library="$(awk -v s="$soname" '$1 == s { print $3 }' <<<"$ldd_output")"
    [ -n "$library" ] || continue
    owner="$(dpkg -S "$library" 2>/dev/null || dpkg -S "/usr$library" 2>/dev/null || true)"
    owner="${owner%%:*}"
    [ -n "$owner" ] || continue  # not from a package: nothing to depend on
    check "Depends names $owner (for $soname of $binary)" grep -qxF "$owner" <<<"$depends"
  done < <(readelf -d "$folder/$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
done

# -- the unpacked console, started from elsewhere through its launcher
home="$scratch/home"
mkdir -p "$home"
status=0
output="$(cd / && HOME="$home" QT_QPA_PLATFORM=offscreen timeout 120 \
  "$source_dir/scripts/netns-run" "$root/usr/bin/corvexa-gui" --report-startup --quit-after-ms 1500 2>&1)" ||
  status=$?
logs="$(cat "$home/.corvexa-gui/logs/"*.log 2>/dev/null)"
check "the console exits with status 0 (was $status)" test "$status" -eq 0
check "the console showed its main window" contains "$output" "main window shown at monotonic"
check "the console loaded its fonts" contains "$logs" "Loading font Roboto-Regular.ttf"
check "the console registered its help" contains "$logs" "Registering help documentation com.corvexa.console"
check "the console found all its data" lacks "$logs"$'\n'"$output" \
  "cannot (find|read|open)|problem loading|registration .* failed"
if [ "$failures" -gt 0 ]; then
  echo "--- console output" >&2
  echo "$output" >&2
  echo "--- console logs" >&2
  echo "$logs" >&2
fi
finish
