#!/usr/bin/env bash
# Fails when a Markdown document of the repository names something that is not there: a link to a
# file, a folder or a heading of another document, or a path in backquotes that starts with one
# of the repository's top-level folders (`host/game_handoff.cc`). Files move; this keeps the
# README, HACKING and docs/ pointing at the tree as it is. Paths with a placeholder (`<folder>`,
# `*`, `…`) and the files the build writes are not checked.
set -euo pipefail
cd "$(dirname "$0")/.."
exec python3 - <<'PYTHON'
import os
import re
import subprocess
import sys

documents = [path for path in subprocess.run(
    ["git", "ls-files", "--cached", "--others", "--exclude-standard", "*.md"],
    check=True, capture_output=True, text=True).stdout.split() if os.path.exists(path)]
top_folders = {entry for entry in os.listdir(".") if os.path.isdir(entry) and entry != "build"
               and not entry.startswith("build-") and subprocess.run(
                   ["git", "ls-files", "--", entry], capture_output=True, text=True).stdout}
# Written by the build, not kept in the repository.
generated = {"artwork/skin_layout.h"}


def slug(heading):
    # The anchor a heading gets: lower case, punctuation dropped, spaces as hyphens.
    text = re.sub(r"[`*_]", "", heading.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    found = set()
    in_code = False
    with open(path, encoding="utf-8") as document:
        for line in document:
            if line.startswith("```"):
                in_code = not in_code
            elif not in_code and line.startswith("#"):
                found.add(slug(line.lstrip("#")))
    return found


failures = []
link = re.compile(r"\]\(([^)\s]+)\)")
quoted = re.compile(r"`([^`\s]+)`")
for path in documents:
    folder = os.path.dirname(path)
    in_code = False
    with open(path, encoding="utf-8") as document:
        for number, line in enumerate(document, 1):
            if line.startswith("```"):
                in_code = not in_code
                continue
            if in_code:
                continue
            for target in link.findall(line):
                if re.match(r"[a-z]+:", target):
                    continue
                file_part, _, anchor = target.partition("#")
                resolved = os.path.normpath(os.path.join(folder, file_part)) if file_part else path
                if not os.path.exists(resolved):
                    failures.append(f"{path}:{number}: link to {target}: no such file or folder")
                elif anchor and resolved.endswith(".md") and anchor not in anchors(resolved):
                    failures.append(f"{path}:{number}: link to {target}: no such heading")
            for text in quoted.findall(line):
                candidate = text.rstrip(".,;:)")
                first = candidate.split("/")[0]
                if "/" not in candidate or first not in top_folders:
                    continue
                if re.search(r"[<>*…$]|\.\.\.", candidate) or candidate in generated:
                    continue
                if not os.path.exists(candidate):
                    failures.append(f"{path}:{number}: `{text}`: no such file or folder")

for failure in failures:
    print(failure, file=sys.stderr)
sys.exit(1 if failures else 0)
PYTHON
