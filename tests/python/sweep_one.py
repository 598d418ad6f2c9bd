"""Extracts one PDF in this process and prints one line: OK with the page and
glyph counts, or ERR with the RuntimeError's text. Anything else (a crash, a
hang, another exception, output on stderr) is a fault the sweep reports.

`sweep_one.py --save PATH OUTPUT [OPTIONS_JSON]` saves instead and prints OK,
ERR with the RuntimeError's text, or MEMORY with the MemoryError's text (the
process's memory limit was reached). Warnings (incomplete coverage) are
expected and silenced: they would otherwise go to stderr."""

import json
import sys
import warnings

import zentavolurmix as z

if sys.argv[1] == "--save":
    path, output = sys.argv[2], sys.argv[3]
    options = sys.argv[4] if len(sys.argv) > 4 else None
    warnings.simplefilter("ignore")
    try:
        z.save(path, output, options)
    except MemoryError as e:
        print(f"MEMORY {e}")
    except RuntimeError as e:
        print(f"ERR {e}")
    else:
        print("OK")
    sys.exit(0)

path = sys.argv[1]
try:
    doc = json.loads(z.extract(path))
except RuntimeError as e:
    print(f"ERR {e}")
else:
    print(f"OK {len(doc['pages'])} {len(doc['glyphs'])}")
