"""An underscore TeX draws as a filled rule, not a glyph ("sahand_n@..." in an
author's address): the address is read whole, kept whole in the translation,
and the rule is not left behind under the text set in its place. Hand-made
reportlab page saved against the stand-in answering word for word (every
word with a letter becomes the same two ideographs)."""

import json
import subprocess

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_fonts_present

LINES = [
    "The data of this study are kept by the first author and can be had from",
    "the laboratory on request; please write to the address",
    "for a copy of the recordings and of the scripts that analysed them.",
]


def address_page(path, rule):
    """The paragraph with "sahand", a thin filled rule under the baseline in a
    gap and "n@x.org" after the second line; no glyph in the gap."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Times-Roman", 10)
    for i, line in enumerate(LINES):
        c.drawString(72, 700 - 12 * i, line)
    x = 72 + c.stringWidth(LINES[1] + " ", "Times-Roman", 10)
    c.drawString(x, 688, "sahand")
    x += c.stringWidth("sahand", "Times-Roman", 10)
    if rule:
        c.rect(x + 0.6, 688 - 0.9, 4.2, 0.4, stroke=0, fill=1)
    c.drawString(x + 5.4, 688, "n@x.org")
    c.showPage()
    c.save()


def test_an_underscore_rule_joins_the_address_it_stands_in(tmp_path, llm_env):
    pytest.importorskip("reportlab")
    llm_env.command({"word_for_word": True})
    source = tmp_path / "page.pdf"
    address_page(source, rule=True)
    result = json.loads(z.translate(str(source), "{}"))
    sources = " ".join(r["source"] for r in result["translations"])
    assert "sahand_n@x.org" in sources, sources
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output)) is None
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    text = subprocess.run(["pdftotext", str(output), "-"], capture_output=True, text=True).stdout
    # The whole address survives, none of it translated.
    assert "sahand" in text and "n@x.org" in text, text


def test_without_the_rule_the_gap_stays_a_space(tmp_path, llm_env):
    pytest.importorskip("reportlab")
    llm_env.command({"word_for_word": True})
    source = tmp_path / "page.pdf"
    address_page(source, rule=False)
    result = json.loads(z.translate(str(source), "{}"))
    sources = " ".join(r["source"] for r in result["translations"])
    assert "sahand n@x.org" in sources, sources
