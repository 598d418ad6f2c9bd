"""Old TeX papers made with dvips embed bitmap Type3 fonts with no name: the
reader knows them by resource names ("F1", "F2") that say nothing, so a
formula's math italic cannot be told from the body's roman by its name. It
is told by its use: its letters stand alone, as variables, where the body
sets words. A display set in such fonts (a fraction over its bar, a rule
"a => b") stays as it was drawn, with no Chinese over it, while the prose
around it, in the same nameless fonts, is translated.

The page is hand-written; each glyph is a filled box as wide as the
character is in a roman face, named after its character so that it reads as
text."""

import json

import pytest
import zentavolurmix as z

from pdf_fixtures import build_pdf, sent_texts, stream

SIZE = 10.0
SPACE = 3.3    # a word space of TeX
# Glyph widths in thousandths of the size, as a roman face varies them (a
# font of one width would read as a listing's).
NARROW, WIDE = "fijlrt.,;()/", "mwMWN"


def units(ch):
    return 280 if ch in NARROW else 830 if ch in WIDE else 520


def advance(text):
    return sum(units(c) for c in text) * SIZE / 1000

PROSE = [
    "The weight of a term is computed from its frequency in the collection",
    "and from the number of documents which are known to be relevant to the",
    "topic of the query; the formula below is the one used in all of our runs.",
]
PROSE_AFTER = [
    "This weight reduces to an inverse collection frequency weight when no",
    "relevance information is available, and it is used for every term of",
]

# Glyph names of the characters other than letters.
NAMES = {"(": "parenleft", ")": "parenright", "+": "plus", "-": "hyphen", ".": "period", ",": "comma",
         ";": "semicolon", "/": "slash", "=": "equal", "0": "zero", "5": "five"}


def glyph_name(ch):
    return ch if ch.isalpha() else NAMES[ch]


def type3_font(chars, names):
    """The objects of a nameless Type3 font over `chars` (codes are their
    ASCII values unless `names` gives (code, name) pairs): the font and its
    glyph procedures, to be numbered from `first_id`."""
    pairs = names or [(ord(c), glyph_name(c)) for c in sorted(set(chars))]
    def build(first_id):
        codes = [code for code, _ in pairs]
        first, last = min(codes), max(codes)
        by_code = dict(pairs)
        widths = " ".join(str(units(chr(code))) if code in by_code else "0" for code in range(first, last + 1))
        differences = " ".join(f"{code} /{name}" for code, name in pairs)
        procs = " ".join(f"/{name} {first_id + 1 + i} 0 R" for i, (_, name) in enumerate(pairs))
        font = ("<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 500 700] "
                f"/Resources << >> /FirstChar {first} /LastChar {last} /Widths [{widths}] "
                f"/Encoding << /Type /Encoding /Differences [{differences}] >> /CharProcs << {procs} >> >>")
        return [font] + [stream("", f"{units(chr(code))} 0 20 0 {units(chr(code)) - 20} 650 d1 "
                                f"20 0 {units(chr(code)) - 40} 650 re f".encode()) for code, _ in pairs]
    return build


def escape(text):
    return "".join("\\" + c if c in "()\\" else c for c in text)


def pieces_ops(pieces, x, y):
    """Draws (font, text) pieces from x on baseline y, each piece's words a
    space apart, the next piece a space after the last."""
    ops = []
    for font, text in pieces:
        for word in text.split(" "):
            if word:
                ops.append(f"BT /{font} {SIZE:g} Tf 1 0 0 1 {x:.2f} {y:.2f} Tm ({escape(word)}) Tj ET")
                x += advance(word)
            x += SPACE
    return ops


# The display: w = log of a fraction whose numerator and denominator are
# themselves quotients, as a probabilistic weight is set.
LEAD = [("F2", "w"), ("F1", "= log")]
NUMERATOR = [("F1", "("), ("F2", "r"), ("F1", "+0.5)/("), ("F2", "R"), ("F1", "-"), ("F2", "r"), ("F1", "+0.5)")]
DENOMINATOR = [("F1", "("), ("F2", "n"), ("F1", "-"), ("F2", "r"), ("F1", "+0.5)/("), ("F2", "N"), ("F1", "-"),
               ("F2", "n"), ("F1", "-"), ("F2", "R"), ("F1", "+"), ("F2", "r"), ("F1", "+0.5)")]
# A rewrite rule: a => b, the arrow a sign of a symbol font.
RULE = [("F2", "a"), ("F3", "M"), ("F2", "b")]


def squeeze(pieces):
    """The pieces as TeX sets a formula: no space between them."""
    return [(f, t.replace(" ", "")) for f, t in pieces]


def formula_ops(pieces, x, y):
    ops = []
    for font, text in pieces:
        ops.append(f"BT /{font} {SIZE:g} Tf 1 0 0 1 {x:.2f} {y:.2f} Tm ({escape(text)}) Tj ET")
        x += advance(text)
    return ops


def formula_width(pieces):
    return sum(advance(t) for _, t in pieces)


DISPLAY_TOP = 640.0
DISPLAY_BOTTOM = 575.0


def make_page(path):
    ops = []
    y = 700.0
    for line in PROSE:
        ops += pieces_ops([("F1", line)], 72, y)
        y -= 12
    # The fraction: numerator 6.8 over the display's baseline, denominator
    # 6.9 under it, the bar on the math axis between them.
    base = 610.0
    lead_w = formula_width(squeeze(LEAD))
    frac_w = max(formula_width(NUMERATOR), formula_width(DENOMINATOR))
    left = 306 - (lead_w + 4 + frac_w) / 2
    ops += formula_ops(squeeze(LEAD), left, base)
    frac_left = left + lead_w + 4
    ops += formula_ops(NUMERATOR, frac_left + (frac_w - formula_width(NUMERATOR)) / 2, base + 6.8)
    ops += formula_ops(DENOMINATOR, frac_left + (frac_w - formula_width(DENOMINATOR)) / 2, base - 6.9)
    ops.append(f"{frac_left:.2f} {base + 2.3:.2f} {frac_w:.2f} 0.4 re f")
    ops += formula_ops(RULE, 306 - formula_width(RULE) / 2, 585.0)
    y = 560.0
    for line in PROSE_AFTER:
        ops += pieces_ops([("F1", line)], 72, y)
        y -= 12
    content = "\n".join(ops).encode()

    text_chars = "".join(PROSE + PROSE_AFTER).replace(" ", "") + "".join(
        t for f, t in LEAD + NUMERATOR + DENOMINATOR if f == "F1").replace(" ", "")
    math_chars = "".join(t for f, t in LEAD + NUMERATOR + DENOMINATOR + RULE if f == "F2")
    fonts = [type3_font(text_chars, None), type3_font(math_chars, None),
             type3_font("", [(ord("M"), "arrowdblright")])]
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        None,
        stream("", content),
    ]
    ids = []
    for build in fonts:
        first_id = len(objects) + 1
        ids.append(first_id)
        objects += build(first_id)
    objects[2] = ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << "
                  + " ".join(f"/F{i + 1} {fid} 0 R" for i, fid in enumerate(ids)) + " >> >> >>")
    path.write_bytes(build_pdf(objects))
    return path


def is_cjk(text):
    return any(0x4E00 <= ord(c) <= 0x9FFF for c in text)


def in_display(g):
    return DISPLAY_BOTTOM <= g["matrix"][5] <= DISPLAY_TOP


def test_display_in_nameless_fonts_stays_while_prose_is_translated(tmp_path, llm_env):
    source = make_page(tmp_path / "page.pdf")
    before = json.loads(z.extract(str(source)))["glyphs"]
    drawn = sorted((g["unicode"], round(g["matrix"][4], 1), round(g["matrix"][5], 1))
                   for g in before if in_display(g))
    # The math italic's letters read as text: without the rule they were
    # words to translate.
    assert {"w", "r", "R", "n", "N", "a", "b", "\u21d2"} <= {t for t, _, _ in drawn}

    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    after = json.loads(z.extract(str(output)))["glyphs"]
    # The display's letters are no words: only the two paragraphs are sent.
    sent = sent_texts(llm_env)
    assert sorted(t.split(" ")[0] for t in sent) == ["The", "This"], sent
    # The prose is translated...
    assert sum(is_cjk(g["unicode"]) for g in after if g["matrix"][5] > DISPLAY_TOP) > 20
    assert sum(is_cjk(g["unicode"]) for g in after if g["matrix"][5] < DISPLAY_BOTTOM) > 10
    # ... the display keeps every glyph where it stood, and nothing is drawn
    # over it.
    assert not [g["unicode"] for g in after if in_display(g) and is_cjk(g["unicode"])]
    kept = sorted((g["unicode"], round(g["matrix"][4], 1), round(g["matrix"][5], 1))
                  for g in after if in_display(g))
    assert kept == drawn
