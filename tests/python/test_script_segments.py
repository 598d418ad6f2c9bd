"""Exponents and indices set at script size stay in their paragraph's
translation unit: an exponent at the start of a line and an index in a right
column whose baseline sorts after the left column's line are cut off as lines
of their own by the line grouping, and must go back to the line they belong
to rather than become units of their own."""

import json

import pytest
import zentavolurmix as z

LEFT = [
    "The mass of the scalar field is taken to",
    "be ultra light, and it obeys an equation",
    "eV) of state whose pressure stays small,",
    "so that the field behaves like cold dust",
    "on the scales of galaxies and clusters.",
]
RIGHT = [
    "The growth of the perturbation follows x",
    "at early times, and the second mode dies",
    "out before the matter era begins at all.",
]


def two_column_page(path, exponent_line, index_drop):
    """Two paragraphs in 10 pt Times: the left one's third line starts with
    "(~ 10" and a raised 7 pt exponent "-22"; the right one, whose baselines
    lie 0.7 above the left column's, ends its first line with an x and a 7 pt
    index "1" lowered by `index_drop`."""
    from reportlab.pdfgen import canvas
    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    y = 700
    for i, line in enumerate(LEFT):
        x = 72
        if i == exponent_line:
            c.setFont("Times-Roman", 10)
            c.drawString(x, y, "(~ 10")
            x += c.stringWidth("(~ 10", "Times-Roman", 10)
            c.setFont("Times-Roman", 7)
            c.drawString(x, y + 3.6, "-22")
            x += c.stringWidth("-22", "Times-Roman", 7) + 2.5
        c.setFont("Times-Roman", 10)
        c.drawString(x, y, line)
        y -= 12
    y = 700.7
    for i, line in enumerate(RIGHT):
        c.setFont("Times-Roman", 10)
        c.drawString(320, y, line)
        if i == 0:
            c.setFont("Times-Roman", 7)
            c.drawString(320 + c.stringWidth(line, "Times-Roman", 10), y - index_drop, "1")
        y -= 12
    c.showPage()
    c.save()
    return path


@pytest.mark.parametrize("exponent_line, index_drop", [(2, 1.5), (0, 2.5)])
def test_scripts_stay_in_their_paragraph(tmp_path, llm_env, exponent_line, index_drop):
    pdf = two_column_page(tmp_path / "scripts.pdf", exponent_line, index_drop)
    result = json.loads(z.translate(str(pdf), '{"jobs": 1}'))
    glyphs = result["glyphs"]
    records = result["translations"]
    small = [g for g in glyphs if abs(g["font_size"] - 7) < 0.01 and g["unicode"].strip()]
    assert [g["unicode"] for g in small] == ["-", "2", "2", "1"]
    holder = {gid: i for i, r in enumerate(records) for gid in r["glyph_ids"]}
    # Each script glyph is translated with the glyph it is attached to (the
    # "0" of "10", the "x"), in the unit of that glyph's paragraph.
    for g in small:
        base = base_of(glyphs, g)
        assert base["unicode"] == ("x" if g["unicode"] == "1" else "0")
        assert g["id"] in holder and holder[g["id"]] == holder.get(base["id"]), records[holder[g["id"]]]["source"]
    assert holder[small[0]["id"]] == holder[glyph_at(glyphs, 72, 700 - 12 * exponent_line)]
    assert holder[small[3]["id"]] == holder[glyph_at(glyphs, 320, 700.7)]
    # The exponent goes with its number as one formula: its token stands
    # where "10-22" stood, and no digit of it is left in the text.
    source = records[holder[small[0]["id"]]]["source"]
    assert "(~ \u27e60\u27e7" in source and "10" not in source and "22" not in source, source


def base_of(glyphs, script):
    """The full-size glyph that ends nearest left of where `script` starts,
    on its line."""
    left = script["bbox"][0]
    near = [g for g in glyphs if abs(g["font_size"] - 10) < 0.01 and abs(g["matrix"][5] - script["matrix"][5]) < 5
            and g["bbox"][2] <= left + 0.5]
    return max(near, key=lambda g: g["bbox"][2])


def glyph_at(glyphs, x, y):
    """The id of the glyph whose origin lies at (x, y): a line's first."""
    return next(g["id"] for g in glyphs if abs(g["matrix"][4] - x) < 0.01 and abs(g["matrix"][5] - y) < 0.01)
