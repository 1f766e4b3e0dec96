#!/usr/bin/env bash
# Fetches and unpacks a Debian source package for the Windows build, which has no mingw build of
# it in Debian: fetch_sources.sh PACKAGE DESTINATION (kept across builds; remove it to fetch anew). The source index is kept in a folder of
# its own, so the system's package lists are left as they are.
set -euo pipefail
package=$1
destination=$2
[ -f "$destination/.unpacked" ] && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/parts" "$work/download"
# The binary sources of the machine, turned into their source counterparts.
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  sed -e 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$work/parts/debian.sources"
fi
if [ -f /etc/apt/sources.list ]; then
  grep -E '^deb ' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' > "$work/sources.list" || true
fi
touch "$work/sources.list"
apt_options=(-o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=$work/parts"
             -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o "APT::Sandbox::User=root")
apt-get "${apt_options[@]}" -q update >/dev/null
(cd "$work/download" && apt-get "${apt_options[@]}" -q --download-only source "$package" >/dev/null)

# Unpacked with Debian's own patches applied, as the machine's binary packages were built.
rm -rf "$destination"
mkdir -p "$(dirname "$destination")"
dpkg-source --no-check -x "$work"/download/*.dsc "$destination" >/dev/null
touch "$destination/.unpacked"
