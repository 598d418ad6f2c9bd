"""Translations stay in the structure of their page: a footnote under its
separator rule and a section heading on its line, when the text above them
takes fewer lines in Chinese than in English. Read back with pdfminer.six."""

import subprocess

import pytest

import zentavolurmix as z

from pdf_fixtures import cjk_chars

FIRST_Y = 420.0    # the first paragraph's first baseline; lines 12 apart
HEADING_Y = 312.0  # the second heading, 24 under the first paragraph's last line
RULE_Y = 200.0     # the note's separator, 14 under the second paragraph's last line

FIRST = [
    "The cells of the culture were loaded with a calcium dye and imaged",
    "at a rate of one frame per second while the medium was kept at room",
    "temperature, so that the waves could be followed for hours on end.",
    "Every recording began with a minute of rest before the stimulus, and",
    "the responses of the cells near the pipette were measured against",
    "those of the cells at the far edge of the dish in the same field.",
    "The waves spread at a constant speed from the site of the stimulus",
    "and stopped at the edge of the field after about twenty seconds.",
]
SECOND = [
    "We counted the cells that responded in each field of view and took",
    "the mean over all fields of a dish as the measure of its response.",
    "Fields with fewer than ten cells were left out of the count, since",
    "a single cell that failed to respond there would weigh too much in",
    "the mean; the same rule held for the recordings of the second set",
    "of dishes, which were imaged a week later with the same settings.",
    "The counts of both sets were pooled before the tests were run.",
    "Every dish was counted by two of us who did not know its group.",
]
NOTE = [
    "1 The dye was bought from the usual supplier of the laboratory and",
    "kept in the dark at four degrees until the day of the recording.",
]


def structure_page(path):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Helvetica-Bold", 12)
    c.drawString(72, FIRST_Y + 20, "1 Introduction")
    c.setFont("Helvetica", 10)
    for i, line in enumerate(FIRST):
        c.drawString(72, FIRST_Y - 12 * i, line)
    c.setFont("Helvetica-Bold", 12)
    c.drawString(72, HEADING_Y, "2 Methods")
    c.setFont("Helvetica", 10)
    for i, line in enumerate(SECOND):
        c.drawString(72, HEADING_Y - 20 - 12 * i, line)
    c.setLineWidth(0.4)
    c.line(72, RULE_Y, 200, RULE_Y)
    c.setFont("Helvetica", 8)
    for i, line in enumerate(NOTE):
        c.drawString(72, RULE_Y - 12 - 9 * i, line)
    c.showPage()
    c.save()


def placed_baselines(path):
    """The baselines of the characters drawn in our CJK fonts."""
    found = [round(c.matrix[5], 1) for c in cjk_chars(path) if c.get_text().strip()]
    return sorted(set(found), reverse=True)


def test_a_footnote_stays_under_its_rule_and_a_heading_on_its_line(tmp_path, llm_env):
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    # Short answers: each paragraph takes fewer lines than its source.
    llm_env.command({"answer_scale": 4})
    source = tmp_path / "page.pdf"
    structure_page(source)
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    if "ZVK" not in subprocess.run(["pdffonts", str(output)], capture_output=True, text=True).stdout:
        pytest.skip("no CJK font on this system")
    baselines = placed_baselines(output)
    # The note's translation is drawn under the rule, and nothing is drawn
    # up in the room the shorter second paragraph leaves over the rule.
    second_end = HEADING_Y - 20 - 12 * (len(SECOND) - 1)
    assert [y for y in baselines if y < RULE_Y], baselines
    assert not [y for y in baselines if RULE_Y < y < second_end - 1], baselines
    # The second heading's translation stands on its source line, not up in
    # the room the shorter first paragraph leaves.
    first_end = FIRST_Y - 12 * (len(FIRST) - 1)
    assert [y for y in baselines if HEADING_Y - 6 <= y <= HEADING_Y + 6], baselines
    assert not [y for y in baselines if HEADING_Y + 6 < y < first_end - 1], baselines
