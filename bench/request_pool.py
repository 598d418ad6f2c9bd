#!/usr/bin/env python3
"""How well a translation run keeps its workers busy: `translate` with 8 jobs
and no checkpoint against the tests' stand-in service answering after a fixed
latency, with some answers garbled so that batches ask again (English sent
back, placeholder tokens dropped, an answer doubled):

    python3 bench/request_pool.py [FILE.pdf ...]   (default: the two corpus
                                                    papers that send the most)
    python3 bench/request_pool.py --latency 0.5 --jobs 8 --garble 0.1
    python3 bench/request_pool.py --same           (also: jobs 1 and jobs 8
                                                    give the same translations
                                                    and the same saved bytes,
                                                    bar the /ID; at no latency)

For each file it prints the requests in flight over time (one digit per
tenth of a second, from the first request to the last answer) and:
  latency share   the requests' time at the service over jobs x the call's
                  wall time: the part of the run that is waiting for answers
                  with every worker busy (the goal is at least 85 %); in
                  brackets the same over the request phase alone (the call
                  also extracts and plans before its first request)
  full            the part of the request phase (first request to last
                  answer) with `jobs` requests in flight (goal: 90 %)
  before, after   the call's seconds before its first request (reading and
                  planning the document) and after its last answer (the
                  outcome and the JSON): the wall time no worker can fill

The module measured is the one `python3` imports: to measure a build of your
own, put its folder first on PYTHONPATH. Run by hand; never a timed test."""

import json
import os
import re
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
CORPUS = ROOT.parent / "shared" / "corpus"
sys.path.insert(0, str(ROOT / "tests" / "support"))

import zentavolurmix as z  # noqa: E402
from llm_server import LlmServer  # noqa: E402

SHARE_GOAL = 0.85
FULL_GOAL = 0.90
# The trailer's /ID differs from run to run by design.
PDF_ID = re.compile(rb"/ID\s*\[\s*<[0-9A-Fa-f]*>\s*<[0-9A-Fa-f]*>\s*\]")


def argument(argv, name, default):
    if name in argv:
        return type(default)(argv[argv.index(name) + 1])
    return default


def configure(server, latency, garble):
    server.command({"clear": True})
    server.command({"latency": latency})
    # Answers of a real translation's length, numbers kept, so that the
    # answer checks pass what is sound and ask again about what is not.
    server.command({"answer_words": 1.6})
    server.command({"keep_numbers": True})
    server.command({"garble": {"seed": 1, "rate": garble} if garble else None})


def timeline(requests, jobs):
    """(in flight per tenth of a second, part of the phase at `jobs`,
    seconds at the service, phase seconds)."""
    events = []
    busy = 0.0
    for r in requests:
        done = r["done"] if r["done"] is not None else r["at"]
        events.append((r["at"], 1))
        events.append((done, -1))
        busy += done - r["at"]
    if not events:
        return "", 0.0, 0.0, 0.0
    events.sort()
    start, end = events[0][0], events[-1][0]
    level, last, full = 0, start, 0.0
    samples = []
    # Each tenth is read in its middle: read at its start, the first would
    # show the run's first request alone however soon the others follow.
    tick = start + 0.05
    for at, step in events:
        while tick < at:
            samples.append(level)
            tick += 0.1
        if level >= jobs:
            full += at - last
        level += step
        last = at
    phase = end - start
    digits = "".join(str(min(s, 9)) for s in samples)
    return digits, (full / phase if phase > 0 else 1.0), busy, phase


def measure(server, path, jobs, latency, garble):
    configure(server, latency, garble)
    # The stand-in stamps its requests with the same monotonic clock.
    start = time.monotonic()
    z.translate(str(path), json.dumps({"jobs": jobs}))
    end = time.monotonic()
    wall = end - start
    requests = [r for r in server.requests() if "/chat/completions" in r["path"]]
    digits, full, busy, phase = timeline(requests, jobs)
    share = busy / (jobs * wall) if wall > 0 else 0.0
    phase_share = busy / (jobs * phase) if phase > 0 else 0.0
    first = min((r["at"] for r in requests), default=end)
    last = max((r["done"] if r["done"] is not None else r["at"] for r in requests), default=end)
    return {"requests": len(requests), "wall": wall, "phase": phase, "share": share, "full": full,
            "phase_share": phase_share, "before": first - start, "after": end - last,
            "digits": digits, "most": max((r["in_flight"] for r in requests), default=0)}


def most_requests(server, files, count, garble):
    """The `count` files that send the most requests (counted at no latency)."""
    sent = []
    for path in files:
        configure(server, 0, garble)
        z.translate(str(path), json.dumps({"jobs": 8}))
        sent.append((len(server.requests()), path))
    sent.sort(key=lambda item: -item[0])
    return [path for _, path in sent[:count]]


def saved_bytes(path, directory, jobs):
    output = os.path.join(directory, f"out-{jobs}.pdf")
    z.save(str(path), output, json.dumps({"jobs": jobs}))
    with open(output, "rb") as f:
        return PDF_ID.sub(b"/ID[]", f.read())


def same_results(server, path, garble):
    """Whether jobs 1 and jobs 8 give the same translations and saved bytes."""
    outcomes = []
    with tempfile.TemporaryDirectory(prefix="zvk-pool-bench-") as directory:
        for jobs in (1, 8):
            configure(server, 0, garble)
            translated = json.loads(z.translate(str(path), json.dumps({"jobs": jobs})))["translations"]
            configure(server, 0, garble)
            outcomes.append((translated, saved_bytes(path, directory, jobs)))
    return outcomes[0][0] == outcomes[1][0], outcomes[0][1] == outcomes[1][1]


def main(argv):
    jobs = argument(argv, "--jobs", 8)
    latency = argument(argv, "--latency", 0.5)
    garble = argument(argv, "--garble", 0.1)
    files = [Path(a) for a in argv if a.endswith(".pdf")]
    missed = 0
    os.environ["ZVK_LLM_API_KEY"] = "sk-bench"
    os.environ.pop("ZVK_TRANSLATE_CHECKPOINT", None)
    if not files:
        with LlmServer() as server:
            os.environ["ZVK_LLM_BASE_URL"] = server.base_url
            files = most_requests(server, sorted((CORPUS / "papers").glob("*.pdf")), 2, garble)
    for path in files:
        # A stand-in of its own for each file: a connection the client kept
        # from an earlier call may have been closed by the service, and the
        # pause after its failed first attempt is no part of the run.
        with LlmServer() as server:
            os.environ["ZVK_LLM_BASE_URL"] = server.base_url
            m = measure(server, path, jobs, latency, garble)
            over = m["share"] < SHARE_GOAL or m["full"] < FULL_GOAL
            missed += over
            print(f"{path.name}: {m['requests']} requests, wall {m['wall']:.2f}s, request phase "
                  f"{m['phase']:.2f}s, latency share {m['share'] * 100:.1f}% of the call "
                  f"({m['phase_share'] * 100:.1f}% of the request phase), "
                  f"{jobs} in flight {m['full'] * 100:.1f}% of the phase, most {m['most']}, "
                  f"before {m['before']:.2f}s, after {m['after']:.2f}s"
                  + ("  short of the goal" if over else ""))
            print(f"  in flight per 0.1 s: {m['digits']}", flush=True)
            if "--same" in argv:
                translations, saved = same_results(server, path, garble)
                missed += not (translations and saved)
                print(f"  jobs 1 = jobs {jobs}: translations {'same' if translations else 'DIFFER'}, "
                      f"saved bytes {'same' if saved else 'DIFFER'}", flush=True)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
