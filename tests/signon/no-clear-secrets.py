#!/usr/bin/env python3
"""Runs programs that sign in, register, store and go online in one kept
private session, then looks through the whole session tree for the
passwords they used: plain, UTF-16 (either byte order) or base64 (any
alignment, standard or URL-safe alphabet). Any hit fails.

  no-clear-secrets.py PRIVATE_SESSION SHARE_DIR --password P... -- PROGRAM...
"""
import base64
import os
import subprocess
import sys
import tempfile


def encodings(password):
    raw = password.encode("utf-8")
    forms = {raw, password.encode("utf-16-le"), password.encode("utf-16-be")}
    for shift in range(3):
        encoded = base64.b64encode(b"\0" * shift + raw)
        # Leave out the characters the prefix and the unknown tail reach into.
        start = (shift * 4 + 2) // 3 + 1
        core = encoded[start:len(encoded) - 3]
        if len(core) >= 8:
            forms.add(core)
            forms.add(core.replace(b"+", b"-").replace(b"/", b"_"))
    return forms


def scan(root, passwords):
    hits = []
    needles = [(p, f) for p in passwords for f in encodings(p)]
    for folder, _, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            with open(path, "rb") as f:
                data = f.read()
            for password, form in needles:
                if form in data:
                    hits.append(f"{path}: {password!r} as {form!r}")
    return hits


def main():
    args = sys.argv[1:]
    session, share = args[0], args[1]
    split = args.index("--")
    passwords = [a for a in args[2:split] if a != "--password"]
    programs = args[split + 1:]
    # The scan itself must find what it looks for.
    probe = b"x" + base64.b64encode(b"ab" + passwords[0].encode()) + b"y"
    assert any(f in probe for f in encodings(passwords[0])), "the base64 forms miss"

    with tempfile.TemporaryDirectory() as root:
        script = " && ".join(f"'{p}'" for p in programs)
        run = subprocess.run([session, "--share", share, "--keep", root, "--timeout", "500", "--",
                              "sh", "-c", script])
        if run.returncode != 0:
            print(f"the programs failed ({run.returncode})", file=sys.stderr)
            return 1
        files = sum(len(f) for _, _, f in os.walk(root))
        hits = scan(root, passwords)
        for hit in hits:
            print("clear secret:", hit, file=sys.stderr)
        print(f"scanned {files} files under the session tree for {len(passwords)} passwords: {len(hits)} hits")
        return 1 if hits else 0


sys.exit(main())
