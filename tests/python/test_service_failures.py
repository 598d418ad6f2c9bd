"""translate and save against a service that fails: a clear RuntimeError in
bounded time and no file when nothing could be translated, a warning naming
the paragraphs when only some requests failed."""
import json
import socket
import time

import pytest
import zentavolurmix as z

from test_translate import write_paragraphs_pdf, SMALL_HEADING, SMALL_PARAGRAPHS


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


def test_silent_service_ends_within_its_time_limit(small_pdf, llm_env):
    llm_env.command({"script": [{"stall": 60}] * 200})
    start = time.monotonic()
    with pytest.raises(RuntimeError) as info:
        z.translate(str(small_pdf), '{"jobs": 4, "timeout_secs": 2}')
    assert info.value.args[0] == "translation failed: timeout: global"
    assert time.monotonic() - start < 30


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
