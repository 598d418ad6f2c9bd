"""An inline formula set wholly in a font without text (dvips's nameless
Type3 fonts: no character map, glyph names that read as nothing) and broken
after its last sign at the end of a line: "reached in O(dN^{1/d})", with the
sentence reading on at the next line. Its closing bracket stands beyond a
word's reach of any text, after signs only. The formula moves with its
sentence as one, or stays as it was with the text around it: never its
first signs moved into the translation while its closing bracket stays at
the line's end, where the translation runs into it.

The page is hand-written; the prose is in Helvetica, each sign of the
formula a filled box of its own width."""

import json
import re

import zentavolurmix as z

from pdf_fixtures import build_pdf, stream

SIZE = 10.0
# Helvetica's widths of the prose's characters, in thousandths of the size.
HELVETICA = {" ": 278, ".": 278, ",": 278, ";": 278, "f": 278, "i": 222, "j": 222, "l": 222, "t": 278, "r": 333,
             "m": 833, "w": 722, "A": 667, "P": 667, "T": 611, "W": 944}

LINE_BEFORE = "Pastry routes to the numerically closest node in a bounded number of steps,"
LEAD = "while in a d-dimensional space any node can be reached in"
LINES_AFTER = [
    "routing hops, and the routing table does not grow with the size of the network,",
    "so each node keeps only a few entries for every level of the routing table.",
]
# The formula's signs: (code, width in thousandths, size, rise).
FORMULA = [(0x4F, 780, 10, 0), (0x28, 390, 10, 0), (0x64, 520, 10, 0), (0x4E, 800, 10, 0),
           (0x31, 500, 7, 3.6), (0x2F, 500, 7, 3.6), (0x64, 520, 7, 3.6), (0x29, 390, 10, 0)]


def text_width(text):
    return sum(HELVETICA.get(c, 556) for c in text) * SIZE / 1000


def nameless_type3(first_id):
    """A Type3 font whose glyph names read as no character and which has no
    ToUnicode: the reader knows its codes but no text for them."""
    codes = sorted({code for code, *_ in FORMULA})
    widths_of = {code: width for code, width, *_ in FORMULA}
    first, last = codes[0], codes[-1]
    widths = " ".join(str(widths_of.get(code, 0)) for code in range(first, last + 1))
    differences = " ".join(f"{code} /q{code}" for code in codes)
    procs = " ".join(f"/q{code} {first_id + 1 + i} 0 R" for i, code in enumerate(codes))
    font = ("<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 -200 800 700] "
            f"/Resources << >> /FirstChar {first} /LastChar {last} /Widths [{widths}] "
            f"/Encoding << /Type /Encoding /Differences [{differences}] >> /CharProcs << {procs} >> >>")
    glyphs = [stream("", f"{widths_of[code]} 0 30 0 {widths_of[code] - 30} 680 d1 "
                         f"30 0 {widths_of[code] - 60} 680 re f".encode()) for code in codes]
    return [font] + glyphs


def make_page(path):
    ops = []
    y = 700.0
    ops.append(f"BT /F1 {SIZE:g} Tf 1 0 0 1 72 {y:.2f} Tm ({LINE_BEFORE}) Tj ET")
    y -= 12
    ops.append(f"BT /F1 {SIZE:g} Tf 1 0 0 1 72 {y:.2f} Tm ({LEAD}) Tj ET")
    x = 72 + text_width(LEAD + " ")
    for code, width, size, rise in FORMULA:
        ops.append(f"BT /F2 {size:g} Tf 1 0 0 1 {x:.2f} {y + rise:.2f} Tm <{code:02x}> Tj ET")
        x += width * size / 1000
    for line in LINES_AFTER:
        y -= 12
        ops.append(f"BT /F1 {SIZE:g} Tf 1 0 0 1 72 {y:.2f} Tm ({line}) Tj ET")
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>",
        stream("", "\n".join(ops).encode()),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    ]
    objects += nameless_type3(len(objects) + 1)
    path.write_bytes(build_pdf(objects))
    return path


def drawn(path):
    return [g for g in json.loads(z.extract(str(path)))["glyphs"] if not g["invisible"] and not g["clipped"]]


def signs(glyphs):
    return [(g["char_code"][0], round(g["matrix"][4], 1), round(g["matrix"][5], 1))
            for g in glyphs if g["font_name"] == "F2"]


def test_the_fixture_draws_the_formula_without_text(tmp_path):
    source = make_page(tmp_path / "page.pdf")
    glyphs = drawn(source)
    formula = [g for g in glyphs if g["font_name"] == "F2"]
    assert [g["char_code"][0] for g in formula] == [code for code, *_ in FORMULA]
    assert all(g["unmapped"] for g in formula), formula
    # The closing bracket ends its line, further than a word space from the
    # last word.
    lead = [g for g in glyphs if g["font_name"] != "F2" and abs(g["matrix"][5] - 688) < 1]
    assert formula[-1]["matrix"][4] - max(g["matrix"][4] for g in lead) > 3 * SIZE


def test_a_formula_ending_its_line_moves_whole_or_stays_whole(tmp_path, llm_env):
    source = make_page(tmp_path / "page.pdf")
    before = signs(drawn(source))
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    glyphs = drawn(output)
    # The paragraph is translated.
    assert any(re.match(r"[\u4e00-\u9fff]", g["unicode"]) for g in glyphs)
    after = signs(glyphs)
    # Each sign is drawn once...
    assert sorted(code for code, _, _ in after) == sorted(code for code, _, _ in before), after
    # ... and either every one stands where it stood or none does.
    stayed = [sign for sign in after if sign in before]
    assert len(stayed) in (0, len(before)), (stayed, after)
