"""Numbers of a formula set with signs that have no text. A dvips paper's
nameless Type3 fonts name each glyph by the character of its code, so the
math italic's period (at 58) and comma (at 59), the symbol font's minus (at
0) and the roman's "=" read as no text. Between such signs the digits of
"BM25(0.8, -1.0, 1.0)" stand apart like page numbers of a contents line,
yet setting them again from their text alone reads "-1.0" as "10", a wrong
number, with the period gone. They keep their source drawing, and so does
every sign beside them.

The page is hand-written; each glyph is a filled box of its own width."""

import json

import zentavolurmix as z

from pdf_fixtures import build_pdf, stream

SIZE = 10.0
SPACE = 3.3

# Text of the roman (F1), glyphs of the math italic (F2), the symbol font's
# minus (F3). "." and "," of a formula are the math italic's, at 58 and 59.
PERIOD, COMMA, MINUS, EQUALS = ":", ";", "\x00", "="

PROSE = [
    "There was little difference between the weighting functions which were",
    "tried in the runs, and possibly a further small improvement between and",
]
PROSE_AFTER = [
    "by setting the weights still higher than in the first runs of the system",
    "on the routing topics, as the tables of results for each run will show.",
]
# A line of prose with the formulas in it: (font, text) pieces, None for a
# word space.
FORMULA_LINE = [
    ("F2", "BM"), ("F1", "25(0"), ("F2", PERIOD), ("F1", "8"), ("F2", COMMA), None,
    ("F3", MINUS), ("F1", "1"), ("F2", PERIOD), ("F1", "0"), ("F2", COMMA), None, ("F1", "1"), ("F2", PERIOD),
    ("F1", "0)"), None, ("F1", "("), ("F1", EQUALS), ("F2", "BM"), ("F1", "11)"), None, ("F1", "with"), None, ("F2", "k"), ("F1", "3"), None, ("F1", EQUALS), None, ("F1", "2"),
    None, ("F1", "in"), None, ("F1", "the"), None, ("F1", "tables"),
]
# Variables of the math italic elsewhere on the page, each standing alone,
# so that the nameless font reads as a math font by its use.
VARIABLES = "x y n r R N w q"


def units(ch):
    return 280 if ch in "fijlrt.,;:()" else 830 if ch in "mwMWN" else 520


def pdf_name(ch):
    return "/" + (ch if ch.isalnum() else f"#{ord(ch):02x}")


def escape(text):
    return "".join(f"\\{ord(c):03o}" if not c.isalnum() else c for c in text)


def type3_font(chars):
    """A nameless Type3 font whose glyphs are named by the characters of
    their codes, as dvips names them."""
    codes = sorted({ord(c) for c in chars})

    def build(first_id):
        first, last = codes[0], codes[-1]
        widths = " ".join(str(units(chr(c))) if c in codes else "0" for c in range(first, last + 1))
        differences = " ".join(f"{c} {pdf_name(chr(c))}" for c in codes)
        procs = " ".join(f"{pdf_name(chr(c))} {first_id + 1 + i} 0 R" for i, c in enumerate(codes))
        font = ("<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 900 700] "
                f"/Resources << >> /FirstChar {first} /LastChar {last} /Widths [{widths}] "
                f"/Encoding << /Type /Encoding /Differences [{differences}] >> /CharProcs << {procs} >> >>")
        return [font] + [stream("", f"{units(chr(c))} 0 20 0 {units(chr(c)) - 20} 650 d1 "
                                f"20 0 {units(chr(c)) - 40} 650 re f".encode()) for c in codes]
    return build


def show(font, text, x, y):
    return f"BT /{font} {SIZE:g} Tf 1 0 0 1 {x:.2f} {y:.2f} Tm ({escape(text)}) Tj ET"


def make_page(path):
    ops = []
    chars = {"F1": set(), "F2": set(), "F3": set()}

    def words(font, line, y):
        x = 72.0
        for word in line.split(" "):
            ops.append(show(font, word, x, y))
            chars[font].update(word)
            x += sum(units(c) for c in word) * SIZE / 1000 + SPACE

    y = 700.0
    for line in PROSE:
        words("F1", line, y)
        y -= 12
    x = 72.0
    for piece in FORMULA_LINE:
        if piece is None:
            x += SPACE
            continue
        font, text = piece
        ops.append(show(font, text, x, y))
        chars[font].update(text)
        x += sum(units(c) for c in text) * SIZE / 1000
    formula_y = y
    y -= 12
    for line in PROSE_AFTER:
        words("F1", line, y)
        y -= 12
    # The variables, set alone in a display under the text.
    words("F2", VARIABLES, y - 20)
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        None,
        stream("", "\n".join(ops).encode()),
    ]
    ids = []
    for font in ("F1", "F2", "F3"):
        ids.append(len(objects) + 1)
        objects += type3_font("".join(sorted(chars[font])))(len(objects) + 1)
    objects[2] = ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << "
                  + " ".join(f"/F{i + 1} {fid} 0 R" for i, fid in enumerate(ids)) + " >> >> >>")
    path.write_bytes(build_pdf(objects))
    return path, formula_y


def line_glyphs(path, y):
    glyphs = json.loads(z.extract(str(path)))["glyphs"]
    return sorted((g for g in glyphs if abs(g["matrix"][5] - y) < 1 and not g["invisible"] and not g["clipped"]),
                  key=lambda g: g["matrix"][4])


def source_drawn(g, font, code):
    return g["font_name"] == font and g["char_code"] == [code]


def test_numbers_beside_signs_without_text_keep_their_drawing(tmp_path, llm_env):
    source, y = make_page(tmp_path / "page.pdf")
    before = line_glyphs(source, y)
    periods = [g for g in before if source_drawn(g, "F2", ord(PERIOD))]
    equals = [g for g in before if source_drawn(g, "F1", ord(EQUALS))]
    # The fixture's signs read as no text, as dvips's do.
    assert len(periods) == 3 and len(equals) == 2
    assert all(g["unmapped"] for g in periods + equals)

    llm_env.command({"answer_words": 1.6, "keep_numbers": True})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    after = line_glyphs(output, y)
    # The paragraph is translated.
    assert any(0x4E00 <= ord(c) <= 0x9FFF for g in line_glyphs(output, 700.0) for c in g["unicode"])
    # Every period and "=" of the line is still drawn from its own font.
    assert len([g for g in after if source_drawn(g, "F2", ord(PERIOD))]) == 3
    assert len([g for g in after if source_drawn(g, "F1", ord(EQUALS))]) == 2
    # "-1.0" stays "1", its period, "0": the digits as the source draws them,
    # no "10" set from their text with the period left out.
    minus = next(g for g in before if g["font_name"] == "F3")
    one, period, zero = [g for g in before if g["matrix"][4] > minus["matrix"][4]][:3]
    assert (one["unicode"], period["unmapped"], zero["unicode"]) == ("1", True, "0")
    for digit in (one, zero):
        assert any(g["font_name"] == "F1" and g["unicode"] == digit["unicode"]
                   and abs(g["matrix"][4] - digit["matrix"][4]) < 0.5 for g in after), (digit, after)
    # Nowhere on the line do two digits run together across a period.
    text = "".join(g["unicode"] if g["unicode"] else "." for g in after)
    assert "10" not in text, text
