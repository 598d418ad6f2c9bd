"""A prose paragraph that names a formula or two is translated as one
without formulas is, and when its translation fits nowhere the coverage
warning counts it as English left in the text. The abstract of a corpus
paper (0807.3577, page 1): its formulas (q with index vol) travel as
placeholders, and the name Lemaître is drawn as TeX draws it, a dotless i
under a circumflex set as a glyph of its own."""

import re
import subprocess
import warnings

import pytest

import zentavolurmix as z

from pdf_fixtures import cjk_fonts_present

ABSTRACT = "We have calculated"


def save_with_warning(source, output):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        z.save(str(source), str(output))
    messages = [str(w.message) for w in caught]
    assert len(messages) <= 1, messages
    return messages[0] if messages else None


def text_of(path):
    return subprocess.run(["pdftotext", str(path), "-"], capture_output=True, text=True, check=True).stdout


def test_a_paragraph_with_formulas_and_an_accented_name_is_translated(corpus, tmp_path, llm_env):
    # Word for word, the answer keeps every character but the English words:
    # the name's accented letter comes back as the source spelled it.
    source = corpus / "papers" / "0807.3577.pdf"
    llm_env.command({"word_for_word": True})
    output = tmp_path / "out.pdf"
    save_with_warning(source, output)
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    assert ABSTRACT in text_of(source)
    written = text_of(output)
    for english in (ABSTRACT, "realistic and which", "relating the deceleration parameter"):
        assert english not in written, english


def test_an_overlong_answer_to_a_paragraph_with_formulas_is_counted_as_english_left(corpus, tmp_path, llm_env):
    source = corpus / "papers" / "0807.3577.pdf"
    # Far more text than the abstract's lines or the page under it can take,
    # with the placeholders of its formulas and numbers.
    answer = "\u957f" * 1000 + "\u27e60\u27e7\u957f\u27e61\u27e7\u957f\u27e62\u27e7"
    llm_env.command({"answers": {ABSTRACT: answer}})
    output = tmp_path / "out.pdf"
    message = save_with_warning(source, output)
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    assert ABSTRACT in text_of(output), "the abstract keeps its English"
    assert message is not None, "the English left is reported"
    overflow = re.search(r'"overflow" (\d+)', message)
    # The abstract's five lines hold some 280 letters.
    assert overflow and int(overflow.group(1)) >= 250, message
