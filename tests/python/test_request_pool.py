"""What a translation run sends, and that its workers change only when: on a
corpus paper no request carries a text without a letter of its own and no
text goes out twice, and a run on eight workers gives the same translations
and the same saved file (bar the PDF's /ID) as a run on one; and that the
stand-in these figures are read from takes every worker's connection at
once."""
import collections
import json
import os
import re
import select
import signal
import socket
import time
import warnings

import zentavolurmix as z

PAPER = "2302.07302v1.pdf"
# The trailer's /ID differs from run to run by design.
PDF_ID = re.compile(rb"/ID\s*\[\s*<[0-9A-Fa-f]*>\s*<[0-9A-Fa-f]*>\s*\]")
PLACEHOLDER = re.compile("\u27e6[0-9]+\u27e7")


def realistic(server, garble=None):
    """Answers of a real translation's length with every number kept, some
    of them spoiled when `garble` is a rate."""
    server.command({"clear": True})
    server.command({"answer_words": 1.6})
    server.command({"keep_numbers": True})
    server.command({"garble": {"seed": 3, "rate": garble} if garble else None})


def sent_texts(server):
    texts = []
    for request in server.requests():
        message = json.loads(request["body"])["messages"][-1]["content"]
        texts.extend(segment["text"] for segment in json.loads(message)["segments"])
    return texts


def test_a_paper_sends_every_question_once_and_none_without_a_letter(llm_env, corpus):
    realistic(llm_env)
    z.translate(str(corpus / "papers" / PAPER), json.dumps({"jobs": 8}))
    texts = sent_texts(llm_env)
    assert texts
    # Footnote marks over a formula ("2⟦0⟧"), citations alone: nothing to
    # translate once the protected spans are tokens.
    assert [t for t in texts if not any(c.isalpha() for c in PLACEHOLDER.sub("", t))] == []
    # Lines told apart by a number ("• Topic 1:", "• Topic 2:") are one
    # question, and no answer here asks for any text again.
    assert [(t, n) for t, n in collections.Counter(texts).items() if n > 1] == []


def saved(path, output, jobs):
    with warnings.catch_warnings():
        # The coverage warning of a paper's number lines is not what is
        # compared here.
        warnings.simplefilter("ignore")
        z.save(str(path), str(output), json.dumps({"jobs": jobs}))
    return PDF_ID.sub(b"/ID[]", output.read_bytes())


def test_eight_workers_give_what_one_gives(llm_env, corpus, tmp_path):
    path = corpus / "papers" / PAPER
    results = {}
    for jobs in (1, 8):
        # Spoiled answers make batches split, repair and retry, so that the
        # eight workers run a batch's questions side by side.
        realistic(llm_env, garble=0.2)
        translated = json.loads(z.translate(str(path), json.dumps({"jobs": jobs})))
        requests = sorted(r["body"] for r in llm_env.requests())
        realistic(llm_env, garble=0.2)
        results[jobs] = (translated["translations"], translated.get("translator"), requests,
                         saved(path, tmp_path / f"out-{jobs}.pdf", jobs))
    one, eight = results[1], results[8]
    assert eight[0] == one[0]
    assert eight[1] == one[1]
    assert eight[2] == one[2]
    assert eight[3] == one[3]


def test_the_stand_in_queues_every_connection_of_a_run_while_it_is_slow_to_accept(llm_server):
    # A run's workers open their connections at the same moment, and a
    # timed-out attempt's connection may still be open beside its retry's:
    # twice the most workers a run has. A stand-in whose accepting thread
    # lags (a loaded machine) must hold them all queued; a connection it
    # drops waits out the handshake's resend, a second in which the run
    # shows a worker short of what it has. Stopped, it accepts nothing, so
    # each connection gets through on the queue alone or not at all.
    count = 16
    os.kill(llm_server.process.pid, signal.SIGSTOP)
    sockets = []
    try:
        for _ in range(count):
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            sockets.append(s)
            s.setblocking(False)
            s.connect_ex(("127.0.0.1", llm_server.port))
        pending = set(sockets)
        deadline = time.monotonic() + 5
        while pending and time.monotonic() < deadline:
            _, ready, _ = select.select([], list(pending), [], max(0.0, deadline - time.monotonic()))
            pending -= set(ready)
        connected = [s for s in sockets if s not in pending
                     and s.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR) == 0]
        assert len(connected) == count
    finally:
        os.kill(llm_server.process.pid, signal.SIGCONT)
        for s in sockets:
            s.close()
    # Woken, it serves as before.
    assert llm_server.requests() == []
