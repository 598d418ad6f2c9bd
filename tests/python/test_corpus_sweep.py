"""extract and save over the corpus, each file in its own process under a
time and memory limit: every file must end in a result or a clean
RuntimeError, never a crash, a hang, runaway memory or output on stderr.

save runs against the stand-in translation service answering now and then in
English, empty, overlong or malformed, with a 503 or a stall past the time
limit (from a fixed seed). Its output must pass `qpdf --check` (warnings only
where copying the input gives them too), have the input's page count (twice
that, alternating) as pypdf reads it and render in pdftoppm; a failure is a
RuntimeError (MemoryError at the memory limit) that leaves no file. Either
way no temporary file is left and the input's bytes are unchanged.

The default run takes a representative slice; `pytest -m sweep` runs every
file. `python3 test_corpus_sweep.py save [--slice]` runs the save sweep by
hand and prints the outcome of every file and a table of outcomes."""

import hashlib
import json
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import time
from collections import Counter
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import pytest

HERE = Path(__file__).resolve().parent
CORPUS = HERE.parents[1].parent / "shared" / "corpus"
TIME_LIMIT = 120          # seconds per file
MEMORY_LIMIT = 6 << 30    # address space per file
SAVE_TIME_LIMIT = 600     # seconds per saved file: the stand-in stalls now and then
# Under AddressSanitizer (scripts/sweep-sanitized) the address space holds the
# sanitizer's shadow memory, terabytes of it: the limit is on resident memory
# instead, enforced by the sanitizer itself.
SANITIZED = os.environ.get("ZVK_SWEEP_SANITIZED") == "1"


def all_files():
    return sorted(CORPUS.glob("*/*.pdf"))


def slice_files():
    files = all_files()
    # Every paper and pdfminer sample, and every 12th of the large pdf.js set.
    pdfjs = [f for f in files if f.parent.name == "pdfjs"]
    return [f for f in files if f.parent.name != "pdfjs"] + pdfjs[::12]


def limit_memory():
    resource.setrlimit(resource.RLIMIT_AS, (MEMORY_LIMIT, MEMORY_LIMIT))


def child_environment():
    env = dict(os.environ)
    if SANITIZED:
        rss_mb = MEMORY_LIMIT >> 20
        env["ASAN_OPTIONS"] = f"{env.get('ASAN_OPTIONS', '')}:hard_rss_limit_mb={rss_mb}".lstrip(":")
    return env


def run_one(path):
    try:
        proc = subprocess.run([sys.executable, str(HERE / "sweep_one.py"), str(path)],
                              capture_output=True, text=True, timeout=TIME_LIMIT,
                              preexec_fn=None if SANITIZED else limit_memory,
                              env=child_environment(), errors="replace")
    except subprocess.TimeoutExpired:
        return f"{path.name}: no answer within {TIME_LIMIT} s"
    out = proc.stdout.strip()
    if proc.returncode != 0:
        return f"{path.name}: exit status {proc.returncode}; stderr: {proc.stderr[-500:]}"
    if proc.stderr:
        return f"{path.name}: wrote to stderr: {proc.stderr[-500:]}"
    if not (out.startswith("OK ") or out.startswith("ERR failed to open PDF: ")):
        return f"{path.name}: unexpected answer {out[:300]!r}"
    return None


def sweep(files):
    if not files:
        pytest.skip(f"corpus not found at {CORPUS}")
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        faults = [f for f in pool.map(run_one, files) if f]
    assert not faults, f"{len(faults)} of {len(files)} files failed:\n" + "\n".join(faults)


def test_corpus_slice():
    sweep(slice_files())


@pytest.mark.sweep
def test_corpus_full():
    sweep(all_files())


# The output modes save is swept in, as options (a new layout joins here).
# Every corpus file is saved in the first two; the papers in all of them. A
# layout that a build cannot write is refused with a RuntimeError and no file,
# which the checks accept like any other clean failure.
MODES = {
    "replace": {"output_mode": "replace"},
    "side-by-side": {"output_mode": "side-by-side"},
    "overlay": {"output_mode": "overlay"},
    "alternating": {"output_mode": "alternating"},
}
EVERY_FILE_MODES = ("replace", "side-by-side")
SERVICE_TIMEOUT = 2       # timeout_secs; the stand-in's stalls last longer
MISBEHAVIOUR = {"seed": 64, "rate": 0.08, "stall": SERVICE_TIMEOUT + 1}


def save_jobs(files, all_modes_for_papers=True):
    jobs = []
    for path in files:
        modes = MODES if all_modes_for_papers and path.parent.name == "papers" else EVERY_FILE_MODES
        jobs += [(path, mode) for mode in modes]
    return jobs


def save_slice_files():
    # Saving is slower than extracting: three short papers, every pdfminer
    # sample and every 24th pdf.js file.
    files = all_files()
    papers = [f for f in files if f.name in ("bug886717.pdf", "1001._0908.0054.pdf", "P07-1088.pdf")]
    pdfjs = [f for f in files if f.parent.name == "pdfjs"]
    return papers + [f for f in files if f.parent.name == "pdfminer"] + pdfjs[::24]


def digest(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


def run_tool(args, timeout=120):
    try:
        return subprocess.run(args, capture_output=True, text=True, timeout=timeout, errors="replace")
    except subprocess.TimeoutExpired:
        return subprocess.CompletedProcess(args, -1, "", f"no answer within {timeout} s")


def qpdf_pages(path):
    proc = run_tool(["qpdf", "--show-npages", str(path)])
    return int(proc.stdout.split()[0]) if proc.returncode in (0, 3) and proc.stdout.strip() else None


def pypdf_pages(path):
    import logging
    logging.disable(logging.CRITICAL)
    from pypdf import PdfReader
    return len(PdfReader(str(path), strict=False).pages)


def renders(path, work, pages):
    """None when pdftoppm draws every page of `path`, else what went wrong."""
    prefix = work / "page"
    proc = run_tool(["pdftoppm", "-scale-to", "24", "-png", str(path), str(prefix)], timeout=300)
    if proc.returncode != 0:
        return f"pdftoppm exit status {proc.returncode}"
    drawn = len(list(work.glob("page*.png")))
    for image in work.glob("page*.png"):
        image.unlink()
    return None if drawn == pages else f"pdftoppm drew {drawn} of {pages} pages"


def check_output(source, output, mode, work):
    """The faults of a written output, [] when it is sound. The yardstick is
    qpdf's own copy of the input written as save writes (no object streams):
    streams are copied as they are, so a broken filter or an odd name in the
    input shows in both; and pypdf counts the pages of both, as odd page
    trees (a cycle, a /Count that lies) are read differently by pypdf and
    qpdf."""
    faults = []
    copy = work / "copy.pdf"
    copied = run_tool(["qpdf", "--object-streams=disable", str(source), str(copy)])
    copy_check = run_tool(["qpdf", "--check", str(copy)]) if copy.exists() else None
    copy_clean = copied.returncode == 0 and copy_check is not None and copy_check.returncode == 0
    check = run_tool(["qpdf", "--check", str(output)])
    if check.returncode == 3 and copy_clean:
        faults.append("qpdf --check warns where a copy of the input does not: " +
                      (check.stdout + check.stderr)[-300:])
    elif check.returncode not in (0, 3) and (copy_check is None or copy_check.returncode in (0, 3)):
        # (An input whose copy fails the check too, a content stream that
        # does not decode for one, keeps that stream as it is.)
        faults.append(f"qpdf --check fails: {(check.stdout + check.stderr)[-300:]}")
    try:
        expected = pypdf_pages(copy) if copy.exists() else pypdf_pages(source)
    except Exception:  # pypdf's own errors are many
        expected = None
    # Where the two readers count the input's pages apart (a /Pages entry
    # that names no page tree: qpdf finds none, pypdf counts the object as a
    # page), an output holding either count is sound.
    also = qpdf_pages(copy) if copy.exists() else None
    copy.unlink(missing_ok=True)
    try:
        written = pypdf_pages(output)
    except Exception as e:
        written = None
        if expected is not None:
            faults.append(f"pypdf cannot read the output: {e}"[:300])
    if written is not None and expected is not None:
        factor = 2 if mode == "alternating" else 1
        want = factor * expected
        if written != want and (also is None or written != factor * also):
            faults.append(f"{written} pages written, {want} expected")
    if written:
        drawn = renders(output, work, written)
        # An output that does not render is a fault unless its input does not either.
        if drawn and (expected is None or renders(source, work, expected) is None):
            faults.append(drawn)
    return faults


def save_one(path, mode, base_url):
    """(outcome word, fault or None, seconds) of one save in its own process."""
    started = time.monotonic()
    work = Path(tempfile.mkdtemp(prefix="zvk-sweep-"))
    try:
        output = work / "out" / "translated.pdf"
        output.parent.mkdir()
        before = digest(path)
        env = child_environment()
        for key in list(env):
            if key.startswith(("ZVK_TRANSLATOR", "ZVK_LLM_", "ZVK_GOOGLE_")):
                del env[key]
        env.update(ZVK_LLM_BASE_URL=base_url, ZVK_LLM_API_KEY="sk-sweep")
        options = dict(MODES[mode], translator="llm", timeout_secs=SERVICE_TIMEOUT)
        name = f"{path.parent.name}/{path.name} [{mode}]"
        try:
            proc = subprocess.run([sys.executable, str(HERE / "sweep_one.py"), "--save", str(path),
                                   str(output), json.dumps(options)],
                                  capture_output=True, text=True, timeout=SAVE_TIME_LIMIT,
                                  preexec_fn=None if SANITIZED else limit_memory, env=env,
                                  errors="replace")
        except subprocess.TimeoutExpired:
            return "hang", f"{name}: no answer within {SAVE_TIME_LIMIT} s", time.monotonic() - started
        out = proc.stdout.strip()
        word = out.split(" ", 1)[0] if out else "none"
        faults = []
        if proc.returncode != 0:
            faults.append(f"exit status {proc.returncode}; stderr: {proc.stderr[-500:]}")
        elif proc.stderr:
            faults.append(f"wrote to stderr: {proc.stderr[-500:]}")
        left = [p.name for p in output.parent.iterdir() if p.name != output.name]
        if left:
            faults.append(f"left behind {left}")
        if digest(path) != before:
            faults.append("the input changed")
        if word == "OK":
            if not output.exists():
                faults.append("OK without a file")
            else:
                faults += check_output(path, output, mode, work)
        elif word in ("ERR", "MEMORY"):
            if output.exists():
                faults.append(f"{word} but a file was written: {out[:200]}")
            word = f"{word} {error_kind(out)}"
        elif not faults:
            faults.append(f"unexpected answer {out[:300]!r}")
        fault = f"{name}: " + "; ".join(faults) if faults else None
        return word, fault, time.monotonic() - started
    finally:
        shutil.rmtree(work, ignore_errors=True)


def error_kind(line):
    """A RuntimeError's text without its particulars, for the outcome table."""
    text = line.split(" ", 1)[1] if " " in line else ""
    text = re.sub(r"\d+", "N", text)
    return text.split(":", 1)[0][:70]


def save_sweep(jobs, workers):
    """Every job's (path, mode, outcome, fault, seconds); the stand-in is
    shared by all of them."""
    sys.path.insert(0, str(HERE.parents[0] / "support"))
    from llm_server import LlmServer
    with LlmServer() as server:
        server.command({"answer_scale": 2})
        server.command({"misbehave": MISBEHAVIOUR})
        with ThreadPoolExecutor(max_workers=workers) as pool:
            results = list(pool.map(lambda job: (job[0], job[1], *save_one(job[0], job[1], server.base_url)),
                                    jobs))
    for folder in {path.parent for path, _ in jobs}:
        stray = [p.name for p in folder.iterdir() if ".zvk-" in p.name]
        assert not stray, f"temporary files left in {folder}: {stray}"
    return results


def assert_sound(results):
    faults = [fault for *_, fault, _ in results if fault]
    assert not faults, f"{len(faults)} of {len(results)} saves failed:\n" + "\n".join(faults)


def save_workers():
    return max(1, min(4, (os.cpu_count() or 2) // 2))


def test_save_corpus_slice():
    files = save_slice_files()
    if not files:
        pytest.skip(f"corpus not found at {CORPUS}")
    assert_sound(save_sweep(save_jobs(files, all_modes_for_papers=False), save_workers()))


@pytest.mark.sweep
def test_save_corpus_full():
    files = all_files()
    if not files:
        pytest.skip(f"corpus not found at {CORPUS}")
    assert_sound(save_sweep(save_jobs(files), save_workers()))


def main():
    files = save_slice_files() if "--slice" in sys.argv else all_files()
    results = save_sweep(save_jobs(files), save_workers())
    table = Counter()
    for path, mode, outcome, fault, seconds in results:
        print(f"{path.parent.name}/{path.name}\t{mode}\t{outcome}\t{seconds:.1f}s\t{fault or ''}", flush=True)
        table[(path.parent.name, mode, "FAULT" if fault else outcome)] += 1
    print()
    for (folder, mode, outcome), count in sorted(table.items()):
        print(f"{count:5d}  {folder:9s} {mode:13s} {outcome}")
    return 1 if any(fault for *_, fault, _ in results) else 0


if __name__ == "__main__" and sys.argv[1:2] == ["save"]:
    sys.exit(main())
