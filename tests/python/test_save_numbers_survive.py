"""Every number of a paragraph is read in the output once and in its order,
or the paragraph keeps its English and the warning counts it. Hand-made
reportlab page saved against the stand-in service answering with Chinese of
a real translation's length that keeps every digit string (as a translator
keeps numbers) and drops the white space between them:
- a paragraph naming models with a number inside ("Qwen1.5-72B"): the
  number must come back whole, not as "1" and "5" with ideographs between;
- a foot line whose page number 250 stands apart from "11th": the answer
  runs the kept 250 and its own 11 together ("25011"), which no reader may
  be shown; they are parted again as the source parted them;
- a foot line whose two numbers are both glued to letters ("CB2 3NH"): the
  answer runs them together ("23"), and nothing tells where to part them."""

import logging
import re
import subprocess
import warnings

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_fonts_present

logging.disable(logging.CRITICAL)

PARAGRAPH = [
    "In terms of the largest model, we compare Qwen2-72B with the baseline",
    "models Qwen1.5-72B and Qwen1.5-110B, and with Yi-1.5-34B as well. It gains",
    "4.7 and 2.8 points on the two knowledge benchmarks, and the models of the",
    "earlier generation stay behind it on most of the other datasets we use.",
]


def numbers_page(path):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Times-Roman", 10)
    for k, line in enumerate(PARAGRAPH):
        c.drawString(72, 700 - 12 * k, line)
    # The foot line: its page number set apart from the line's text.
    c.setFont("Helvetica", 8.5)
    c.drawString(72, 40, "250")
    c.drawString(93, 40, "11th USENIX Symposium on Operating Systems Design and Implementation")
    c.setFont("Times-Roman", 10)
    c.drawString(72, 600, "Write to the authors at CB2 3NH in Cambridge.")
    c.showPage()
    c.save()


def digit_strings(path):
    """The digit strings of the page as a reader picks them out, line by
    line, cut at commas."""
    text = subprocess.run(["pdftotext", "-layout", str(path), "-"], capture_output=True, text=True,
                          check=True).stdout
    found = []
    for line in text.splitlines():
        for number in re.findall(r"[0-9]+(?:[.,][0-9]+)*", line):
            found += number.split(",")
    return found


@pytest.fixture(scope="module")
def saved(tmp_path_factory):
    pytest.importorskip("reportlab")
    from llm_server import LlmServer

    tmp = tmp_path_factory.mktemp("numbers-survive")
    source = tmp / "numbers.pdf"
    numbers_page(source)
    output = tmp / "out.pdf"
    with LlmServer() as server, pytest.MonkeyPatch.context() as env, warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        env.setenv("ZVK_LLM_API_KEY", "sk-test-key")
        env.setenv("ZVK_LLM_BASE_URL", server.base_url)
        server.command({"answer_words": 1.6})
        server.command({"keep_numbers": True})
        z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    return source, output, [str(w.message) for w in caught]


def test_each_number_is_read_once_in_order(saved):
    source, output, _ = saved
    expected = digit_strings(source)
    assert "1.5" in expected and "250" in expected
    assert digit_strings(output) == expected


def test_the_paragraph_is_translated_with_its_numbers(saved):
    _, output, _ = saved
    text = subprocess.run(["pdftotext", str(output), "-"], capture_output=True, text=True, check=True).stdout
    # The names' numbers come back in the Chinese text, not the English kept.
    assert re.search(r"[\u4e00-\u9fff]", text)
    assert "baseline" not in text and "knowledge" not in text


def test_a_foot_line_whose_numbers_ran_together_is_kept_and_counted(saved):
    _, output, messages = saved
    text = subprocess.run(["pdftotext", "-layout", str(output), "-"], capture_output=True, text=True,
                          check=True).stdout
    assert "CB2 3NH" in text
    assert any('"numbers"' in m for m in messages), messages


def test_a_kept_number_run_into_the_answers_digits_is_parted_again(saved):
    _, output, _ = saved
    text = subprocess.run(["pdftotext", "-layout", str(output), "-"], capture_output=True, text=True,
                          check=True).stdout
    assert "USENIX Symposium" not in text
    assert re.search(r"^\s*250 11\S", text, re.MULTILINE), text


# A line whose symbol carries an index set small and lowered (x₀), as papers
# typeset it: the answer keeps the index's digit, so the translation placed
# over the line draws it; the source's index, which the shorter translation
# leaves uncovered, must not be drawn again beside it, or the reader finds
# the number twice and the line keeps its English.
INDEXED = [
    ("We keep the last of the samples that we drew from the prior in every round as the new start ", "x", "0", "."),
]


def indexed_page(path):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    # A heading that translates whatever becomes of the line.
    c.setFont("Times-Bold", 12)
    c.drawString(72, 720, "Sampling")
    for k, (head, symbol, index, tail) in enumerate(INDEXED):
        y = 690 - 12 * k
        c.setFont("Times-Roman", 10)
        c.drawString(72, y, head)
        x = 72 + c.stringWidth(head, "Times-Roman", 10)
        if symbol:
            c.drawString(x, y, symbol)
            x += c.stringWidth(symbol, "Times-Roman", 10)
            c.setFont("Times-Roman", 7)
            c.drawString(x, y - 2.2, index)
            x += c.stringWidth(index, "Times-Roman", 7)
        c.setFont("Times-Roman", 10)
        c.drawString(x, y, tail)
    c.showPage()
    c.save()


def test_an_index_carried_by_the_translation_is_drawn_once(tmp_path, llm_env):
    pytest.importorskip("reportlab")
    source = tmp_path / "indexed.pdf"
    indexed_page(source)
    llm_env.command({"answer_words": 1.6})
    llm_env.command({"keep_numbers": True})
    output = tmp_path / "out.pdf"
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    text = subprocess.run(["pdftotext", str(output), "-"], capture_output=True, text=True, check=True).stdout
    assert re.search(r"[\u4e00-\u9fff]", text) and "samples" not in text, text
    assert not any('"numbers"' in str(w.message) for w in caught), [str(w.message) for w in caught]
    assert re.findall(r"[0-9]", text) == ["0"], text
