"""A table set tight beside a column of prose: each cell's lines stand under
0.9 of the type size apart, and the cells of the right column start a little
lower than those of the left. Walked by baseline, the prose line and the
other cell's line between a cell's two lines dragged the line's baseline
down, the cell's second line joined its first, and sorted left to right the
two were sent to the translator as their letters in turn. Each cell's lines
reach the translator whole and in order. A hand-made reportlab page."""

import json

import zentavolurmix as z

SIZE = 9.06
PITCH = 7.98  # 0.88 of the size
PROSE = [
    "Probabilistic considerations play no part in this problem; it is",
    "implicitly assumed that every state variable can be measured",
    "exactly at each instant of the interval, and it is customary to",
    "call the time of the last measurement the end of the interval.",
]
# Each cell's lines, top first; the right cell starts 3.5 lower.
LEFT_CELL = ["Transition matrix for the", "optimal estimation of the", "error in the state."]
RIGHT_CELL = ["Transition matrix under", "the optimal regulation", "of the state."]


def table_page(path):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    c.setFont("Times-Roman", SIZE)
    for i, text in enumerate(PROSE):
        c.drawString(64.8, 602.0 - 9.84 * i, text)
    for x, top, cell in ((339.5, 606.0, LEFT_CELL), (456.6, 602.5, RIGHT_CELL)):
        for i, text in enumerate(cell):
            c.drawString(x, top - PITCH * i, text)
    c.showPage()
    c.save()


def test_the_lines_of_a_tight_cell_reach_the_translator_in_order(tmp_path, llm_env):
    pdf = tmp_path / "table.pdf"
    table_page(pdf)
    result = json.loads(z.translate(str(pdf), '{"jobs": 1}'))
    sources = " | ".join(r["source"] for r in result["translations"])
    for line in LEFT_CELL + RIGHT_CELL + PROSE:
        assert line in sources, (line, sources)
