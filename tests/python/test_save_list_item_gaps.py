"""The items of a list keep the source's gaps between them after save: each
item's translation starts under the one above it as far below as the
source's item did, also where a formula's slot splits an item's first line
(its part after the slot starts right of where the item's short last line
ends, which is no column of its own). A page cut out of a corpus paper with
qpdf, saved against the stand-in service at a real translation's length,
read back with pdfminer.six."""

import subprocess

import pytest

from pdf_fixtures import pdf_chars, saved_page_chars

# Each case: the paper, its page, and the labels that open its items (in the
# left column, starting between LABEL_X). P07-1088's third and fourth items
# hold the n of n-gram, moved into a slot on their first line.
CASES = [
    ("P07-1088.pdf", 2, ["\u2022", "\u2022", "\u2022", "\u2022"]),
]
# The left column, and where its items' labels start.
COLUMN = (60.0, 300.0)
LABEL_X = (78.0, 90.0)


def in_column(ch):
    return COLUMN[0] <= ch.x0 < COLUMN[1]


def label_baselines(chars, labels):
    """The baselines of the labels, top down: lines of the column whose
    first characters, starting between LABEL_X, spell the label."""
    lines = {}
    for ch in chars:
        if in_column(ch) and ch.get_text().strip():
            lines.setdefault(round(ch.matrix[5], 1), []).append(ch)
    found = []
    for y in sorted(lines, reverse=True):
        line = sorted(lines[y], key=lambda c: c.x0)
        head = "".join(c.get_text() for c in line)
        if LABEL_X[0] <= line[0].x0 <= LABEL_X[1] and head.startswith(labels[len(found)]):
            found.append(y)
            if len(found) == len(labels):
                break
    return found


def gaps_above(chars, baselines, placed):
    """For each label after the first: how far above it the lowest line
    above it stands (lines of `placed` characters of the column, from half
    a line over the label up)."""
    ys = sorted({round(ch.matrix[5], 1) for ch in chars if in_column(ch) and placed(ch)})
    gaps = []
    for y in baselines[1:]:
        above = [v for v in ys if v > y + 5.0]
        gaps.append(round(min(above) - y, 1) if above else None)
    return gaps


def is_cjk(ch):
    return "ZVKCJK" in ch.fontname


def is_math(ch):
    name = ch.fontname.split("+")[-1]
    return name.startswith("CM") and ch.get_text().strip() != ""


def save_page(tmp_path, corpus, llm_env, paper, page):
    def crop(path):
        subprocess.run(["qpdf", str(corpus / "papers" / paper), "--pages", ".", str(page), "--", str(path)],
                       check=True)

    output = saved_page_chars(tmp_path, llm_env, crop)
    return pdf_chars(tmp_path / "page.pdf"), output


def item_of(y, baselines):
    """The index of the item whose label is the nearest at or over y
    (within half a line over it), or None above the first."""
    found = None
    for k, b in enumerate(baselines):
        if y <= b + 5.0:
            found = k
    return found


def kept_glyphs_off_their_item(src, out, src_labels, out_labels):
    """Formula glyphs of the items drawn where the source has one of the
    same text and x (kept, not moved into a slot) but not as far under
    their item's label as there. Items run 45 pt under their label at most
    here (the last one's end is not known)."""
    wrong = []
    for ch in out:
        if not (in_column(ch) and is_math(ch)):
            continue
        k = item_of(ch.matrix[5], out_labels)
        if k is None or (k == len(out_labels) - 1 and ch.matrix[5] < out_labels[k] - 45):
            continue
        same = [s for s in src if in_column(s) and is_math(s) and s.get_text() == ch.get_text()
                and abs(s.x0 - ch.x0) <= 0.5 and item_of(s.matrix[5], src_labels) == k]
        if same and not any(abs((s.matrix[5] - src_labels[k]) - (ch.matrix[5] - out_labels[k])) <= 0.5
                            for s in same):
            wrong.append((ch.get_text(), round(ch.x0, 1), round(ch.matrix[5], 1)))
    return wrong


@pytest.mark.parametrize("paper, page, labels", CASES, ids=[c[0] for c in CASES])
def test_items_stand_as_far_apart_as_in_the_source(tmp_path, corpus, llm_env, paper, page, labels):
    pytest.importorskip("pdfminer")
    src, out = save_page(tmp_path, corpus, llm_env, paper, page)
    src_labels = label_baselines(src, labels)
    out_labels = label_baselines(out, labels)
    assert len(src_labels) == len(labels) and len(out_labels) == len(labels), (src_labels, out_labels)
    # The source's gap over each item: from the last line of the item above.
    want = gaps_above(src, src_labels, lambda ch: ch.get_text().strip() != "")
    # The output's: from the last translated line of the item above.
    got = gaps_above(out, out_labels, is_cjk)
    assert all(g is not None for g in got), (want, got)
    for w, g in zip(want, got):
        assert abs(w - g) <= 2.0, (want, got)
    # A formula kept in an item has gone where its item went.
    assert not kept_glyphs_off_their_item(src, out, src_labels, out_labels)
