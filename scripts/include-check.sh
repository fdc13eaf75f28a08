#!/usr/bin/env bash
# Fails when a source file of the product includes a header that the folders' order of
# dependence forbids it, naming the file and the line of each such include. The order is the one
# the top-level CMakeLists.txt states in VELK_FOLDERS_IN_ORDER (HACKING.md explains it): a folder
# includes only itself and the folders before it. The platform-bound subfolders, each desktop
# backend platform/<backend> and each engine binding engine/<binding>, include what their parent
# folder may, themselves and the backends their libraries link; platform/fake, the desktop of the
# unit tests, includes what platform may. platform/core, the window system's bookkeeping that the
# backends share, is checked as one of them: it includes what platform may, and only the
# backends include it. No other product folder includes any of them, and no product folder
# includes the folders beside the product (tests, benchmarks, demo), which may include anything.
# Includes are written from the repository root, so a quoted include that names no folder of the
# repository is an error too: relative to the including file, it would escape the check.
set -euo pipefail
cd "$(dirname "$0")/.."

order=$(sed -n 's/^set(VELK_FOLDERS_IN_ORDER \([a-z ]*\))$/\1/p' CMakeLists.txt)
if [ -z "$order" ]; then
  echo "include-check: CMakeLists.txt states no set(VELK_FOLDERS_IN_ORDER ...) on one line" >&2
  exit 1
fi
read -r -a folders <<<"$order"

# Each platform-bound or test-only subfolder, then the backends its library links, which it may
# therefore include besides itself (comma-separated). Every subfolder of platform/ but core/ is a
# desktop backend and every subfolder of engine/ an engine binding, named here or not; one not
# named here links no backend.
backends='platform/core= platform/gtk=platform/core platform/win32=platform/core'
backends="$backends platform/fake=platform/core engine/webkit=platform/gtk"
backends="$backends engine/webview2=platform/win32"
for subfolder in platform/*/ engine/*/; do
  subfolder=${subfolder%/}
  [ -d "$subfolder" ] || continue
  case " $backends " in
    *" $subfolder="*) ;;
    *) backends="$backends $subfolder=" ;;
  esac
done

mapfile -t files < <(for folder in "${folders[@]}"; do
  [ -d "$folder" ] && find "$folder" -type f \( -name '*.c' -o -name '*.cc' -o -name '*.h' \
    -o -name '*.cpp' -o -name '*.hpp' \) -print
done | sort)
if [ ${#files[@]} -eq 0 ]; then
  echo "include-check: no source files in the folders $order" >&2
  exit 1
fi
repository_folders=$(find . -mindepth 1 -maxdepth 1 -type d ! -name '.*' -printf '%f ')

awk -v order="$order" -v backends="$backends" -v repository="$repository_folders" '
  BEGIN {
    count = split(order, names, " ")
    for (i = 1; i <= count; ++i) position[names[i]] = i
    split(repository, known, " ")
    for (i in known) isRepositoryFolder[known[i]] = 1
    split(backends, pairs, " ")
    for (i in pairs) {
      split(pairs[i], parts, "=")
      isBackend[parts[1]] = 1
      links[parts[1]] = "," parts[2] ","
    }
    # Who may include each backend, for the message.
    for (backend in isBackend) {
      includers[backend] = backend "/"
      for (other in links) {
        if (index(links[other], "," backend ",") > 0) {
          includers[backend] = includers[backend] " and " other "/"
        }
      }
    }
    failures = 0
  }
  # The folder a path belongs to for the rules: its backend subfolder, or its first folder.
  function unitOf(path,   first, rest, second) {
    first = path
    sub(/\/.*/, "", first)
    rest = substr(path, length(first) + 2)
    second = rest
    sub(/\/.*/, "", second)
    if ((first "/" second) in isBackend && index(rest, "/") > 0) return first "/" second
    return first
  }
  function parentOf(unit,   parent) {
    parent = unit
    sub(/\/.*/, "", parent)
    return parent
  }
  function fail(reason) {
    printf "%s:%d: #include %s %s\n", FILENAME, FNR, written, reason > "/dev/stderr"
    ++failures
  }
  /^[ \t]*#[ \t]*include[ \t]*["<]/ {
    line = $0
    sub(/^[ \t]*#[ \t]*include[ \t]*/, "", line)
    quoted = substr(line, 1, 1) == "\""
    target = substr(line, 2)
    sub(/[">].*/, "", target)
    written = quoted ? "\"" target "\"" : "<" target ">"
    from = unitOf(FILENAME)
    to = unitOf(target)
    first = parentOf(to)
    if (index(target, "..") > 0 || (quoted && index(target, "/") == 0)) {
      fail("is not written from the repository root")
      next
    }
    if (!(first in isRepositoryFolder)) {
      if (quoted) fail("names no folder of the repository; includes are written from its root")
      next
    }
    if (!(first in position)) {
      fail("reaches " first "/, which lies beside the product, not in it")
      next
    }
    if (to in isBackend) {
      if (to != from && index(links[from], "," to ",") == 0) {
        fail("reaches " to "/, which only " includers[to] " may include in the product")
      }
      next
    }
    if (position[first] > position[parentOf(from)]) {
      fail("reaches " first "/, which comes after " parentOf(from) \
           "/ in the order of dependence (" order ")")
    }
  }
  END {
    if (failures > 0) {
      printf "include-check: %d include(s) against the order of dependence (HACKING.md, " \
             "\"The order of dependence\")\n", failures > "/dev/stderr"
      exit 1
    }
  }
' "${files[@]}"
echo "include-check: ${#files[@]} files include only what the order of dependence allows"
