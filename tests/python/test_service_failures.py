"""translate and save against a service that fails or misbehaves: a clear
RuntimeError in bounded time and no file when nothing could be translated, a
warning naming the paragraphs and why when only some requests failed."""
import json
import re
import socket
import subprocess
import time
import warnings

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_fonts_present
from test_translate import write_paragraphs_pdf, SMALL_HEADING, SMALL_PARAGRAPHS

CJK = re.compile("[\u3400-\u4dbf\u4e00-\u9fff]")


@pytest.fixture
def small_pdf(tmp_path):
    return write_paragraphs_pdf(tmp_path / "small.pdf", SMALL_HEADING, SMALL_PARAGRAPHS)


def closed_port_url():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    return f"http://127.0.0.1:{port}/v1"


def failing(kind, clean_env, llm_server, tls_server):
    """Points the translator at a service that fails every request in one way;
    returns the start of the error the call must raise."""
    clean_env.setenv("ZVK_LLM_API_KEY", "sk-test-key")
    if kind == "self-signed":
        clean_env.setenv("ZVK_LLM_BASE_URL", tls_server.base_url)
        return "translation failed: tls: "
    if kind == "closed port":
        clean_env.setenv("ZVK_LLM_BASE_URL", closed_port_url())
        return "translation failed: io: "
    clean_env.setenv("ZVK_LLM_BASE_URL", llm_server.base_url)
    action, error = {
        "503": ({"status": 503, "body": "{}"}, "LLM HTTP status 503"),
        "429": ({"status": 429, "body": "{}"}, "LLM HTTP status 429"),
        # A pause longer than a request may take: failed at once.
        "429 Retry-After": ({"status": 429, "body": "{}", "retry_after": 3600},
                            "LLM HTTP status 429 (Retry-After 3600 s)"),
    }[kind]
    llm_server.command({"script": [action] * 2000})
    return "translation failed: " + error


@pytest.fixture
def tls_server():
    from llm_server import LlmServer
    with LlmServer(tls=True) as server:
        yield server


@pytest.mark.parametrize("kind", ["self-signed", "closed port", "503", "429", "429 Retry-After"])
def test_every_request_failing_raises_and_writes_nothing(kind, small_pdf, clean_env, llm_server, tls_server,
                                                          tmp_path):
    expected = failing(kind, clean_env, llm_server, tls_server)
    # Each paragraph its own batch, so that the three go out at once as a
    # paper's batches do.
    options = '{"jobs": 4, "batch_size": 1}'
    start = time.monotonic()
    with pytest.raises(RuntimeError) as info:
        z.translate(str(small_pdf), options)
    assert info.value.args[0].startswith(expected), info.value.args
    # Retries and pauses included, the call ends within a bounded time.
    assert time.monotonic() - start < 45
    output = tmp_path / "out.pdf"
    start = time.monotonic()
    with pytest.raises(RuntimeError) as info:
        z.save(str(small_pdf), str(output), options)
    assert info.value.args[0].startswith(expected), info.value.args
    assert time.monotonic() - start < 45
    assert not output.exists()


@pytest.mark.parametrize("call", ["translate", "save"])
def test_silent_service_ends_within_its_time_limit(call, small_pdf, llm_env, tmp_path):
    llm_env.command({"script": [{"stall": 60}] * 200})
    start = time.monotonic()
    with pytest.raises(RuntimeError) as info:
        if call == "translate":
            z.translate(str(small_pdf), '{"jobs": 4, "timeout_secs": 2}')
        else:
            z.save(str(small_pdf), str(tmp_path / "out.pdf"), '{"jobs": 4, "timeout_secs": 2}')
    # The error names the limit that ran out and its value, not an inner word.
    assert info.value.args[0] == ("translation failed: the translation service did not answer "
                                  "within timeout_secs = 2 s")
    assert time.monotonic() - start < 30
    assert not (tmp_path / "out.pdf").exists()


def test_one_paragraph_failing_warns_with_the_count(small_pdf, llm_env, tmp_path):
    # Every request about the second paragraph is refused (a status no
    # request is retried for: no pauses); the others are answered (no
    # neighbour goes along as context).
    llm_env.command({"fail_text": ["The waves spread", 400]})
    result = json.loads(z.translate(str(small_pdf), '{"jobs": 1, "batch_size": 1, "context_window": 0}'))
    assert "LLM HTTP status 400" in " ".join(result.get("warnings", []))
    warnings = [w for w in result["warnings"] if "translation requests failed" in w]
    assert warnings == ["1 paragraph keeps its source because its translation requests failed "
                        '(translation failed: LLM HTTP status 400): "The waves spread across the tissue."']
    kept = [r["source"] for r in result["translations"] if r["translated"] == r["source"]]
    assert kept == ["The waves spread across the tissue."]
    output = tmp_path / "out.pdf"
    with pytest.warns(UserWarning, match="1 paragraph keeps its source because its translation requests failed"):
        z.save(str(small_pdf), str(output), '{"jobs": 1, "batch_size": 1, "context_window": 0}')
    assert output.exists()


# Ways a service answers without answering, each with the cause the run
# reports for it.
MISBEHAVIOURS = {
    "not JSON": ({"body": "this is not json"}, "json: expected value"),
    "empty": ({"body": ""}, "json: EOF while parsing a value"),
    "HTML": ({"body": "<html><body><h1>Service Unavailable</h1></body></html>"}, "json: expected value"),
    "wrong shape": ({"body": '{"result": "ok"}'},
                    "LLM response had empty message.content (reasoning tokens are ignored)"),
    "content without items": ({"content": "I cannot help with that."},
                              "model response did not contain a JSON translation object"),
    "endless": ({"endless": True}, "response body larger than the limit of 8388608 bytes"),
    "closed mid-body": ({"cut": True}, "io: unexpected end of file"),
    "503 forever": ({"status": 503, "body": "{}"}, "LLM HTTP status 503"),
    "429 Retry-After": ({"status": 429, "body": "{}", "retry_after": 2}, "LLM HTTP status 429 (Retry-After 2 s)"),
    "trickle": ({"trickle": 4}, "timeout: slow body"),
}
# Those whose failures cost no pause and no wait: a paragraph of its own can
# fail this way in a short test.
FAST_MISBEHAVIOURS = ["not JSON", "empty", "HTML", "wrong shape", "content without items", "endless"]

NAMES = ["alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta",
         "iota", "kappa", "lambda", "omicron", "sigma", "tau", "upsilon", "omega"]


@pytest.fixture
def many_pdf(tmp_path):
    """Sixteen paragraphs: more than the failed requests a run allows
    itself, so a run that asks about each one shows in the request count."""
    paragraphs = [f"The {name} wave spreads across the tissue and reaches the far cells." for name in NAMES]
    return write_paragraphs_pdf(tmp_path / "many.pdf", SMALL_HEADING, paragraphs)


def call(kind, pdf, output, options):
    if kind == "translate":
        return json.loads(z.translate(str(pdf), options))
    return z.save(str(pdf), str(output), options)


@pytest.mark.slow
@pytest.mark.parametrize("kind", ["translate", "save"])
@pytest.mark.parametrize("misbehaviour", list(MISBEHAVIOURS))
def test_a_service_never_answering_usably_ends_the_run(misbehaviour, kind, many_pdf, llm_env, tmp_path):
    action, cause = MISBEHAVIOURS[misbehaviour]
    llm_env.command({"rules": [{"action": action}]})
    output = tmp_path / "out.pdf"
    start = time.monotonic()
    with pytest.raises(RuntimeError) as info:
        call(kind, many_pdf, output, '{"jobs": 4, "batch_size": 1}')
    assert info.value.args[0].startswith("translation failed: " + cause), info.value.args
    # A trickle is given up a window after its first byte, not at the
    # request's time limit of 300 s.
    assert time.monotonic() - start < 60
    # An unusable answer is a failed request: the run gives up after its
    # budget of them (12 in a row, with 4 workers) and those under way,
    # instead of asking about every paragraph again and again.
    assert len(llm_env.requests()) <= 20
    assert not output.exists()


@pytest.mark.parametrize("kind", ["translate", "save"])
@pytest.mark.parametrize("misbehaviour", FAST_MISBEHAVIOURS)
def test_unusable_answers_about_one_paragraph_are_a_warning(misbehaviour, kind, small_pdf, llm_env, tmp_path):
    action, cause = MISBEHAVIOURS[misbehaviour]
    llm_env.command({"rules": [{"when": "The waves spread", "action": action}]})
    output = tmp_path / "out.pdf"
    expected = ("1 paragraph keeps its source because its translation requests failed "
                f'(translation failed: {cause}): "The waves spread across the tissue."')
    options = '{"jobs": 1, "batch_size": 1, "context_window": 0}'
    if kind == "translate":
        result = call(kind, small_pdf, output, options)
        assert [w for w in result["warnings"] if "translation requests failed" in w] == [expected]
        kept = [r["source"] for r in result["translations"] if r["translated"] == r["source"]]
        assert kept == ["The waves spread across the tissue."]
        return
    with pytest.warns(UserWarning) as caught:
        call(kind, small_pdf, output, options)
    assert [str(w.message) for w in caught if "translation requests failed" in str(w.message)] == [expected]
    text = subprocess.run(["pdftotext", str(output), "-"], capture_output=True, text=True, check=True).stdout
    assert "The waves spread across the tissue." in " ".join(text.split())
    fonts = subprocess.run(["pdffonts", str(output)], capture_output=True, text=True).stdout
    if "ZVK" in fonts:  # a machine without CJK fonts writes the source text
        assert "Astrocytes" not in text, "the paragraph that was answered is replaced"


# Ten paragraphs; the marked one is refused by the service every time (a 503
# for any request that holds it as a segment, not as a neighbour's context).
REFUSED_MARK = "refusable"
TEN_NAMES = NAMES[:10]


def ten_paragraphs(refused_at):
    paragraphs = [f"The {name} wave spreads across the tissue and reaches the far cells." for name in TEN_NAMES]
    paragraphs[refused_at] = f"The {REFUSED_MARK} {TEN_NAMES[refused_at]} wave crosses the glial network."
    return paragraphs


def refuse_marked(llm_env):
    llm_env.command({"rules": [{"segment": REFUSED_MARK, "action": {"status": 503, "body": "{}"}}]})


# Where the refused paragraph sits decides which half of its batch (8
# paragraphs by default) fails first.
@pytest.mark.parametrize("refused_at", [0, 4, 7, 9])
def test_one_refused_paragraph_costs_little_and_is_named_alone(refused_at, llm_env, tmp_path):
    paragraphs = ten_paragraphs(refused_at)
    pdf = write_paragraphs_pdf(tmp_path / "ten.pdf", SMALL_HEADING, paragraphs)
    refuse_marked(llm_env)
    output = tmp_path / "out.pdf"
    start = time.monotonic()
    with pytest.warns(UserWarning) as caught:
        z.save(str(pdf), str(output), "{}")
    elapsed = time.monotonic() - start
    # The client's pauses (2, 4 and 8 s) are not paid down the halving
    # chain, nor is the run's budget spent on one paragraph.
    assert elapsed < 15, elapsed
    assert len(llm_env.requests()) <= 20
    failed = [str(w.message) for w in caught if "translation requests failed" in str(w.message)]
    assert len(failed) == 1, failed
    refused = paragraphs[refused_at]
    assert ("1 paragraph keeps its source because its translation requests failed "
            f'(translation failed: LLM HTTP status 503): "{refused[:40]}...') in failed[0], failed[0]
    assert "stopped" not in failed[0]
    text = " ".join(subprocess.run(["pdftotext", str(output), "-"], capture_output=True, text=True,
                                   check=True).stdout.split())
    assert refused in text
    fonts = subprocess.run(["pdffonts", str(output)], capture_output=True, text=True).stdout
    if "ZVK" in fonts:  # a machine without CJK fonts writes the source text
        for k, paragraph in enumerate(paragraphs):
            if k != refused_at:
                assert paragraph[:20] not in text, paragraph


def test_one_refused_paragraph_keeps_only_its_own_source(llm_env, tmp_path):
    paragraphs = ten_paragraphs(4)
    pdf = write_paragraphs_pdf(tmp_path / "ten.pdf", SMALL_HEADING, paragraphs)
    refuse_marked(llm_env)
    result = json.loads(z.translate(str(pdf), "{}"))
    kept = [r["source"] for r in result["translations"] if r["translated"] == r["source"]]
    assert kept == [paragraphs[4]]
    assert [w for w in result["warnings"] if "translation requests failed" in w] == [
        "1 paragraph keeps its source because its translation requests failed "
        f'(translation failed: LLM HTTP status 503): "{paragraphs[4][:40]}..."']


def test_a_service_refusing_everything_still_ends_the_run(llm_env, tmp_path):
    pdf = write_paragraphs_pdf(tmp_path / "ten.pdf", SMALL_HEADING, ten_paragraphs(4))
    llm_env.command({"rules": [{"action": {"status": 503, "body": "{}"}}]})
    output = tmp_path / "out.pdf"
    start = time.monotonic()
    with pytest.raises(RuntimeError) as info:
        z.save(str(pdf), str(output), "{}")
    assert info.value.args[0] == "translation failed: LLM HTTP status 503"
    assert time.monotonic() - start < 45
    assert len(llm_env.requests()) <= 40
    assert not output.exists()
# Four pages, each a heading and a paragraph; the paragraphs of pages 2 and 4
# name a glacier, so a service can be told to echo just those.
PAGED_PARAGRAPHS = [
    "Astrocytes answer a rise of calcium with waves that spread through the tissue.",
    "The glacier model shows how slowly the waves move through dense tissue layers.",
    "Neurons nearby respond within seconds when the wave reaches their cell bodies.",
    "A second glacier image shows the waves fading before they reach the far edge.",
]


@pytest.fixture
def paged_pdf(tmp_path):
    from reportlab.pdfgen import canvas
    path = tmp_path / "paged.pdf"
    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    for number, paragraph in enumerate(PAGED_PARAGRAPHS, start=1):
        c.setFont("Helvetica-Bold", 14)
        c.drawString(72, 720, f"Calcium Waves in Part {number}")
        c.setFont("Helvetica", 10)
        c.drawString(72, 690, paragraph)
        c.showPage()
    c.save()
    return path


def page_text(path, page):
    text = subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), str(path), "-"],
                          capture_output=True, text=True, check=True).stdout
    return " ".join(text.split())


# A service that answers without translating (the source echoed, or English
# in other words) fails the call as one whose every request failed: no
# answer came in the target language. The earlier output stays as it was.
@pytest.mark.parametrize("setting, cause", [
    ({"echo": True}, "the source came back untranslated"),
    ({"paraphrase": True}, "the answer was English, not Chinese (Simplified)"),
])
def test_a_service_that_never_translates_fails_the_save(setting, cause, paged_pdf, llm_env, tmp_path):
    llm_env.command(setting)
    output = tmp_path / "out.pdf"
    earlier = b"%PDF-1.7 an earlier good translation\n"
    output.write_bytes(earlier)
    expected = "translation failed: no answer came back in Chinese (Simplified): " + cause
    with pytest.raises(RuntimeError) as info:
        z.save(str(paged_pdf), str(output), '{"jobs": 2}')
    assert info.value.args[0].startswith(expected), info.value.args
    assert output.read_bytes() == earlier
    assert sorted(p.name for p in tmp_path.iterdir()) == ["out.pdf", "paged.pdf"]
    with pytest.raises(RuntimeError) as info:
        z.translate(str(paged_pdf), '{"jobs": 2}')
    assert info.value.args[0].startswith(expected), info.value.args


def test_echoed_paragraphs_are_counted_and_keep_their_pages_english(paged_pdf, llm_env, tmp_path):
    llm_env.command({"answer_words": 1.6})
    llm_env.command({"keep_english": "glacier"})
    output = tmp_path / "out.pdf"
    with pytest.warns(UserWarning) as caught:
        z.save(str(paged_pdf), str(output), '{"jobs": 2}')
    failed = [str(w.message) for w in caught if "translation requests failed" in str(w.message)]
    assert len(failed) == 1, [str(w.message) for w in caught]
    assert ("2 paragraphs keep their source because their translation requests failed "
            "(translation failed: the source came back untranslated): "
            '"The glacier model shows how slowly the w...", "A second glacier image shows the waves f..."'
            ) in failed[0]
    for page in (2, 4):
        assert PAGED_PARAGRAPHS[page - 1] in page_text(output, page)
    if cjk_fonts_present(output):  # a machine without CJK fonts writes the source text
        for page in (1, 3):
            text = page_text(output, page)
            assert PAGED_PARAGRAPHS[page - 1] not in text
            assert CJK.search(text), text
    # For a target these checks cannot read (French), the same echo is no
    # failure: the answers are taken as they came.
    french = tmp_path / "fr.pdf"
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        z.save(str(paged_pdf), str(french), '{"jobs": 2, "target_lang": "fr"}')
    assert not [w for w in caught if "translation requests failed" in str(w.message)]


def test_a_service_failing_until_the_run_gives_up_is_named_as_the_cause(llm_env, tmp_path):
    # Three batches on two workers: the first answered at once, the second
    # answered slowly, the third refused with a 503 every time it is asked,
    # whole and in halves, until the run's budget of failed requests is
    # spent while the slow batch is still under way. That batch ends unasked
    # for by the caller: the service's failures are why it keeps its source.
    fine = [f"The {name} wave spreads across the tissue and reaches the far cells." for name in NAMES[:7]]
    slow = [f"The unhurried {name} signal climbs along the vessel wall." for name in NAMES[:8]]
    refused = [f"The refusable {name} pulse crosses the glial network." for name in NAMES[:8]]
    pdf = write_paragraphs_pdf(tmp_path / "three.pdf", SMALL_HEADING, fine + slow + refused)
    llm_env.command({"rules": [
        # A pause asked for longer than a request may take fails at once.
        {"segment": "refusable", "action": {"status": 503, "body": "{}", "retry_after": 3600}},
        {"segment": "unhurried", "action": {"delay": 6}}]})
    with pytest.warns(UserWarning) as caught:
        z.save(str(pdf), str(tmp_path / "out.pdf"), '{"jobs": 2, "batch_size": 8, "context_window": 0}')
    failed = [str(w.message) for w in caught if "translation requests failed" in str(w.message)]
    assert len(failed) == 1, failed
    assert "16 paragraphs keep their source because their translation requests failed" in failed[0], failed[0]
    assert "stopped" not in failed[0], failed[0]
    reasons = failed[0].split("(translation failed: ", 1)[1]
    for reason in ["the service kept failing (last failure: HTTP status 503)",
                   "LLM HTTP status 503 (Retry-After 3600 s)"]:
        assert reason in reasons, failed[0]
