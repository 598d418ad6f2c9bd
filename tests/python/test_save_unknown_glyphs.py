"""Glyphs whose text the document does not tell. Old TeX papers made with
dvips embed Type3 fonts whose glyphs are named by the character of their
code: /a at 97, but the ligature ff at 11 (/#0b) and the en dash at 123
(/{), whose names read as no text or as a wrong one. A translated line must
not lose them: "effective" re-set as "eective", or "pp. 302–310" as
"302310", one wrong number made of two. Each such glyph is drawn again from
its own font, where the translation carries it.

The page is hand-written; each glyph is a filled box of its own width."""

import json
import re

import pytest
import zentavolurmix as z

from pdf_fixtures import build_pdf, stream

FF, EN_DASH = 11, 123

# The paragraph, with "\x0b" for the ff ligature and "{" for the en dash as
# TeX's OT1 text fonts set them.
LINES = [
    "The method gives an e\x0bective ranking of the documents in each run of",
    "the system, as earlier reports on the same test collection have shown in",
    "detail: see the proceedings of the conference, pages 302{310, and the",
    "later account of the runs by the same authors, which also covers the",
    "weights that the system gives to the terms of each query of the test.",
]

# A bibliography after it: its entries stay English, and a line of an entry
# that is no prose was drawn again by its text in the output face.
REFERENCES = [
    "",
    "References",
    "[1] Robertson S and Walker S. Some simple e\x0bective",
    "methods. In: Proc. SIGIR, Dublin 1994. (p302{310)",
    "[2] Evans D and Le\x0berts R. Design of the CLARIT{TREC",
    "system. In: Proc. TREC, Gaithersburg 1994. p137{150.",
]


def pdf_name(code):
    ch = chr(code)
    return "/" + (ch if ch.isalnum() else f"#{code:02x}")


def pdf_string(text):
    return "(" + "".join(f"\\{ord(c):03o}" if not c.isalnum() and c != " " else c for c in text) + ")"


def width(code):
    """Glyph widths of a proportional face (an i narrower than an m): a font
    of one width is taken for a typewriter's, whose lines are listings."""
    return 12 + code * 7 % 13


def self_named_type3_page(path, lines=LINES):
    """One page of LINES in a Type3 font under dvips's mirrored matrix whose
    Differences name every glyph by the character of its code, ligature
    and dash included; no ToUnicode."""
    codes = sorted({ord(c) for c in "".join(lines) + "abcdefghijklmnopqrstuvwxyz,." if c != " "})
    ops = []
    for i, line in enumerate(lines):
        if not line:
            continue
        words = [pdf_string(w) for w in line.split(" ")]
        ops.append(f"BT /T1 0.24 Tf 1 0 0 -1 72 {700 - 14 * i} Tm [{' -12000 '.join(words)}] TJ ET")
    content = "\n".join(ops).encode()
    first, last = codes[0], codes[-1]
    widths = " ".join(str(width(code)) if code in codes else "0" for code in range(first, last + 1))
    differences = " ".join(f"{code} {pdf_name(code)}" for code in codes)
    base = 6
    char_procs = " ".join(f"{pdf_name(code)} {base + i} 0 R" for i, code in enumerate(codes))
    procedures = [stream("", f"{width(c)} 0 1 0 {width(c) - 2} 28 d1 1 0 {width(c) - 3} 28 re f".encode())
                  for c in codes]
    path.write_bytes(build_pdf([
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /T1 5 0 R >> >> >>",
        stream("", content),
        "<< /Type /Font /Subtype /Type3 /FontMatrix [1 0 0 -1 0 0] /FontBBox [0 0 20 28] "
        f"/Resources << >> /FirstChar {first} /LastChar {last} /Widths [{widths}] "
        f"/Encoding << /Type /Encoding /Differences [{differences}] >> /CharProcs << {char_procs} >> >>",
    ] + procedures))
    return path


def drawn(path):
    return [g for g in json.loads(z.extract(str(path)))["glyphs"] if not g["invisible"] and not g["clipped"]]


def type3_codes(glyphs):
    return [g["char_code"][0] for g in glyphs if g["font_name"] == "T1"]


def test_the_fixture_draws_ligature_and_dash_without_text(tmp_path):
    source = self_named_type3_page(tmp_path / "page.pdf")
    glyphs = drawn(source)
    unknown = [g for g in glyphs if g["char_code"][0] in (FF, EN_DASH)]
    assert [g["char_code"][0] for g in unknown] == [FF, EN_DASH]
    assert all(g["unmapped"] for g in unknown), unknown


@pytest.mark.parametrize("answer", [pytest.param({"answer_words": 1.6, "keep_numbers": True}, id="translation-length"),
                                    pytest.param({"word_for_word": True}, id="word-for-word")])
def test_unknown_glyphs_of_a_translated_line_are_not_lost(tmp_path, llm_env, answer):
    source = self_named_type3_page(tmp_path / "page.pdf")
    llm_env.command(answer)
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    glyphs = drawn(output)
    # The paragraph is translated: its words are no longer drawn in T1.
    assert any(re.match(r"[\u4e00-\u9fff]", g["unicode"]) for g in glyphs)
    # The ligature and the dash are each drawn once, from their own font.
    codes = type3_codes(glyphs)
    assert codes.count(FF) == 1 and codes.count(EN_DASH) == 1, codes
    # The two numbers stay two: the dash's glyph stands between them, and
    # no number of the output reads as the two run together.
    text = "".join(g["unicode"] or "?" for g in sorted(glyphs, key=lambda g: (-g["matrix"][5], g["matrix"][4]))
                   if g["unicode"] != " ")
    assert "302310" not in text, text
    dash = next(g for g in glyphs if g["font_name"] == "T1" and g["char_code"] == [EN_DASH])
    line = sorted((g for g in glyphs if g["page_index"] == dash["page_index"]
                   and abs(g["matrix"][5] - dash["matrix"][5]) < 2 and g is not dash), key=lambda g: g["matrix"][4])
    before = "".join(g["unicode"] for g in line if g["matrix"][4] < dash["matrix"][4])
    after = "".join(g["unicode"] for g in line if g["matrix"][4] > dash["matrix"][4])
    assert before.rstrip().endswith("302") and after.lstrip().startswith("310"), (before, after)


def test_unknown_glyphs_of_a_kept_reference_line_are_not_lost(tmp_path, llm_env):
    source = self_named_type3_page(tmp_path / "page.pdf", LINES + REFERENCES)
    llm_env.command({"answer_words": 1.6, "keep_numbers": True})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    glyphs = drawn(output)
    assert any(re.match(r"[\u4e00-\u9fff]", g["unicode"]) for g in glyphs)
    # Every ligature and dash of the page is still drawn from its own font.
    codes = type3_codes(glyphs)
    drawn_codes = [ord(c) for c in "".join(LINES + REFERENCES)]
    assert codes.count(FF) == drawn_codes.count(FF) and codes.count(EN_DASH) == drawn_codes.count(EN_DASH), codes
    # No line of the bibliography reads two of its numbers as one.
    text = "".join(g["unicode"] or "?" for g in sorted(glyphs, key=lambda g: (-g["matrix"][5], g["matrix"][4]))
                   if g["unicode"] != " ")
    for merged in ("302310", "137150", "Leerts", "eective"):
        assert merged not in text, (merged, text)
