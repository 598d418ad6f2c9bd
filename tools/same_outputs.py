#!/usr/bin/env python3
"""Says whether two corpus runs wrote the same documents: every output of
the first run's `outputs/` against the one of the same name in the second's,
byte for byte but for the trailer's /ID. An encrypted output is written with
fresh AES initialisation vectors each time, so a pair that differs is
compared again decrypted by qpdf with a static id and IV.

  python3 tools/same_outputs.py /tmp/run-before /tmp/run-after

Exits 1 and names the documents when any differs or is missing."""
import pathlib
import re
import subprocess
import sys
import tempfile

TRAILER_ID = re.compile(rb"/ID\s*\[\s*<[0-9A-Fa-f]*>\s*<[0-9A-Fa-f]*>\s*\]")


def without_id(data):
    return TRAILER_ID.sub(b"/ID", data)


def decrypted(path, scratch):
    out = scratch / (path.parent.parent.name + "-" + path.name)
    subprocess.run(["qpdf", "--decrypt", "--static-id", "--static-aes-iv", str(path), str(out)],
                   capture_output=True)
    return without_id(out.read_bytes()) if out.exists() else None


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    first, second = (pathlib.Path(a) / "outputs" for a in argv[1:])
    differ = []
    with tempfile.TemporaryDirectory() as scratch:
        scratch = pathlib.Path(scratch)
        names = sorted(p.name for p in first.iterdir())
        for name in names:
            a, b = first / name, second / name
            if not b.exists():
                differ.append(f"{name}: missing from the second run")
            elif without_id(a.read_bytes()) != without_id(b.read_bytes()):
                # Only an encrypted pair is compared decrypted: qpdf's rewrite
                # would hide other differences of layout.
                plain_a = decrypted(a, scratch) if b"/Encrypt" in a.read_bytes() else None
                if plain_a is None or plain_a != decrypted(b, scratch):
                    differ.append(f"{name}: differs")
    print(f"{len(names)} outputs compared; {len(differ)} differ")
    for line in differ:
        print("  " + line)
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
