"""A relation struck through by a slash of no width: TeX sets "a ≠ b" as a
negation slash drawn over "=" without moving the pen, before it (\\not=) or
after it over its middle, and a math font may name the slash by no text at
all or map it to the combining long solidus U+0338. The slash is part of
the sign: the sentence around it stays one line and one paragraph, and a
mapped slash reads after the "=" it strikes.

The page is hand-written: the prose in Helvetica, the slash a Type3 glyph of
no width."""

import json

import pytest
import zentavolurmix as z

from pdf_fixtures import build_pdf, stream

SIZE = 10.0
# Helvetica's widths of the prose's characters, in thousandths of the size.
HELVETICA = {" ": 278, ".": 278, ",": 278, ":": 278, "f": 278, "i": 222, "j": 222, "l": 222, "t": 278, "r": 333,
             "m": 833, "w": 722, "=": 584, "T": 611}

BEFORE = ["The index keeps one entry for every key that the table holds, and each entry",
          "points at the row where its key is stored, so that a lookup reads one row only."]
LEAD = "Two entries whose keys differ stay apart: if a "
TAIL = " b then the index holds both,"
AFTER = ["and the two rows are never merged, so that a lookup still finds the right one.",
         "The same holds for the entries that were added after the last full rebuild."]


def text_width(text):
    return sum(HELVETICA.get(c, 556) for c in text) * SIZE / 1000


def slash_font(mapped):
    """A Type3 font of one glyph, a slash of width 0 whose ink leans over
    the glyph after its origin; its name reads as no text, and only a
    ToUnicode map (when `mapped`) gives it U+0338."""
    to_unicode = " /ToUnicode 8 0 R" if mapped else ""
    return [
        "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 -200 600 700] "
        "/Resources << >> /FirstChar 1 /LastChar 1 /Widths [0] "
        f"/Encoding << /Type /Encoding /Differences [1 /q1] >> /CharProcs << /q1 7 0 R >>{to_unicode} >>",
        stream("", b"0 0 100 -150 400 700 d1 100 -150 m 140 -150 l 400 700 l 360 700 l f"),
        stream("", b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Slash def "
                   b"1 begincodespacerange <01> <01> endcodespacerange 1 beginbfchar <01> <0338> endbfchar "
                   b"endcmap CMapName currentdict /CMap defineresource pop end end"),
    ]


def negation_page(path, mapped, slash_first):
    ops = []
    y = 700.0
    for line in BEFORE:
        ops.append(f"BT /F1 {SIZE:g} Tf 1 0 0 1 72 {y:.2f} Tm ({line}) Tj ET")
        y -= 12
    ops.append(f"BT /F1 {SIZE:g} Tf 1 0 0 1 72 {y:.2f} Tm ({LEAD}) Tj ET")
    x = 72 + text_width(LEAD)
    equals = f"BT /F1 {SIZE:g} Tf 1 0 0 1 {x:.2f} {y:.2f} Tm (=) Tj ET"
    # Drawn first, the slash stands at the origin of its "="; drawn after,
    # a little into it.
    slash = f"BT /F2 {SIZE:g} Tf 1 0 0 1 {x if slash_first else x + 1.5:.2f} {y:.2f} Tm <01> Tj ET"
    ops += [slash, equals] if slash_first else [equals, slash]
    ops.append(f"BT /F1 {SIZE:g} Tf 1 0 0 1 {x + text_width('='):.2f} {y:.2f} Tm ({TAIL}) Tj ET")
    for line in AFTER:
        y -= 12
        ops.append(f"BT /F1 {SIZE:g} Tf 1 0 0 1 72 {y:.2f} Tm ({line}) Tj ET")
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>",
        stream("", "\n".join(ops).encode()),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    ] + slash_font(mapped)
    path.write_bytes(build_pdf(objects))
    return path


CASES = [pytest.param(mapped, first, id=f"{'mapped' if mapped else 'unmapped'}-slash-{'before' if first else 'after'}")
         for mapped in (False, True) for first in (True, False)]


@pytest.mark.parametrize("mapped, slash_first", CASES)
def test_the_fixture_draws_a_slash_of_no_width_over_the_equals(tmp_path, mapped, slash_first):
    glyphs = json.loads(z.extract(str(negation_page(tmp_path / "page.pdf", mapped, slash_first))))["glyphs"]
    slash = next(g for g in glyphs if g["font_resource"] == "F2")
    equals = next(g for g in glyphs if g["unicode"] == "=")
    assert slash["unmapped"] is not mapped
    assert slash["bbox"][2] - slash["bbox"][0] == pytest.approx(0, abs=1e-3)
    assert slash["matrix"][5] == equals["matrix"][5]
    assert equals["matrix"][4] <= slash["matrix"][4] < equals["bbox"][2]


@pytest.mark.parametrize("mapped, slash_first", CASES)
def test_a_struck_relation_keeps_its_sentence_whole(tmp_path, llm_env, mapped, slash_first):
    source = negation_page(tmp_path / "page.pdf", mapped, slash_first)
    result = json.loads(z.translate(str(source), '{"jobs": 1}'))
    sources = [r["source"] for r in result["translations"]]
    # One record holds the sentence from its start to past the relation.
    holding = [s for s in sources if "holds both" in s]
    assert len(holding) == 1 and "Two entries whose keys differ" in holding[0], sources
    # None of the sentence is kept out of the translation.
    kept = {g["disposition"].get("reason") for g in result["glyphs"] if g["disposition"]["state"] == "kept_original"}
    assert kept <= {None}, kept
    if mapped:
        # The slash reads with the sign it strikes, not with the space before it.
        assert "\u0338=" not in holding[0] and ("\u2260" in holding[0] or "=\u0338" in holding[0]), holding[0]
