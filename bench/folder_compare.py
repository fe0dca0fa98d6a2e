#!/usr/bin/env python3
"""The folder comparison written plainly in Python: walk both trees, stat every file, sort the
relative paths by their lower-case form, and hash the pairs of equal size with SHA-256."""
import hashlib
import os
import sys

BLOCK = 1024 * 1024


def scan(root):
    table, errors = {}, 0
    for folder, _dirs, names in os.walk(root):
        for name in names:
            full = os.path.join(folder, name)
            try:
                status = os.stat(full)
            except OSError:
                errors += 1
                continue
            rel = os.path.relpath(full, root).replace(os.sep, "/")
            table[rel] = (full, status.st_size, status.st_mtime)
    return table, errors


def digest(path):
    sha = hashlib.sha256()
    with open(path, "rb") as file:
        while True:
            block = file.read(BLOCK)
            if not block:
                break
            sha.update(block)
    return sha.hexdigest()


def main():
    files_a, errors_a = scan(sys.argv[1])
    files_b, errors_b = scan(sys.argv[2])
    identical = different = 0
    for rel in sorted(set(files_a) | set(files_b), key=str.lower):
        a, b = files_a.get(rel), files_b.get(rel)
        if a is None or b is None or a[1] != b[1]:
            different += 1
            continue
        try:
            same = digest(a[0]) == digest(b[0])
        except OSError:
            same = False
        if same:
            identical += 1
        else:
            different += 1
    print(identical, different, errors_a + errors_b)


main()
