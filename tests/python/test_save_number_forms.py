"""Numbers come back as the source wrote them: a volume and issue (14:1), a
p-value with its exponent and significance stars (2.2e-16***), a grant id
of capitals and digits (N00014-07-1-0040). A hand-made reportlab page
saved against the stand-in service answering with Chinese of a real
translation's length: it keeps placeholder tokens where they stand, runs
neighbouring tokens together and drops every character outside them, as a
translator may that garbles what it reads as words. A number cut into
pieces, or glued to the span after it, is lost or changed that way."""

import logging
import re
import subprocess

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_fonts_present

logging.disable(logging.CRITICAL)

BODY = 10


def numbers_page(path, lines):
    """Each line (baseline y, text) drawn from x = 72 in Times-Roman."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Times-Roman", BODY)
    for y, text in lines:
        c.drawString(72, y, text)
    c.showPage()
    c.save()


PARAGRAPH = [
    (700, "Agyeman-Duah et al. BMC Health Services Research 2014, 14:1"),
    (688, "http://www.biomedcentral.com/1472-6963/14/1"),
    (640, "Our full model fits the observed ratings better than the reduced model"),
    (628, "(LitReview: p = 2.2e-16 < 0.001***; Specter: p = 5.8e-3 < 0.01**)."),
    (580, "This research was supported in part by ONR grant N00014-07-1-0040,"),
    (568, "by NSF grant IIS-0535284 and by the DARPA contract NBCHD030010."),
]


def save_numbers_page(tmp_path_factory, name, lines):
    """The page of `lines`, saved against the stand-in at realistic lengths."""
    from llm_server import LlmServer

    tmp = tmp_path_factory.mktemp(name)
    source = tmp / "numbers.pdf"
    numbers_page(source, lines)
    output = tmp / "out.pdf"
    with LlmServer() as server, pytest.MonkeyPatch.context() as env:
        env.setenv("ZVK_LLM_API_KEY", "sk-test-key")
        env.setenv("ZVK_LLM_BASE_URL", server.base_url)
        server.command({"answer_words": 1.6})
        z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    return output


@pytest.fixture(scope="module")
def saved(tmp_path_factory):
    return save_numbers_page(tmp_path_factory, "numbers", PARAGRAPH)


def page_text(path):
    return subprocess.run(["pdftotext", "-layout", str(path), "-"], capture_output=True, text=True,
                          check=True).stdout


@pytest.mark.parametrize("number", ["14:1", "http://www.biomedcentral.com/1472-6963/14/1", "2.2e-16",
                                    "0.001***", "5.8e-3", "0.01**", "N00014-07-1-0040", "IIS-0535284",
                                    "NBCHD030010"])
def test_numbers_come_back_whole(saved, number):
    text = page_text(saved)
    # A word of the text: neither glued to another kept span (14:1http://)
    # nor cut with ideographs in it.
    assert re.search(r"(?<![\w:.*-])" + re.escape(number) + r"(?![\w*])", text, re.ASCII), text


# Values written with a leading point, numbers glued to their units, an
# identifier of hyphened digit groups and a short name with its number: the
# point, the unit and the hyphens come back with the digits.
OTHER_FORMS = [
    (700, "The mean amplitude of the waves was 2.57 ± .97 across all of the cells we"),
    (688, "recorded, and the effect held for each group of animals (p < .05, r = .33)."),
    (640, "Each machine of the cluster had two 2GHz processors and 4GB of memory, and"),
    (628, "ran the x86 build of the system on disks of 160GB with a 1-1.5GB reserve."),
    (580, "Copyright 2013 ACM 978-1-4503-1952-2/13/04 for the whole of this article."),
]


@pytest.fixture(scope="module")
def saved_other_forms(tmp_path_factory):
    return save_numbers_page(tmp_path_factory, "other_forms", OTHER_FORMS)


@pytest.mark.parametrize("number", [".97", ".05", ".33", "2GHz", "4GB", "x86", "1-1.5GB",
                                    "978-1-4503-1952-2/13/04"])
def test_other_number_forms_come_back_whole(saved_other_forms, number):
    text = page_text(saved_other_forms)
    # The whole form, not its digits alone: "97" for ".97" is another value.
    assert re.search(r"(?<![\w.-])" + re.escape(number) + r"(?![\w/-])", text, re.ASCII), text
