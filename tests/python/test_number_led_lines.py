"""A line of a paragraph that happens to open with a number ("8 weeks and
...") goes on with its paragraph; lines whose numbers label items (a stop
after the number, or a wide gap before the item's text) stay items of their
own."""

import json

import pytest
import zentavolurmix as z

PARAGRAPH = [
    "All the trials took two weeks to eradicate the infection, but the time",
    "for iron supplementation varied from study to study. Four weeks",
    "and 8 weeks were considered as time points to test the response",
    "to the intervention, so we divided the studies into 4 weeks and",
    "8 weeks and undertook a subanalysis. It turned out that the",
    "8 week iron supplement group had a much better response than",
    "the group treated for four weeks, in both measures of the blood.",
]
ITEMS = [
    "patients were enrolled from the wards of three hospitals",
    "blood was drawn before and after the treatment was given",
    "the measures were compared between the groups of patients",
]


def draw_page(path, lines):
    """10 pt Times lines 12 pt apart at the left margin; a line given as a
    (label, text) pair sets its label at the margin and its text 14 pt right
    of it."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    c.setFont("Times-Roman", 10)
    y = 700
    for line in lines:
        if isinstance(line, tuple):
            c.drawString(72, y, line[0])
            c.drawString(86, y, line[1])
        else:
            c.drawString(72, y, line)
        y -= 12
    c.showPage()
    c.save()


@pytest.mark.parametrize("lines, units", [
    (PARAGRAPH, 1),
    # Items with a wide gap after a bare number, and items numbered "1."
    ([(str(i + 1), text) for i, text in enumerate(ITEMS)], 3),
    ([f"{i + 1}. {text}" for i, text in enumerate(ITEMS)], 3),
], ids=["paragraph", "gap-labels", "stop-labels"])
def test_lines_opening_with_a_number(tmp_path, llm_env, lines, units):
    pdf = tmp_path / "page.pdf"
    draw_page(pdf, lines)
    result = json.loads(z.translate(str(pdf), '{"jobs": 1}'))
    sources = [r["source"] for r in result["translations"]]
    assert len(sources) == units, sources
    if units == 1:
        assert sources[0].startswith("All the trials") and sources[0].endswith("of the blood."), sources
