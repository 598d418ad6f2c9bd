"""Lines of a ragged-right paragraph in a narrow column run on as those of a
wide column do, although a short line may stand above a longer one: each
line broke where its next word would not fit. A short line after which the
next line's first word would have fitted ends its paragraph."""

import json

import pytest
import zentavolurmix as z

# Paragraphs of an abstract, set 9 pt in a column 20 em (180 pt) wide.
PARAGRAPHS = [
    "Starting in May 2009, searches of the following databases were undertaken: Medline (1966 to "
    "April 2009), Embase (1980 to April 2009), the Cochrane library (1800 to June 2008) and the "
    "Chinese National Knowledge Infrastructure Database (January 1970 to April 2009). Changes in "
    "haemoglobin concentrations and serum ferritin concentrations were recorded for intervention "
    "and control groups.",
    "Eight studies met the inclusion criteria. All studies were performed in Asia, an area with a "
    "high incidence of anaemia and infection. The pooled analysis of eight studies showed that "
    "eradication therapy can improve anaemia, since changes in haemoglobin and ferritin "
    "concentrations in the intervention groups were higher than in controls.",
]
# A short line ending no sentence over a longer one: the first word of the
# longer line would have fitted after it, so no ragged-right break stands
# there; they are a label and its text, two units.
ENTRIES = ["Primary outcome", "change of haemoglobin from baseline to week 12"]
SIZE = 9
WIDTH = 180


def wrap(text):
    """Greedy ragged-right breaking: each line takes words while they fit."""
    from reportlab.pdfbase.pdfmetrics import stringWidth

    lines, line = [], ""
    for word in text.split():
        trial = f"{line} {word}" if line else word
        if line and stringWidth(trial, "Times-Roman", SIZE) > WIDTH:
            lines.append(line)
            line = word
        else:
            line = trial
    return lines + [line]


def draw_column(path, indent):
    """The paragraphs at x = 72, baselines 11 pt apart, each paragraph's
    first line indented by `indent` points, then the list of entries."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    c.setFont("Times-Roman", SIZE)
    y = 720
    for text in PARAGRAPHS:
        for i, line in enumerate(wrap(text)):
            c.drawString(72 + (indent if i == 0 else 0), y, line)
            y -= 11
    y -= 11
    for entry in ENTRIES:
        c.drawString(72, y, entry)
        y -= 11
    c.showPage()
    c.save()


@pytest.mark.parametrize("indent", [0, 9], ids=["flush", "indented"])
def test_ragged_lines_of_a_narrow_column_run_on(tmp_path, llm_env, indent):
    pytest.importorskip("reportlab")
    lines = [line for text in PARAGRAPHS for line in wrap(text)]
    # The fixture shows the case: a line shorter than the one under it by
    # more than two em, ending no sentence.
    from reportlab.pdfbase.pdfmetrics import stringWidth

    widths = [stringWidth(line, "Times-Roman", SIZE) for line in lines]
    assert any(b - a > 2.2 * SIZE and not l.endswith(".") for a, b, l in zip(widths, widths[1:], lines))
    pdf = tmp_path / "column.pdf"
    draw_column(pdf, indent)
    result = json.loads(z.translate(str(pdf), '{"jobs": 1}'))
    sources = [" ".join(r["source"].split()) for r in result["translations"]]
    assert sources == PARAGRAPHS + ENTRIES, sources
