#!/usr/bin/env python3
"""Saves every corpus document against the tests' stand-in service and judges
each output as a reader would, then compares the figures with the baseline.

    python3 tools/corpus_run.py [--out DIR] [--jobs N] [--layout LAYOUT]
                                [--renders N] [--no-structure]
                                [--compare | --write-baseline] [NAME ...]

Every document of ../shared/corpus/papers/ and ../shared/corpus/docs/ (or
those whose file names contain a NAME given) is saved in its own `python3`
child by the module `python3` imports, in the default mode (with --layout, the
bilingual layout named: side-by-side, alternating or overlay), against a
stand-in chat-completions service on 127.0.0.1 that answers in Chinese of a
real translation's length and variety and keeps every number and placeholder
(tests/support/llm_server.py; one stand-in per worker). N workers (default:
one a core) take the documents, longest first. Each save's warnings and
error are recorded; then the pair is judged by ../shared/tools/reader-check.py
(prose left English, numbers, monospace rows, hidden text, overlaps, type
size) and by the project's structure checks (tools/save_overlaps.py and the
checks it calls: placed lines over kept text, off the page, over one another,
across rules and headings, listing lines replaced, gaps).

Written to DIR (default /tmp/zvk-corpus-run, or -LAYOUT after it):
  rows.jsonl     one JSON row a document: the save's outcome, the figures,
                 the pages of each figure's findings, reader-check's result
  table.md       each figure's median and worst, then per figure the
                 documents with a finding, worst first, with the page of the
                 worst finding
  renders/       with --renders N (default 5; 0 for none), source and output
                 side by side (../shared/tools/render-pair.py) for the worst
                 page of the N worst documents of each figure (2N for prose)
  outputs/       the saved documents

--compare holds the run to the baseline (tests/python/golden/corpus-baseline.json,
default mode only) and exits 1 when a document's figure is worse than its
baseline by more than that figure's tolerance (FIGURES below); documents a
change makes better are listed too. --write-baseline rewrites the baseline
from this run, on purpose: commit it with the change that earns it. The
test tests/python/test_corpus_baseline.py runs the comparison over every
document in the README's test command."""

import argparse
import csv
import json
import math
import multiprocessing
import os
import shutil
import statistics
import subprocess
import sys
import time
import traceback
import warnings
from collections import Counter
from concurrent.futures import ProcessPoolExecutor, as_completed
from dataclasses import dataclass
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
SHARED = ROOT.parent / "shared"
CORPUS = SHARED / "corpus"
READER_CHECK = SHARED / "tools" / "reader-check.py"
RENDER_PAIR = SHARED / "tools" / "render-pair.py"
BASELINE = ROOT / "tests" / "python" / "golden" / "corpus-baseline.json"
LAYOUTS = ("side-by-side", "alternating", "overlay")

# A real translation's length: ideographs per English word (as bench/save.py).
ANSWER_WORDS = 1.6
# A save that takes longer has hung: its document is reported as failed.
SAVE_TIME_LIMIT = 600
# Pages listed per figure of a document.
PAGES_KEPT = 5


@dataclass(frozen=True)
class Figure:
    """One figure of a document. `better` is "low" or "high"; a document is
    worse on it when its value moves the other way by more than
    max(`absolute`, `relative` x the baseline value)."""
    name: str
    better: str
    absolute: float
    relative: float
    what: str

    def worse_by(self, base, now):
        """How far `now` is on the bad side of `base` past the tolerance
        (> 0: worse), or None when either value is missing."""
        if base is None or now is None:
            return None
        slack = max(self.absolute, self.relative * abs(base))
        return (now - base - slack) if self.better == "low" else (base - now - slack)

    def better_by(self, base, now):
        """How far `now` is on the good side of `base` past the tolerance
        (> 0: better; a smaller change is no change either way)."""
        if base is None or now is None:
            return None
        slack = max(self.absolute, self.relative * abs(base))
        return (base - now - slack) if self.better == "low" else (now - base - slack)


# Shares are fractions; counts are glyphs, rows, lines or pairs. The output
# of a save is the same on every run, so a tolerance only keeps a change that
# is too small to matter from failing the comparison.
FIGURES = [
    Figure("error", "low", 0, 0, "save failed (raised, crashed or ran out of time): 1"),
    Figure("prose", "low", 0.005, 0, "share of the prose words still English (reader-check 1)"),
    Figure("silent", "low", 0, 0, "prose over 2 % English and no warning: 1"),
    Figure("numbers_kept", "high", 0.002, 0, "share of the source's numbers drawn in the output (reader-check 2)"),
    Figure("numbers_new", "low", 2, 0.05, "numbers drawn that the source page does not have"),
    Figure("code_translated", "low", 0, 0.05, "monospace rows with Chinese over them (reader-check 3)"),
    Figure("code_lost_mono", "low", 0, 0.05, "monospace rows re-set in a proportional face"),
    Figure("hidden_revealed", "low", 2, 0.05, "glyphs drawn visibly over text the source hides (reader-check 4)"),
    Figure("white_cjk_shown", "low", 2, 0.05, "white Chinese drawn over print or paper"),
    Figure("new_overlaps", "low", 1, 0.05, "pairs of overlapping glyphs the source does not have (reader-check 5)"),
    Figure("small_cjk", "low", 0.01, 0, "share of the Chinese set under 0.7 of the body size (reader-check 6)"),
    Figure("shrunk_cjk", "low", 0.01, 0, "the same, leaving out what lies over small source text"),
    Figure("cjk_size", "high", 0.02, 0, "median Chinese size over the body size"),
    Figure("over_kept", "low", 2, 0.05, "our characters over a character of another font (save_overlaps 'overlaps')"),
    Figure("outside", "low", 0, 0.05, "our characters not wholly on the page"),
    Figure("pp", "low", 1, 0.05, "placed lines touching another placed line"),
    Figure("pk", "low", 1, 0.05, "placed lines touching a character left in place"),
    Figure("rule", "low", 1, 0.05, "placed lines crossed by a drawn rule"),
    Figure("side", "low", 1, 0.05, "placed lines across a rule from their source"),
    Figure("heading", "low", 1, 0.05, "placed lines across a heading from their source"),
    Figure("cross", "low", 1, 0.05, "kept lines drawn across a rule from their place"),
    Figure("hmove", "low", 1, 0.05, "headings drawn away from their place"),
    Figure("listing", "low", 0, 0.05, "listing lines of a monospaced font no longer drawn"),
    Figure("gap", "low", 2, 0.05, "placed lines with a gap the source lacks"),
]
STRUCTURE = ("pp", "pk", "rule", "side", "heading", "cross", "hmove")


# ---------------------------------------------------------------- documents

def usable_cores():
    """The cores this process may run on (as `nproc` counts them, so a run
    pinned with taskset uses only those)."""
    try:
        return len(os.sched_getaffinity(0)) or 1
    except AttributeError:
        return os.cpu_count() or 1


def corpus_documents():
    """Every corpus document to run, by name: the papers, then the docs."""
    return sorted((CORPUS / "papers").glob("*.pdf")) + sorted((CORPUS / "docs").glob("*.pdf"))


def document_kinds():
    """{file name: kind} from the docs' index (the papers are papers)."""
    kinds = {p.name: "paper" for p in (CORPUS / "papers").glob("*.pdf")}
    index = CORPUS / "docs" / "INDEX.tsv"
    if index.exists():
        with open(index, newline="", encoding="utf-8") as f:
            for row in csv.DictReader(f, delimiter="\t"):
                kinds[row["name"]] = row.get("kind", "")
    return kinds


def page_count(path):
    try:
        out = subprocess.run(["qpdf", "--show-npages", str(path)], capture_output=True, text=True, timeout=60)
        return int(out.stdout.strip() or 0)
    except (ValueError, subprocess.TimeoutExpired):
        return 0


# ---------------------------------------------------------------- one document

# One save in a child of its own, so that a crash or a hang is the document's
# finding and not the run's end.
SAVE_CHILD = """
import json, sys, time, warnings
import zentavolurmix as z
path, output, options = sys.argv[1], sys.argv[2], sys.argv[3]
start = time.perf_counter()
error = None
with warnings.catch_warnings(record=True) as caught:
    warnings.simplefilter("always")
    try:
        z.save(path, output, options)
    except Exception as e:
        error = f"{type(e).__name__}: {e}"
print(json.dumps({"seconds": time.perf_counter() - start, "error": error,
                  "warnings": [str(w.message) for w in caught]}))
"""


def save_document(source, output, options, base_url):
    env = {k: v for k, v in os.environ.items() if not k.startswith("ZVK_")}
    env.update(ZVK_LLM_API_KEY="sk-corpus-run", ZVK_LLM_BASE_URL=base_url)
    start = time.perf_counter()
    try:
        proc = subprocess.run([sys.executable, "-c", SAVE_CHILD, str(source), str(output), json.dumps(options)],
                              capture_output=True, text=True, env=env, timeout=SAVE_TIME_LIMIT)
    except subprocess.TimeoutExpired:
        return {"seconds": SAVE_TIME_LIMIT, "error": f"no result within {SAVE_TIME_LIMIT} s", "warnings": []}
    lines = proc.stdout.strip().splitlines()
    if proc.returncode != 0 or not lines:
        cause = f"signal {-proc.returncode}" if proc.returncode < 0 else f"exit {proc.returncode}"
        return {"seconds": time.perf_counter() - start, "error": f"the save's process ended ({cause}): "
                + proc.stderr.strip()[-300:], "warnings": []}
    return json.loads(lines[-1])


_READER = None


def reader_check():
    """The shared reader-check tool, loaded once per process."""
    global _READER
    if _READER is None:
        import importlib.util
        spec = importlib.util.spec_from_file_location("reader_check", READER_CHECK)
        _READER = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(_READER)
    return _READER


def number(value):
    """A finite float, or None (reader-check gives NaN where it has no figure)."""
    if value is None or (isinstance(value, float) and not math.isfinite(value)):
        return None
    return value


def top_pages(counts):
    """The pages of a {page: weight} map, heaviest first."""
    return [p for p, n in sorted(counts.items(), key=lambda kv: (-kv[1], kv[0])) if n > 0][:PAGES_KEPT]


def reader_figures(result, warning):
    """(figures, pages) from reader-check's result for one document."""
    prose, nums, code, hidden = result["prose"], result["numbers"], result["code"], result["hidden"]
    overlaps, size = result["overlaps"], result["size"]
    share = number(prose["share"])
    figures = {
        "prose": share,
        "silent": int(share is not None and share > 0.02 and not warning),
        "numbers_kept": number(nums["kept_share"]),
        "numbers_new": nums["new"],
        "code_translated": code["translated"],
        "code_lost_mono": code["lost_mono"],
        "hidden_revealed": hidden["revealed"],
        "white_cjk_shown": hidden["white_cjk_shown"],
        "new_overlaps": overlaps["new"],
        "small_cjk": number(size["small_share"]),
        "shrunk_cjk": number(size["shrunk_share"]),
        "cjk_size": number(size["median_ratio"]),
    }
    english = Counter()
    for block in prose.get("top_blocks", []):
        english[block["page"]] += block.get("english", 0)
    translated, lost = Counter(), Counter()
    for row in code.get("examples", []):
        translated[row["page"]] += row.get("translated", False)
        lost[row["page"]] += row.get("lost_mono", False)
    pages = {
        "prose": top_pages(english),
        "numbers_kept": top_pages({p["page"]: p["missing"] for p in nums.get("pages", [])}),
        "numbers_new": top_pages({p["page"]: p["new"] for p in nums.get("pages", [])}),
        "code_translated": top_pages(translated),
        "code_lost_mono": top_pages(lost),
        "hidden_revealed": top_pages({p["page"]: p["revealed"] for p in hidden.get("pages", [])}),
        "white_cjk_shown": top_pages({p["page"]: p["white_cjk_shown"] for p in hidden.get("pages", [])}),
        "new_overlaps": top_pages({p["page"]: p["new"] for p in overlaps.get("worst_pages", [])}),
        "small_cjk": top_pages(Counter(x["page"] for x in size.get("examples", []))),
    }
    pages["silent"] = pages["prose"] if figures["silent"] else []
    pages["shrunk_cjk"] = pages["small_cjk"]
    return figures, pages


def structure_figures(source, output):
    """(figures, pages) of the project's own structure checks."""
    if str(HERE) not in sys.path:
        sys.path.insert(0, str(HERE))
    from save_overlaps import char_overlaps, gap_check
    from structure_checks import structure_check
    from listing_check import listing_check
    overlaps, outside, _moved, _kept, where = char_overlaps(source, output, with_moved=False)
    found = structure_check(source, output)
    found["listing"] = listing_check(source, output)
    found["gap"] = gap_check(source, output)
    figures = {"over_kept": overlaps, "outside": outside}
    pages = {"over_kept": top_pages(Counter(w[0] for w in where))}
    for name in STRUCTURE + ("listing", "gap"):
        figures[name] = len(found[name])
        pages[name] = top_pages(Counter(page for page, _ in found[name]))
    return figures, pages


def run_document(source, out_dir, options, structure):
    """One document saved and judged: its row."""
    base_url = _WORKER["base_url"]
    output = out_dir / "outputs" / source.name
    row = {"document": source.name, "set": source.parent.name}
    save = save_document(source, output, options, base_url)
    row["save"] = {"seconds": round(save["seconds"], 2), "error": save["error"],
                   "warning": "\n".join(save["warnings"]) or None}
    figures = {"error": int(save["error"] is not None)}
    pages = {}
    if save["error"] is None:
        start = time.perf_counter()
        warnings.simplefilter("ignore")
        try:
            result = reader_check().measure(str(source), str(output), 72, {output.name: row["save"]["warning"]})
            f, p = reader_figures(result, row["save"]["warning"])
            figures.update(f)
            pages.update(p)
            row["pages"] = result["pages"][0]
            row["reader"] = result
        except Exception:
            row["check_error"] = "reader-check: " + traceback.format_exc(limit=3)[-600:]
        if structure:
            try:
                f, p = structure_figures(source, output)
                figures.update(f)
                pages.update(p)
            except Exception:
                row["check_error"] = (row.get("check_error", "") + " structure: "
                                      + traceback.format_exc(limit=3)[-600:]).strip()
        row["check_seconds"] = round(time.perf_counter() - start, 2)
    row["figures"] = figures
    row["pages_of"] = {k: v for k, v in pages.items() if v}
    return row


_WORKER = {}


def start_worker(urls):
    _WORKER["base_url"] = urls.get()


def run(sources, out_dir, jobs=None, layout=None, structure=True, progress=None):
    """Saves and judges every source on `jobs` workers; the rows in the order
    of `sources`."""
    sys.path.insert(0, str(ROOT / "tests" / "support"))
    from llm_server import LlmServer
    out_dir = Path(out_dir)
    (out_dir / "outputs").mkdir(parents=True, exist_ok=True)
    jobs = jobs or usable_cores()
    options = {} if layout is None else {"output_mode": "bilingual", "bilingual_layout": layout}
    order = sorted(sources, key=lambda p: -p.stat().st_size)  # the longest first, roughly
    servers = []
    rows = {}
    try:
        context = multiprocessing.get_context("fork")
        urls = context.Queue()
        for _ in range(min(jobs, len(order)) or 1):
            server = LlmServer()
            servers.append(server)
            server.command({"answer_words": ANSWER_WORDS})
            server.command({"keep_numbers": True})
            urls.put(server.base_url)
        with ProcessPoolExecutor(max_workers=len(servers), mp_context=context, initializer=start_worker,
                                 initargs=(urls,)) as pool:
            futures = {pool.submit(run_document, s, out_dir, options, structure): s for s in order}
            for future in as_completed(futures):
                source = futures[future]
                try:
                    row = future.result()
                except Exception as e:  # a worker lost: the document's finding
                    row = {"document": source.name, "set": source.parent.name,
                           "save": {"error": f"worker failed: {e}"}, "figures": {"error": 1}, "pages_of": {}}
                rows[source] = row
                if progress:
                    progress(row, len(rows), len(order))
    finally:
        for server in servers:
            server.close()
    return [rows[s] for s in sources]


# ---------------------------------------------------------------- reports

def value_text(name, value):
    if value is None:
        return "n/a"
    if isinstance(value, float):
        return f"{value:.3f}"
    return str(value)


def worst_first(rows, figure):
    """(row, value) of the rows with a value, worst first."""
    have = [(r, r["figures"].get(figure.name)) for r in rows]
    have = [(r, v) for r, v in have if v is not None]
    return sorted(have, key=lambda rv: (-rv[1] if figure.better == "low" else rv[1], rv[0]["document"]))


def is_finding(figure, value):
    """Whether a value is worth a line in the figure's table."""
    if figure.name == "numbers_kept":
        return value < 1.0
    if figure.name == "cjk_size":
        return value < 0.9
    return value > 0


def summary_rows(rows):
    """[(figure, median, worst value, worst document, its page, total, with a finding)]."""
    out = []
    for figure in FIGURES:
        ranked = worst_first(rows, figure)
        if not ranked:
            out.append((figure, None, None, "", None, None, 0))
            continue
        values = [v for _, v in ranked]
        worst_row, worst_value = ranked[0]
        page = (worst_row["pages_of"].get(figure.name) or [None])[0]
        document = worst_row["document"] if is_finding(figure, worst_value) else "-"
        total = sum(values) if all(isinstance(v, int) for v in values) else None
        out.append((figure, statistics.median(values), worst_value, document, page, total,
                    sum(is_finding(figure, v) for v in values)))
    return out


def markdown(rows, title, seconds=None):
    kinds = document_kinds()
    lines = [f"# {title}", ""]
    failed = [r for r in rows if r["figures"].get("error")]
    lines.append(f"{len(rows)} documents, {sum(r.get('pages', 0) for r in rows)} pages"
                 + (f", {seconds:.0f} s" if seconds is not None else "")
                 + f"; {len(failed)} saves failed.")
    lines += ["", "| figure | what | median | worst | worst document (page) | total | documents with a finding |",
              "| --- | --- | --- | --- | --- | --- | --- |"]
    for figure, median, worst, document, page, total, findings in summary_rows(rows):
        where = f"{document} (p{page})" if page else document
        lines.append(f"| {figure.name} | {figure.what} | {value_text(figure.name, median)} | "
                     f"{value_text(figure.name, worst)} | {where} | {'' if total is None else total} | {findings} |")
    for figure in FIGURES:
        ranked = [(r, v) for r, v in worst_first(rows, figure) if is_finding(figure, v)]
        lines += ["", f"## {figure.name}: {figure.what}", ""]
        if not ranked:
            lines.append("No document has a finding.")
            continue
        lines += ["| document | kind | value | pages, worst first | warning |", "| --- | --- | --- | --- | --- |"]
        for r, v in ranked:
            warning = (r["save"].get("error") or r["save"].get("warning") or "-").replace("\n", " ").replace("|", "/")
            pages = ", ".join(str(p) for p in r["pages_of"].get(figure.name, []))
            lines.append(f"| {r['document']} | {kinds.get(r['document'], '')} | {value_text(figure.name, v)} | "
                         f"{pages} | {warning[:90]} |")
    return "\n".join(lines) + "\n"


def render_worst(rows, out_dir, per_figure, alternating):
    """Source and output side by side for the worst page of the worst
    documents of each figure: [(figure, document, page, png)]."""
    done = {}
    made = []
    sources = {s.name: s for s in corpus_documents()}
    for figure in FIGURES:
        if figure.name == "error":
            continue
        count = 2 * per_figure if figure.name == "prose" else per_figure
        ranked = [(r, v) for r, v in worst_first(rows, figure) if is_finding(figure, v)][:count]
        for r, _ in ranked:
            page = (r["pages_of"].get(figure.name) or [None])[0]
            if page is None or r["document"] not in sources:
                continue
            key = (r["document"], page)
            if key not in done:
                folder = out_dir / "renders" / Path(r["document"]).stem
                command = [sys.executable, str(RENDER_PAIR), str(sources[r["document"]]),
                           str(out_dir / "outputs" / r["document"]), "--pages", str(page), "--out", str(folder)]
                if alternating:
                    command.append("--alternating")
                proc = subprocess.run(command, capture_output=True, text=True)
                done[key] = folder / f"page-{page}.png" if proc.returncode == 0 else None
            if done[key]:
                made.append((figure.name, r["document"], page, done[key]))
    return made


# ---------------------------------------------------------------- baseline

def baseline_of(rows):
    return {"mode": "default", "answer_words": ANSWER_WORDS,
            "documents": {r["document"]: {"figures": r["figures"], "pages": r["pages_of"]} for r in rows}}


def write_baseline(rows, path=BASELINE):
    path = Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(baseline_of(rows), f, indent=1, sort_keys=True, ensure_ascii=False)
        f.write("\n")


def load_baseline(path=BASELINE):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def compare(rows, baseline):
    """(worse, better, unmatched): one text line a document's figure that is
    worse than its baseline past the tolerance, or better than it past it."""
    worse, better, unmatched = [], [], []
    known = baseline["documents"]
    for r in rows:
        base = known.get(r["document"])
        if base is None:
            unmatched.append(f"{r['document']}: not in the baseline (rewrite it: tools/corpus_run.py "
                             f"--write-baseline)")
            continue
        for figure in FIGURES:
            was, now = base["figures"].get(figure.name), r["figures"].get(figure.name)
            if r["figures"].get("error") and figure.name != "error":
                continue  # a failed save has no other figure: "error" names it
            pages = ", ".join(str(p) for p in r["pages_of"].get(figure.name, [])) or "-"
            line = (f"{r['document']}: {figure.name} {value_text(figure.name, was)} -> "
                    f"{value_text(figure.name, now)}")
            if was is not None and now is None:
                worse.append(f"{line} (the figure is gone)")
                continue
            by = figure.worse_by(was, now)
            if by is not None and by > 0:
                slack = max(figure.absolute, figure.relative * abs(was))
                worse.append(f"{line} (tolerance {value_text(figure.name, slack)}; pages now {pages})")
                continue
            gain = figure.better_by(was, now)
            if gain is not None and gain > 0:
                was_pages = ", ".join(str(p) for p in base.get("pages", {}).get(figure.name, [])) or "-"
                better.append(f"{line} (pages then {was_pages}, now {pages})")
    return worse, better, unmatched


# ---------------------------------------------------------------- main

def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out")
    parser.add_argument("--jobs", type=int, default=usable_cores())
    parser.add_argument("--layout", choices=LAYOUTS)
    parser.add_argument("--renders", type=int, default=5)
    parser.add_argument("--no-structure", action="store_true")
    parser.add_argument("--compare", action="store_true")
    parser.add_argument("--write-baseline", action="store_true")
    parser.add_argument("names", nargs="*")
    args = parser.parse_args(argv)
    if args.layout and (args.compare or args.write_baseline):
        parser.error("the baseline holds the default mode: --compare and --write-baseline take no --layout")
    sources = corpus_documents()
    if args.names:
        sources = [s for s in sources if any(n in s.name for n in args.names)]
    if not sources:
        sys.exit("no document to run")
    out_dir = Path(args.out or ("/tmp/zvk-corpus-run" + (f"-{args.layout}" if args.layout else "")))
    if (out_dir / "outputs").exists():
        shutil.rmtree(out_dir / "outputs")
    if (out_dir / "renders").exists():
        shutil.rmtree(out_dir / "renders")

    def progress(row, done, total):
        f = row["figures"]
        state = row["save"]["error"] or f"prose {value_text('prose', f.get('prose'))}"
        print(f"[{done}/{total}] {row['document']}: {state}", file=sys.stderr, flush=True)

    start = time.perf_counter()
    rows = run(sources, out_dir, args.jobs, args.layout, not args.no_structure, progress)
    seconds = time.perf_counter() - start
    with open(out_dir / "rows.jsonl", "w", encoding="utf-8") as f:
        for r in rows:
            f.write(json.dumps(r, ensure_ascii=False, default=str) + "\n")
    title = "Corpus run, " + (f"bilingual {args.layout}" if args.layout else "default mode")
    (out_dir / "table.md").write_text(markdown(rows, title, seconds), encoding="utf-8")
    print(f"{len(rows)} documents in {seconds:.0f} s; {out_dir / 'rows.jsonl'}, {out_dir / 'table.md'}")
    if args.renders:
        made = render_worst(rows, out_dir, args.renders, args.layout == "alternating")
        print(f"{len(made)} renders in {out_dir / 'renders'}")
    status = 0
    if args.compare:
        worse, better, unmatched = compare(rows, load_baseline())
        for title, lines in (("worse than the baseline", worse), ("better than the baseline", better),
                             ("not compared", unmatched)):
            if lines:
                print(f"{title}:")
                for line in lines:
                    print("  " + line)
        status = 1 if worse else 0
    if args.write_baseline:
        write_baseline(rows)
        print(f"baseline written: {BASELINE}")
    return status


if __name__ == "__main__":
    sys.exit(main())
