"""A paragraph's first line is set centred only where the source centres it.
A crop of a corpus page (page 10 of 0807.3577, cut out with qpdf): the first
line of a paragraph, indented and running to the column's right edge, is a
text of its own (the lines under it are not joined to it), and its middle
lies near the page's middle; it was taken for a centred title line and its
translation set centred, in the middle of the column. Saved against the
stand-in service, read back with pdfminer.six."""

import subprocess

import pytest

import zentavolurmix as z

from pdf_fixtures import cjk_chars, cjk_fonts_present

# The body's left edge and its paragraphs' first-line indent; the running
# head, the figure and its caption stand over BODY_TOP.
LEFT = 60.0
INDENT = 81.8
BODY_TOP = 500.0


def test_an_indented_first_line_near_the_page_middle_keeps_its_indent(tmp_path, corpus, llm_env):
    """The line "It is possible that the volume deceleration parameter qvol
    becomes negative only after" (baseline 245.6, from 81.8 to 514.3)."""
    pytest.importorskip("pdfminer")
    source = tmp_path / "page10.pdf"
    subprocess.run(["qpdf", str(corpus / "papers" / "0807.3577.pdf"), "--pages", ".", "10", "--", str(source)],
                   check=True)
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    starts = {}
    for ch in cjk_chars(output):
        if ch.matrix[5] < BODY_TOP:
            baseline = round(ch.matrix[5], 1)
            starts[baseline] = min(starts.get(baseline, ch.x0), ch.x0)
    assert len(starts) > 10, starts
    # Every line of the body flush at the column's edge or indented as a
    # paragraph's first line: none set centred.
    assert all(min(abs(x - LEFT), abs(x - INDENT)) <= 2 for x in starts.values()), starts
