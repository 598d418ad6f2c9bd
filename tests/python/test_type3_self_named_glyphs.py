"""Bitmap Type3 fonts written by dvips name each glyph by the character of
its code: /a at 97, but also /1 at 49, /, at 44 and /[ at 91. Letters read
through the glyph list; digits and signs have no glyph-list name, and a
ToUnicode made from the names covers only the letters. A text font's digits
and the signs TeX's text fonts share with ASCII read as those characters, or
a reference label [OW97] reads as "OW" and a year drops out of its entry.
A symbol font names its glyphs the same way (cmsy's infinity is /1 at 49)
but sets few letters: its codes stay without text. Math italic sets mostly
letters too, but a period at 58 and a slash at 61, and it has no comma at 44
and period at 46: its digits read, its signs do not.

The pages are hand-written; each glyph is a filled box."""

import json

import pytest
import zentavolurmix as z

from pdf_fixtures import build_pdf, stream

TEXT_FONT_LINES = ["In pages 146-159, 1997.", "See [OW97] (part 2): done; ok? yes! a/b=c*d+e"]
TEXT_FONT_EXTRA = "abcdefghijklmnopqrstuvwxyzOW"

# A symbol font: a few calligraphic capitals, and signs at digit codes.
SYMBOL_LINES = ["A1B0C"]
# Math italic: letters, old-style digits, period at 58 and slash at 61.
MATH_ITALIC_LINES = ["xy:z=w2"]


def names_by_code(chars):
    return {ord(ch): ch for ch in sorted(set(chars)) if ch != " "}


def escape(ch):
    return "\\" + ch if ch in "()\\" else ch


def type3_page(path, lines, extra_chars="", to_unicode_letters=False):
    """One page of `lines` in a Type3 font under dvips's mirrored matrix
    whose Differences name every glyph by the character of its code. With
    `to_unicode_letters`, a ToUnicode maps the letters only, as one made
    from the glyph names does."""
    names = names_by_code("".join(lines) + extra_chars)
    codes = sorted(names)
    ops = []
    for i, line in enumerate(lines):
        words = [f"({''.join(escape(c) for c in w)})" for w in line.split(" ")]
        ops.append(f"BT /T1 0.24 Tf 1 0 0 -1 72 {700 - 14 * i} Tm [{' -300 '.join(words)}] TJ ET")
    content = "\n".join(ops).encode()

    first, last = codes[0], codes[-1]
    widths = " ".join("20" if code in names else "0" for code in range(first, last + 1))
    # Names made of one sign are written as PDF names escape them: #xx.
    def pdf_name(ch):
        return "/" + (ch if ch.isalnum() else f"#{ord(ch):02x}")
    differences = " ".join(f"{code} {pdf_name(names[code])}" for code in codes)
    base = 7
    char_procs = " ".join(f"{pdf_name(names[code])} {base + i} 0 R" for i, code in enumerate(codes))
    procedures = [stream("", b"20 0 1 0 18 28 d1 1 0 17 28 re f") for _ in codes]
    letters = [code for code in codes if names[code].isalpha()]
    cmap = "\n".join(f"<{c:02x}> <{c:04x}>" for c in letters)
    to_unicode = stream("", (
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapType 2 def\n"
        "1 begincodespacerange <00> <ff> endcodespacerange\n"
        f"{len(letters)} beginbfchar\n{cmap}\nendbfchar\n"
        "endcmap CMapName currentdict /CMap defineresource pop end end").encode())
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /T1 5 0 R >> >> >>",
        stream("", content),
        "<< /Type /Font /Subtype /Type3 /FontMatrix [1 0 0 -1 0 0] /FontBBox [0 0 20 28] "
        f"/Resources << >> /FirstChar {first} /LastChar {last} /Widths [{widths}] "
        f"/Encoding << /Type /Encoding /Differences [{differences}] >> /CharProcs << {char_procs} >> "
        + ("/ToUnicode 6 0 R " if to_unicode_letters else "") + ">>",
        to_unicode,
    ] + procedures
    path.write_bytes(build_pdf(objects))
    return path


def glyph_texts(path):
    glyphs = json.loads(z.extract(str(path)))["glyphs"]
    return [(g["unicode"], g["unmapped"]) for g in glyphs if g["unicode"] != " "]


@pytest.mark.parametrize("to_unicode_letters", [False, True], ids=["no_tounicode", "tounicode_for_letters"])
def test_text_font_digits_and_signs_read_as_their_codes(tmp_path, to_unicode_letters):
    source = type3_page(tmp_path / "page.pdf", TEXT_FONT_LINES, TEXT_FONT_EXTRA, to_unicode_letters)
    drawn = [c for c in "".join(TEXT_FONT_LINES) if c != " "]
    glyphs = glyph_texts(source)
    assert len(glyphs) == len(drawn)
    # The equals sign is also the bar of TeX's long arrows: it stays unknown.
    assert [c for c, (_, unmapped) in zip(drawn, glyphs) if unmapped] == ["="]
    text = "".join(t for t, unmapped in glyphs if not unmapped)
    assert text == "".join(drawn).replace("=", "")
    assert "146-159,1997." in text and "[OW97]" in text


# Codes whose text must stay unknown, and the text each other glyph reads as.
OTHER_FONTS = [
    pytest.param(SYMBOL_LINES, "", {"1", "0"}, id="symbol_font_few_letters"),
    pytest.param(MATH_ITALIC_LINES, "abcdefg", {":", "="}, id="math_italic_no_comma_period"),
]


@pytest.mark.parametrize("lines,extra,unknown", OTHER_FONTS)
def test_other_fonts_keep_self_named_signs_without_text(tmp_path, lines, extra, unknown):
    source = type3_page(tmp_path / "page.pdf", lines, extra)
    drawn = [c for c in "".join(lines) if c != " "]
    glyphs = glyph_texts(source)
    assert len(glyphs) == len(drawn)
    for ch, (text, unmapped) in zip(drawn, glyphs):
        if ch in unknown:
            assert unmapped, (ch, text)
        else:
            assert (text, unmapped) == (ch, False), ch
