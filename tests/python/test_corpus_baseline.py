"""The corpus run held to its baseline: every corpus document is saved against
the stand-in service and judged by the reader checks and the structure checks
(tools/corpus_run.py); no document's figure may be worse than the committed
baseline (tests/python/golden/corpus-baseline.json) by more than the figure's
tolerance (tools/corpus_run.py FIGURES: 0.005 of prose English, 0.002 of the
numbers kept, a new failed save or a newly silent document, and for counts the
larger of a few items and 5 % of the baseline). The run itself is marked
`corpus` and runs apart, on the whole machine (scripts/test); rewrite the
baseline on purpose with `python3 tools/corpus_run.py --write-baseline`."""

import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools"))

import corpus_run  # noqa: E402


def row(document, **figures):
    return {"document": document, "figures": {"error": 0, **figures}, "pages_of": {"prose": [3]}}


def baseline(*rows):
    return corpus_run.baseline_of(list(rows))


# (figure, baseline value, new value, worse?, better?)
CHANGES = [
    ("prose", 0.010, 0.014, False, False),     # within 0.005
    ("prose", 0.010, 0.016, True, False),
    ("prose", 0.010, 0.002, False, True),
    ("prose", 0.010, 0.007, False, False),     # better within the tolerance is no change
    ("numbers_kept", 0.995, 0.994, False, False),
    ("numbers_kept", 0.995, 0.990, True, False),
    ("numbers_kept", 0.990, 1.0, False, True),
    ("code_translated", 0, 1, True, False),    # no slack on a count of zero
    ("new_overlaps", 0, 1, False, False),      # one pair of slack
    ("new_overlaps", 100, 104, False, False),  # 5 % of 100
    ("new_overlaps", 100, 106, True, False),
    ("silent", 0, 1, True, False),
    ("cjk_size", 0.90, 0.87, True, False),
    ("error", 0, 1, True, False),
    ("error", 1, 0, False, True),
]


@pytest.mark.parametrize("figure,was,now,worse,better", CHANGES)
def test_comparison_holds_each_figure_to_its_tolerance(figure, was, now, worse, better):
    found_worse, found_better, unmatched = corpus_run.compare(
        [row("a.pdf", **{figure: now})], baseline(row("a.pdf", **{figure: was})))
    assert bool(found_worse) == worse, found_worse
    assert bool(found_better) == better, found_better
    assert not unmatched
    for line in found_worse + found_better:
        assert line.startswith(f"a.pdf: {figure} ")


def test_comparison_names_the_pages_and_skips_figures_of_a_failed_save():
    worse, _, _ = corpus_run.compare([row("a.pdf", prose=0.3)], baseline(row("a.pdf", prose=0.1)))
    assert worse == ["a.pdf: prose 0.100 -> 0.300 (tolerance 0.005; pages now 3)"]
    failed = {"document": "a.pdf", "figures": {"error": 1}, "pages_of": {}}
    worse, _, _ = corpus_run.compare([failed], baseline(row("a.pdf", prose=0.1)))
    assert worse == ["a.pdf: error 0 -> 1 (tolerance 0; pages now -)"]
    # A figure that disappears while the save succeeded is worse too.
    worse, _, _ = corpus_run.compare([row("a.pdf", prose=None)], baseline(row("a.pdf", prose=0.1)))
    assert worse == ["a.pdf: prose 0.100 -> n/a (the figure is gone)"]


def test_a_document_missing_from_the_baseline_is_listed_not_failed():
    worse, better, unmatched = corpus_run.compare([row("new.pdf", prose=0.5)], baseline(row("a.pdf", prose=0.1)))
    assert not worse and not better
    assert unmatched and unmatched[0].startswith("new.pdf: not in the baseline")


@pytest.mark.corpus
def test_no_corpus_document_is_worse_than_its_baseline(tmp_path, capsys):
    assert corpus_run.BASELINE.exists(), "no baseline: python3 tools/corpus_run.py --write-baseline"
    sources = corpus_run.corpus_documents()
    assert len(sources) >= 150, f"only {len(sources)} corpus documents found under {corpus_run.CORPUS}"
    rows = corpus_run.run(sources, tmp_path, jobs=corpus_run.usable_cores())
    worse, better, unmatched = corpus_run.compare(rows, corpus_run.load_baseline())
    report = [f"corpus run: {len(rows)} documents, {len(worse)} figures worse than the baseline, "
              f"{len(better)} better"]
    for title, lines in (("worse", worse), ("better", better), ("not compared", unmatched)):
        report += [f"{title}:"] + [f"  {line}" for line in lines] if lines else []
    with capsys.disabled():
        print("\n" + "\n".join(report), flush=True)
    assert not worse, "\n".join(report)
