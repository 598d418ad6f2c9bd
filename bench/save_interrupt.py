#!/usr/bin/env python3
"""Ctrl-C at ten moments of the save of the 350-page book that
bench/extract.py builds (or of the files given), against the tests' stand-in
service:

    python3 bench/save_interrupt.py [FILE.pdf]

Each moment runs in a fresh process whose watcher thread sends SIGINT to
the main thread once the moment is seen from outside:

  translation     the first request, and the 40th, reaching the stand-in
                  (a cold checkpoint: every paragraph still to translate)
  extraction      half a second into the save (a warm checkpoint, as are
                  all the moments below)
  fonts           a font subsetting child started, and one running for a
                  second (python3 first on the search path records itself,
                  then runs the real one)
  rewrite         every font child ended (their directories gone), then a
                  quarter, a half and three quarters of the time from there
                  to the writer's first byte, as a calibration run of the
                  same save measured it: placement, the passes after it,
                  blanking and the text runs
  writing         the writer's temporary file appearing beside the output

Printed per moment: the seconds from the signal to the KeyboardInterrupt,
whether the old output is intact ("written first" when the save, faster than
its calibration, had renamed its file over the output before the signal),
and the temporary files left beside it and in TMPDIR. Goal: at most 1.5 s each, the old output intact, nothing
left. The module measured is the one `python3` imports: put your build's
folder first on PYTHONPATH. Run by hand; never a timed test."""

import json
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
sys.path.insert(0, str(ROOT / "tests" / "support"))
sys.path.insert(0, str(HERE))

from llm_server import LlmServer  # noqa: E402

GOAL_SECONDS = 1.5

# One save in its own process. argv: source, output, options, moment (JSON:
# kind and its arguments), server port. Prints one JSON line.
RUNNER = r"""
import json, os, signal, sys, threading, time, urllib.request
import zentavolurmix as z
source, output, options, moment, marks, tmpdir = sys.argv[1:7]
moment = json.loads(moment)
out_dir = os.path.dirname(output)
out_name = os.path.basename(output)
start = time.monotonic()
# The rename puts a new file in the output's place: a signal sent after it
# came too late to keep the old output, whatever the call does.
old_inode = os.stat(output).st_ino

def child_dirs():
    return [e for e in os.listdir(tmpdir) if e.startswith("zvk-cff-")]

def temp_file():
    return any(n != out_name for n in os.listdir(out_dir))

state = {"fonts_done_at": None, "write_at": None, "child_seen_at": None, "written_first": False}

def requests_seen():
    # The stand-in's log is read by the parent; it writes the count here.
    try:
        with open(os.path.join(marks, "..", "requests")) as f:
            return int(f.read() or 0)
    except (OSError, ValueError):
        return 0

def ready():
    now = time.monotonic()
    kind = moment["kind"]
    if kind == "requests":
        return requests_seen() >= moment["count"]
    if kind == "after":
        return now - start >= moment["seconds"]
    started = os.listdir(marks)
    if started and state["child_seen_at"] is None:
        state["child_seen_at"] = now
    if kind == "child":
        return state["child_seen_at"] is not None and now - state["child_seen_at"] >= moment["seconds"]
    if started and not child_dirs() and state["fonts_done_at"] is None:
        state["fonts_done_at"] = now
    if kind == "fonts_done":
        return state["fonts_done_at"] is not None and now - state["fonts_done_at"] >= moment["seconds"]
    if kind == "write":
        return temp_file()
    return False  # "calibrate": never

def watch(stop, sent):
    while not stop.is_set():
        if moment["kind"] == "calibrate":
            ready()
            if state["write_at"] is None and temp_file():
                state["write_at"] = time.monotonic()
        elif ready():
            state["written_first"] = os.stat(output).st_ino != old_inode
            sent.append(time.monotonic())
            signal.pthread_kill(threading.main_thread().ident, signal.SIGINT)
            return
        time.sleep(0.002)

stop, sent = threading.Event(), []
watcher = threading.Thread(target=watch, args=(stop, sent), daemon=True)
watcher.start()
raised_at, error = None, None
try:
    try:
        z.save(source, output, options)
    except RuntimeError as e:
        error = str(e)
    finally:
        stop.set()
        watcher.join()
except KeyboardInterrupt:
    raised_at = time.monotonic()
end = time.monotonic()
result = {"signal": sent[0] - start if sent else None,
          "raise": raised_at - sent[0] if sent and raised_at else None,
          "total": end - start, "error": error, "written_first": state["written_first"],
          "fonts_done": state["fonts_done_at"] - start if state["fonts_done_at"] else None,
          "write": state["write_at"] - start if state["write_at"] else None}
print(json.dumps(result))
"""

STUB = """#!/bin/sh
touch '{marks}'/$$
exec '{python}' "$@"
"""


def moments(calibration):
    fonts_done = calibration["fonts_done"]
    to_write = max(calibration["write"] - fonts_done, 0.0)
    return [
        ("translation: 1st request", {"kind": "requests", "count": 1}, True),
        ("translation: 40th request", {"kind": "requests", "count": 40}, True),
        ("extraction: 0.5 s in", {"kind": "after", "seconds": 0.5}, False),
        ("fonts: child started", {"kind": "child", "seconds": 0.0}, False),
        ("fonts: child 1 s in", {"kind": "child", "seconds": 1.0}, False),
        ("rewrite: fonts loaded", {"kind": "fonts_done", "seconds": 0.0}, False),
        ("rewrite: 1/4 to writing", {"kind": "fonts_done", "seconds": to_write / 4}, False),
        ("rewrite: 1/2 to writing", {"kind": "fonts_done", "seconds": to_write / 2}, False),
        ("rewrite: 3/4 to writing", {"kind": "fonts_done", "seconds": to_write * 3 / 4}, False),
        ("writing: temporary file", {"kind": "write"}, False),
    ]


def run_one(server, source, work, moment, cold):
    """One save in a fresh process; the old output and what is left."""
    marks = work / "marks"
    tmpdir = work / "tmp"
    out_dir = work / "out"
    for d in (marks, tmpdir, out_dir):
        subprocess.run(["rm", "-rf", str(d)], check=True)
        d.mkdir()
    output = out_dir / "translated.pdf"
    old = b"%PDF-1.4\n% an earlier output\n" + os.urandom(1024)
    output.write_bytes(old)
    env = dict(os.environ)
    env["TMPDIR"] = str(tmpdir)
    env["PATH"] = f"{work / 'bin'}{os.pathsep}{env['PATH']}"
    checkpoint = work / ("cold.jsonl" if cold else "warm.jsonl")
    if cold and checkpoint.exists():
        checkpoint.unlink()
    env["ZVK_TRANSLATE_CHECKPOINT"] = str(checkpoint)
    server.command({"clear": True})
    requests_file = work / "requests"
    requests_file.write_text("0")
    proc = subprocess.Popen([sys.executable, "-c", RUNNER, str(source), str(output), json.dumps({"jobs": 8}),
                             json.dumps(moment), str(marks), str(tmpdir)],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
    if moment["kind"] == "requests":
        # The runner cannot ask the stand-in itself (its pipe is ours): the
        # count of requests served is handed on through a file.
        while proc.poll() is None:
            requests_file.write_text(str(len(server.requests())))
            time.sleep(0.005)
    out, err = proc.communicate()
    if proc.returncode != 0:
        raise RuntimeError(f"runner failed: {err.strip()[-800:]}")
    result = json.loads(out.strip().splitlines()[-1])
    result["intact"] = output.read_bytes() == old
    result["left"] = sorted(n for n in os.listdir(out_dir) if n != output.name) + sorted(os.listdir(tmpdir))
    return result


def main(argv):
    files = [Path(a) for a in argv if a.endswith(".pdf")]
    if not files:
        from extract import build_book
        files = [build_book()]
    missed = 0
    with LlmServer() as server, tempfile.TemporaryDirectory(prefix="zvk-interrupt-bench-") as directory:
        work = Path(directory)
        (work / "bin").mkdir()
        stub = work / "bin" / "python3"
        stub.write_text(STUB.format(marks=work / "marks", python=sys.executable))
        stub.chmod(0o755)
        server.command({"answer_scale": 3})
        os.environ["ZVK_LLM_API_KEY"] = "sk-bench"
        os.environ["ZVK_LLM_BASE_URL"] = server.base_url
        for source in files:
            # Fills the warm checkpoint and measures where the stages fall.
            run_one(server, source, work, {"kind": "calibrate"}, False)
            calibration = run_one(server, source, work, {"kind": "calibrate"}, False)
            print(f"{source.name}: save {calibration['total']:.1f} s, fonts loaded at "
                  f"{calibration['fonts_done']:.1f} s, writing from {calibration['write']:.1f} s")
            print(f"  {'moment':28} {'signal at':>9} {'to raise':>9} {'old output':>13}  left behind")
            for name, moment, cold in moments(calibration):
                r = run_one(server, source, work, moment, cold)
                late = r["raise"] is None or r["raise"] > GOAL_SECONDS
                # A run faster than the calibration may have written its file
                # before the moment came: that says nothing of the interrupt.
                output = "intact" if r["intact"] else "written first" if r["written_first"] else "REPLACED"
                bad = late or output == "REPLACED" or r["left"]
                missed += bool(bad)
                signal_at = f"{r['signal']:8.2f}s" if r["signal"] is not None else "     none"
                to_raise = f"{r['raise']:8.2f}s" if r["raise"] is not None else "     none"
                print(f"  {name:28} {signal_at:>9} {to_raise:>9} {output:>13}  "
                      f"{', '.join(r['left']) or '-'}{'   (over the goal)' if bad else ''}", flush=True)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
