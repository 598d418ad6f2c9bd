#!/usr/bin/env python3
"""A stand-in translation service for the client tests, on 127.0.0.1: the
chat-completions service, and Google's v2, v3, keyless and token endpoints.

Run as a child process: `llm_server.py [--tls]`. The first line it prints is
JSON: {"port": N, "cert": PATH or null}; with --tls it serves HTTPS with a
certificate for the IP address 127.0.0.1 made by `openssl req -x509` at start
(PATH is its PEM file, the root the tests trust). Then it reads one JSON
command per line on stdin and answers each with one JSON line on stdout:

  {"script": [ACTION, ...]}   the next requests take these actions in order
  {"log": true}              {"requests": [...]} recorded so far
  {"clear": true}            forget the recorded requests and the script
  {"make_key": true}         {"pem": PEM}: a fresh RSA key from `openssl genpkey`,
                             the one whose signatures the token endpoint accepts
  {"expires_in": VALUE}      what the token endpoint answers as expires_in
  {"latency": SECONDS}       every later request waits this long before its action
  {"fail_text": [TEXT, STATUS, BODY]}  later requests whose body holds TEXT
                             are answered with STATUS and BODY (default "{}")
                             before the script is read (null: none); the rule
                             of the form below
  {"rules": [RULE, ...]}     later requests take the ACTION of the first rule
                             that fits them before the script is read; a rule
                             is {"when": TEXT, "path": TEXT, "segment": TEXT,
                             "action": ACTION}, fitting a request whose body
                             holds `when`, whose path holds `path` and one of
                             whose chat segments' own text (not its context)
                             holds `segment` (each left out: any), so that a
                             paragraph can be refused without its neighbours,
                             which carry it as context
  {"answer_words": R}        later chat answers are Chinese about as long and as
                             varied as a real translation: R ideographs per
                             English word of each stretch between placeholder
                             tokens (1.6 is a real translation's rate), drawn
                             from 3,484 ideographs of the CJK Unified block's
                             common range by a hash of the segment's text,
                             every token kept in its place, and each comma
                             beside a short item of a list (fewer than 5
                             words, between two commas) written as the
                             enumeration comma 、;
                             overrides answer_scale (null: off)
  {"keep_numbers": true}     later answers of answer_words keep every digit
                             string of a segment (digits with inner '.' or
                             ',') in its order among the ideographs, as a
                             translator keeps numbers (false: dropped)
  {"answers": {TEXT: ANSWER, ...}}  later chat answers give every segment
                             whose text contains TEXT the text ANSWER, as a
                             translator would write it (null: none); the
                             other segments get the default answer
  {"keep_english": TEXT}     later chat answers give back, untranslated, every
                             segment whose text contains TEXT (null: none)
  {"echo": true}             later chat answers give back every segment as it
                             was sent, a service that does not translate
                             (false: off)
  {"paraphrase": true}       later chat answers put another English word for
                             each English word of every segment and keep the
                             rest (numbers, punctuation, placeholder tokens):
                             English, no Chinese, never the source (false: off)
  {"filler": TEXT}           later chat answers fill with TEXT instead of the
                             default filler (null: the default again)
  {"answer_scale": N}        later chat answers hold about one ideograph per N
                             characters of each segment (0, the start: the
                             filler once, whatever the length)
  {"word_for_word": true}    later chat answers put two ideographs for each
                             English word of a segment and keep everything
                             else where it stands: numbers, punctuation,
                             spaces and placeholder tokens (false: filler)
  {"garble": {"seed": S, "rate": R}}
                             later default chat answers give a fraction R of
                             their segments a faulty text (from the seed, the
                             system prompt and the segment's text, so that a
                             request meets the same faults whatever the order
                             of the run, and a re-ask under another prompt
                             may come back sound): the English as it was
                             sent, the placeholder tokens dropped, or the
                             answer twice with a space between (null: off)
  {"misbehave": {"seed": S, "rate": R, "stall": SECONDS}}
                             later chat answers that the script does not
                             decide misbehave now and then: a fraction R of
                             them (from the seed, the request body and how
                             often that body came before, so the same run of
                             requests meets the same faults whatever their
                             order) is English, empty, overlong, malformed, a
                             503, or a stall of SECONDS and a close (null: off)
  {"quit": true}             stop (so does the end of stdin)

A request that finds the script empty gets the default answer for its path,
Chinese filler that keeps every placeholder token:
  /language/translate/v2, .../...:translateText   Google v2 / v3 answers, one
      item per text, each span-wrapped token kept
  /translate_a/single (GET)   the keyless answer: the q text's pieces between
      separator lines translated one by one, XPH tokens kept
  /token    checks the form body, the assertion's header, its claims in the
      order iss, scope, aud, iat, exp and its RS256 signature by the key of
      make_key; answers {"access_token": "token-N", "expires_in": ...}, or 400
      with the reason (also recorded as the request's "verdict")
  anything else: a chat-completions answer whose content translates every
      segment of the user message, keeping its id and every placeholder token.

An ACTION is an object; every member is optional:
  status: int (default 200)        content: the answer's message content
  body: raw body text              delay: seconds before answering
  stall: seconds, then close without answering
  drop: close without answering    cut: answer with a body cut short
  gzip: compress the body          bomb: N, a gzip body of N zero bytes
  oversize: N, a JSON body of N bytes
  redirect: Location (status 307 unless given)
  barrier: N, answer only once N requests with a barrier are in flight at
           once (status 504 after 20 seconds without them)
  translation: the keyless answer's text (one item)
  retry_after: the Retry-After header's value
  endless: status 200 and a body that never ends (JSON that opens and goes
           on), sent as fast as the client takes it until it hangs up
  trickle: SECONDS, status 200 and a long body sent one byte every SECONDS
           until the client hangs up
  A body that never ends stops by itself after ENDLESS_LIMIT_SECS seconds.

Each recorded request has path, headers (names lower-cased), body,
connection (a number per accepted connection, from 1) and in_flight: the
requests being served when it arrived, itself included, so that the largest
in_flight of a log is the most requests ever served at once; `at` and `done`
are the server's monotonic clock when it arrived and when its answer went
out (null until then), for a timeline of the requests in flight.

Python tests import `LlmServer`, which runs this script the same way.
"""

import gzip
import base64
import hashlib
import json
import random
import os
import re
import urllib.parse
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PLACEHOLDER = re.compile("\u27e6[0-9]+\u27e7")
FILLER = "\u8bd1\u6587"  # 译文


def filler_text(text, scale):
    """The filler for one segment: once, or with a scale N once per 2N
    characters of the text around its placeholders (so about one ideograph
    per N characters, as long as a real translation)."""
    count = 1
    if scale:
        count = max(1, len(PLACEHOLDER.sub("", text)) // (2 * scale))
    return (STATE.filler or FILLER) * count + "".join(PLACEHOLDER.findall(text))


# Every sixth ideograph of U+4E00..U+9FA5: about as many distinct
# characters as a real Chinese text draws on.
IDEOGRAPHS = [chr(c) for c in range(0x4E00, 0x9FA6, 6)]
WORD = re.compile(r"[^\s]+")
NUMBER = re.compile(r"([0-9]+(?:[.,][0-9]+)*)")


# A comma that parts items of a list: not one inside a number ("100,000").
LIST_COMMA = re.compile(r",(?![0-9])")
# An item of fewer words is short.
SHORT_ITEM_WORDS = 5


def enumeration_commas(stretch):
    """The offsets in `stretch` of its commas beside a short item that
    stands between two commas ("used for lung, bladder, head and neck, and
    relapsed cancer", "with 4, 2, 4, and 4 strands"): the commas of an
    enumeration, its first and last item included, where a translator
    writes the enumeration comma 、, the one punctuation mark without which
    a Chinese list runs its items together. A lone comma after an opening
    word ("However, we") parts no items."""
    cuts = [m.start() for m in LIST_COMMA.finditer(stretch)]
    bounds = [-1] + cuts + [len(stretch)]
    words = [len(WORD.findall(stretch[a + 1:b])) for a, b in zip(bounds, bounds[1:])]
    inner_short = [0 < k < len(cuts) and 0 < n < SHORT_ITEM_WORDS for k, n in enumerate(words)]
    return {at for k, at in enumerate(cuts)
            if words[k] and words[k + 1] and (inner_short[k] or inner_short[k + 1])}


def worded_text(text, rate, keep_numbers=False):
    """A segment in Chinese of a real translation's length and variety:
    `rate` ideographs per English word of each stretch between placeholder
    tokens, the tokens kept where they stand (and, with `keep_numbers`, every
    digit string too, in its order, as a translator keeps numbers), and an
    enumeration comma 、 for each comma beside a short item of a list;
    the same text always gives the same answer."""
    draw = random.Random(hashlib.sha256(text.encode("utf-8", "replace")).digest())

    def ideographs(words_text):
        count = round(len(WORD.findall(words_text)) * rate)
        return "".join(draw.choice(IDEOGRAPHS) for _ in range(count))

    pieces = []
    last = 0
    for token in list(PLACEHOLDER.finditer(text)) + [None]:
        stretch = text[last:token.start()] if token else text[last:]
        enumeration = enumeration_commas(stretch)
        parts = NUMBER.split(stretch) if keep_numbers else [stretch]
        # NUMBER captures, so words and numbers alternate in `parts`.
        start = 0
        for k, part in enumerate(parts):
            if k % 2:
                pieces.append(part)
            else:
                cuts = [at - start for at in sorted(enumeration) if start <= at < start + len(part)]
                bounds = [-1] + cuts + [len(part)]
                pieces.append("\u3001".join(ideographs(part[a + 1:b]) for a, b in zip(bounds, bounds[1:])))
            start += len(part)
        if token:
            pieces.append(token.group(0))
            last = token.end()
    answer = "".join(pieces)
    # A segment of tokens alone still gets a word of its own.
    return answer if PLACEHOLDER.sub("", answer) else draw.choice(IDEOGRAPHS) + answer


# How long a body that never ends goes on when no client hangs up: past any
# time limit a test sets, short enough that a forgotten one does not linger.
ENDLESS_LIMIT_SECS = 600

MISDEEDS = ("english", "empty", "overlong", "malformed", "503", "stall")


def segment_content(user_message, text_of):
    """The answer that gives each segment of the message `text_of` its text."""
    try:
        segments = json.loads(user_message)["segments"]
        items = [{"id": s["id"], "text": text_of(s.get("text", ""))} for s in segments]
    except (ValueError, KeyError, TypeError):
        return "the text"
    return json.dumps({"translations": items}, ensure_ascii=False)


def english_content(user_message):
    """The answer that gives every segment back untranslated."""
    return segment_content(user_message, lambda text: text)


def misdeed_action(request_body):
    """The scripted action of a seeded misbehaviour for this request, or None."""
    with STATE.lock:
        setting = STATE.misbehave
        if not setting:
            return None
        digest = hashlib.sha256(request_body.encode("utf-8", "replace")).hexdigest()
        seen = STATE.bodies_seen.get(digest, 0)
        STATE.bodies_seen[digest] = seen + 1
    draw = random.Random(f"{setting.get('seed', 0)}:{digest}:{seen}")
    if draw.random() >= setting.get("rate", 0.1):
        return None
    misdeed = draw.choice(MISDEEDS)
    if misdeed == "503":
        return {"status": 503, "body": '{"error": "overloaded"}'}
    if misdeed == "stall":
        return {"stall": setting.get("stall", 5)}
    if misdeed == "empty":
        return {"content": ""}
    if misdeed == "malformed":
        return {"content": '{"translations": [{"id": '}
    try:
        user_message = json.loads(request_body)["messages"][-1]["content"]
    except (ValueError, KeyError, TypeError, IndexError):
        user_message = ""
    if misdeed == "english":
        return {"content": english_content(user_message)}
    # overlong: every segment answered far longer than its source
    with STATE.lock:
        keep_english = STATE.keep_english
    return {"content": filler_content(user_message, 0, keep_english, repeat=400)}


def segment_texts(request_body):
    """The own texts of a chat request's segments, joined by line breaks
    (their context left out); empty for any other request."""
    try:
        user_message = json.loads(request_body)["messages"][-1]["content"]
        return "\n".join(str(s.get("text", "")) for s in json.loads(user_message)["segments"])
    except (ValueError, KeyError, TypeError, IndexError, AttributeError):
        return ""


ENGLISH_WORD = re.compile("[A-Za-z][A-Za-z'\u2019-]*")


def words_content(user_message):
    """The answer that translates word for word: each English word of every
    segment becomes the filler, the rest of the text stays as it is."""
    try:
        segments = json.loads(user_message)["segments"]
        items = [{"id": s["id"], "text": ENGLISH_WORD.sub(FILLER, s.get("text", ""))} for s in segments]
    except (ValueError, KeyError, TypeError):
        return FILLER
    return json.dumps({"translations": items}, ensure_ascii=False)


# The words a paraphrase puts for English words, by a hash of the word; a
# word that is one of them gets the next.
PARAPHRASE_WORDS = ("study", "result", "method", "shows", "data", "model", "value", "paper", "work", "field")


def paraphrased_word(match):
    word = match.group(0)
    at = sum(word.lower().encode("utf-8")) % len(PARAPHRASE_WORDS)
    if PARAPHRASE_WORDS[at] == word.lower():
        at = (at + 1) % len(PARAPHRASE_WORDS)
    return PARAPHRASE_WORDS[at]


def paraphrase_content(user_message):
    """The answer of an English paraphrase: every English word another one."""
    return segment_content(user_message, lambda text: ENGLISH_WORD.sub(paraphrased_word, text))


GARBLES = ("english", "tokens", "twice")


def garbled(text, answer, garble, system):
    """The faulty answer that `garble` ({"seed", "rate"}) gives this segment
    under this system prompt, or None for a sound one."""
    key = f"{garble.get('seed', 0)}:{system}:{text}".encode("utf-8", "replace")
    draw = random.Random(hashlib.sha256(key).digest())
    if draw.random() >= garble.get("rate", 0.1):
        return None
    fault = draw.choice(GARBLES)
    if fault == "english":
        return text
    if fault == "tokens" and PLACEHOLDER.search(answer):
        return PLACEHOLDER.sub("", answer)
    return answer + " " + answer


def filler_content(user_message, scale=0, keep_english=None, repeat=1, words=None, answers=None,
                   keep_numbers=False, garble=None, system=""):
    """The default answer's content for a user message (each item's text
    `repeat` times: an overlong answer; with `words`, Chinese of a real
    translation's length and variety; `answers` gives the answer of every
    segment that holds one of its keys; `garble` spoils some of them)."""
    def answer(text):
        for key, given in (answers or {}).items():
            if key in text:
                return given
        if keep_english and keep_english in text:
            return text
        sound = (worded_text(text, words, keep_numbers) if words else filler_text(text, scale)) * repeat
        if garble:
            return garbled(text, sound, garble, system) or sound
        return sound

    try:
        request = json.loads(user_message)
        segments = request["segments"]
        items = [{"id": s["id"], "text": answer(s.get("text", ""))} for s in segments]
    except (ValueError, KeyError, TypeError):
        return FILLER
    return json.dumps({"translations": items}, ensure_ascii=False)


SPAN = re.compile('<span translate="no">\u27e6[0-9]+\u27e7</span>')
KEYLESS_TOKEN = re.compile("XPH[0-9]+X")
SEPARATOR = "\nXPHSEPX\n"
GRANT = "urn:ietf:params:oauth:grant-type:jwt-bearer"


def unb64(text):
    return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))


def check_assertion(form_body, public_key):
    """None when the token request is sound, else why not."""
    form = urllib.parse.parse_qs(form_body, keep_blank_values=True, strict_parsing=True)
    if form.get("grant_type") != [GRANT]:
        return "grant_type"
    if "%3A" not in form_body.split("&")[0]:
        return "grant_type not percent-encoded"
    assertion = form.get("assertion", [""])[0]
    parts = assertion.split(".")
    if len(parts) != 3:
        return "assertion is not three parts"
    header = json.loads(unb64(parts[0]))
    if header != {"alg": "RS256", "typ": "JWT"}:
        return "header"
    claims = json.loads(unb64(parts[1]), object_pairs_hook=list)
    if [k for k, _ in claims] != ["iss", "scope", "aud", "iat", "exp"]:
        return "claims order"
    claims = dict(claims)
    if claims["exp"] != claims["iat"] + 3600 or abs(claims["iat"] - time.time()) > 300:
        return "iat/exp"
    if public_key is None:
        return "no key"
    from cryptography.hazmat.primitives import hashes
    from cryptography.hazmat.primitives.asymmetric import padding
    try:
        public_key.verify(unb64(parts[2]), (parts[0] + "." + parts[1]).encode(),
                          padding.PKCS1v15(), hashes.SHA256())
    except Exception:  # the library's InvalidSignature
        return "signature"
    return None


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.public_key = None
        self.expires_in = 3600
        self.latency = 0
        self.tokens = 0
        self.script = []
        self.requests = []
        self.connections = 0
        self.barrier = threading.Condition(self.lock)
        self.at_barrier = 0
        self.in_flight = 0
        self.answer_scale = 0
        self.filler = None
        self.word_for_word = False
        self.answer_words = None
        self.keep_numbers = False
        self.keep_english = None
        self.echo = False
        self.paraphrase = False
        self.answers = None
        self.rules = []
        self.misbehave = None
        self.garble = None
        self.bodies_seen = {}


STATE = State()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body go out in two writes; without this the second waits
    # for the client's delayed acknowledgement (40 ms a request).
    disable_nagle_algorithm = True
    server_version = "stand-in"
    sys_version = ""

    def setup(self):
        super().setup()
        with STATE.lock:
            STATE.connections += 1
            self.connection_number = STATE.connections

    def log_message(self, *args):
        pass

    def send_body(self, status, body, headers=()):
        self.leave()
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.do_POST()

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("utf-8", "replace")
        record = {
            "path": self.path,
            "method": self.command,
            "headers": {k.lower(): v for k, v in self.headers.items()},
            "body": body,
            "connection": self.connection_number,
            "at": time.monotonic(),
            "done": None,
        }
        self.record = record
        with STATE.lock:
            STATE.in_flight += 1
            record["in_flight"] = STATE.in_flight
            STATE.requests.append(record)
            action = next((rule["action"] for rule in STATE.rules
                           if rule.get("when", "") in body and rule.get("path", "") in self.path
                           and ("segment" not in rule or rule["segment"] in segment_texts(body))), None)
            if action is None:
                action = STATE.script.pop(0) if STATE.script else None
            latency = STATE.latency
        if action is None:
            action = (misdeed_action(body) if "/chat/completions" in self.path else None) or {}
        self.counted = True
        try:
            if latency:
                time.sleep(latency)
            self.answer(action, body, record)
        finally:
            self.leave()

    def leave(self):
        """Ends this request's part of the gauge, before its answer goes out:
        a client may send its next request as soon as it has the answer."""
        if getattr(self, "counted", False):
            self.counted = False
            with STATE.lock:
                STATE.in_flight -= 1
                self.record["done"] = time.monotonic()

    def google_default(self, action, request_body, record):
        """The default answer of a Google endpoint as (status, body), or None."""
        path = self.path.split("?")[0]
        if path == "/translate_a/single":
            query = urllib.parse.parse_qs(self.path.split("?", 1)[1], keep_blank_values=True)
            if "translation" in action:
                text = action["translation"]
            else:
                pieces = query.get("q", [""])[0].split(SEPARATOR)
                text = SEPARATOR.join(FILLER + "".join(KEYLESS_TOKEN.findall(p)) for p in pieces)
            return 200, json.dumps([[[text, "source", None, None]], None, "en"],
                                   ensure_ascii=False)
        if path.endswith("/language/translate/v2"):
            texts = json.loads(request_body)["q"]
            items = [{"translatedText": FILLER + "".join(SPAN.findall(t))} for t in texts]
            return 200, json.dumps({"data": {"translations": items}}, ensure_ascii=False)
        if path.endswith(":translateText"):
            texts = json.loads(request_body)["contents"]
            items = [{"translatedText": FILLER + "".join(SPAN.findall(t))} for t in texts]
            return 200, json.dumps({"translations": items}, ensure_ascii=False)
        if path == "/token":
            with STATE.lock:
                key = STATE.public_key
            try:
                verdict = check_assertion(request_body, key)
            except (ValueError, KeyError, TypeError) as e:
                verdict = "unreadable: " + str(e)
            record["verdict"] = verdict or "ok"
            if verdict:
                return 400, json.dumps({"error": verdict})
            with STATE.lock:
                STATE.tokens += 1
                answer = {"access_token": "token-%d" % STATE.tokens,
                          "expires_in": STATE.expires_in}
            return 200, json.dumps(answer)
        return None

    def answer(self, action, request_body, record):
        if "barrier" in action:
            with STATE.barrier:
                STATE.at_barrier += 1
                STATE.barrier.notify_all()
                met = STATE.barrier.wait_for(lambda: STATE.at_barrier >= action["barrier"], 20)
            if not met:
                self.send_body(504, b"{}")
                return
        if "delay" in action:
            time.sleep(action["delay"])
        if "stall" in action:
            time.sleep(action["stall"])
            self.close_now()
            return
        if action.get("drop"):
            self.close_now()
            return
        if "redirect" in action:
            self.send_body(action.get("status", 307), b"", [("Location", action["redirect"])])
            return
        if action.get("endless"):
            self.send_endless()
            return
        if "trickle" in action:
            self.send_trickle(action["trickle"])
            return
        status = action.get("status", 200)
        headers = [("Content-Type", "application/json")]
        if "retry_after" in action:
            headers.append(("Retry-After", str(action["retry_after"])))
        if "bomb" in action:
            body = gzip.compress(b"\0" * action["bomb"], compresslevel=9)
            headers.append(("Content-Encoding", "gzip"))
        elif "oversize" in action:
            size = action["oversize"]
            body = b'{"pad":"' + b"a" * max(size - 10, 0) + b'"}'
        elif "body" in action:
            body = action["body"].encode("utf-8")
        elif "content" not in action and (
                google := self.google_default(action, request_body, record)) is not None:
            status = action.get("status", google[0])
            body = google[1].encode("utf-8")
        else:
            if "content" in action:
                content = action["content"]
            else:
                try:
                    messages = json.loads(request_body)["messages"]
                    with STATE.lock:
                        scale = STATE.answer_scale
                        words = STATE.answer_words
                        keep_english = STATE.keep_english
                        word_for_word = STATE.word_for_word
                        answers = STATE.answers
                        keep_numbers = STATE.keep_numbers
                        echo = STATE.echo
                        paraphrase = STATE.paraphrase
                        garble = STATE.garble
                    content = (english_content(messages[-1]["content"]) if echo
                               else paraphrase_content(messages[-1]["content"]) if paraphrase
                               else words_content(messages[-1]["content"]) if word_for_word
                               else filler_content(messages[-1]["content"], scale, keep_english, words=words,
                                                   answers=answers, keep_numbers=keep_numbers, garble=garble,
                                                   system=str(messages[0].get("content", ""))))
                except (ValueError, KeyError, TypeError, IndexError):
                    content = FILLER
            body = json.dumps({"choices": [{"message": {"role": "assistant",
                                                        "content": content}}]},
                              ensure_ascii=False).encode("utf-8")
        if action.get("gzip"):
            body = gzip.compress(body)
            headers.append(("Content-Encoding", "gzip"))
        if action.get("cut"):
            self.leave()
            self.send_response(status)
            for name, value in headers:
                self.send_header(name, value)
            self.send_header("Content-Length", str(len(body) + 100))
            self.end_headers()
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.close_now()
            return
        self.send_body(status, body, headers)

    def send_endless(self):
        """A 200 whose JSON opens and never closes, ended only by the client
        (or the time bound): no length, the end of the body is the close."""
        self.leave()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Connection", "close")
        self.end_headers()
        chunk = ("\u8bd1\u6587" * 8192).encode("utf-8")
        end = time.monotonic() + ENDLESS_LIMIT_SECS
        try:
            self.wfile.write(b'{"choices": [{"message": {"content": "')
            while time.monotonic() < end:
                self.wfile.write(chunk)
        except OSError:
            pass  # the client hung up: what it is for
        self.close_now()

    def send_trickle(self, seconds):
        """A 200 announcing a long body, then one byte of it every `seconds`."""
        self.leave()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(1 << 20))
        self.end_headers()
        end = time.monotonic() + ENDLESS_LIMIT_SECS
        try:
            self.wfile.write(b"{")
            self.wfile.flush()
            while time.monotonic() < end:
                time.sleep(seconds)
                self.wfile.write(b" ")
                self.wfile.flush()
        except OSError:
            pass
        self.close_now()

    def close_now(self):
        self.leave()
        self.close_connection = True
        try:
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    context = None
    # A run's workers connect at the same moment, and one thread accepts
    # them: on a loaded machine it lags, and with the library's queue of
    # five the connections past the sixth are dropped until the client sends
    # its handshake again a second later, a second in which the run shows
    # fewer requests in flight than it has workers. A real service queues
    # far more; this one holds every connection a run can open.
    request_queue_size = 128

    def get_request(self):
        sock, address = super().get_request()
        if self.context is not None:
            # The handshake runs in the handler's thread, on first read.
            sock = self.context.wrap_socket(sock, server_side=True,
                                            do_handshake_on_connect=False)
        return sock, address

    def handle_error(self, request, client_address):
        pass  # failed handshakes and dropped peers are what some tests make


def make_certificate(directory):
    cert = os.path.join(directory, "cert.pem")
    key = os.path.join(directory, "key.pem")
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
         "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
         "-addext", "basicConstraints=critical,CA:TRUE",
         "-keyout", key, "-out", cert],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    return cert, key


def command(line):
    request = json.loads(line)
    with STATE.lock:
        if "script" in request:
            STATE.script = list(request["script"])
            return {"ok": True}
        if "log" in request:
            return {"requests": list(STATE.requests)}
        if "clear" in request:
            STATE.script = []
            STATE.requests = []
            STATE.at_barrier = 0
            return {"ok": True}
        if "expires_in" in request:
            STATE.expires_in = request["expires_in"]
            return {"ok": True}
        if "latency" in request:
            STATE.latency = request["latency"]
            return {"ok": True}
        if "answer_scale" in request:
            STATE.answer_scale = request["answer_scale"]
            return {"ok": True}
        if "filler" in request:
            STATE.filler = request["filler"]
            return {"ok": True}
        if "word_for_word" in request:
            STATE.word_for_word = bool(request["word_for_word"])
            return {"ok": True}
        if "answer_words" in request:
            STATE.answer_words = request["answer_words"]
            return {"ok": True}
        if "keep_numbers" in request:
            STATE.keep_numbers = bool(request["keep_numbers"])
            return {"ok": True}
        if "keep_english" in request:
            STATE.keep_english = request["keep_english"]
            return {"ok": True}
        if "echo" in request:
            STATE.echo = bool(request["echo"])
            return {"ok": True}
        if "paraphrase" in request:
            STATE.paraphrase = bool(request["paraphrase"])
            return {"ok": True}
        if "answers" in request:
            STATE.answers = request["answers"]
            return {"ok": True}
        if "fail_text" in request:
            rule = request["fail_text"]
            STATE.rules = [] if rule is None else [
                {"when": rule[0], "action": {"status": rule[1], "body": rule[2] if len(rule) > 2 else "{}"}}]
            return {"ok": True}
        if "rules" in request:
            STATE.rules = list(request["rules"] or [])
            return {"ok": True}
        if "garble" in request:
            STATE.garble = request["garble"]
            return {"ok": True}
        if "misbehave" in request:
            STATE.misbehave = request["misbehave"]
            STATE.bodies_seen = {}
            return {"ok": True}
    if "make_key" in request:
        directory = tempfile.mkdtemp(prefix="zvk-token-key-")
        try:
            path = os.path.join(directory, "key.pem")
            subprocess.run(["openssl", "genpkey", "-algorithm", "RSA",
                            "-pkeyopt", "rsa_keygen_bits:2048", "-out", path],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=60)
            with open(path, encoding="ascii") as f:
                pem = f.read()
        finally:
            shutil.rmtree(directory, ignore_errors=True)
        from cryptography.hazmat.primitives.serialization import load_pem_private_key
        with STATE.lock:
            STATE.public_key = load_pem_private_key(pem.encode(), None).public_key()
        return {"pem": pem}
    return {"error": "unknown command"}


def main():
    tls = "--tls" in sys.argv[1:]
    directory = tempfile.mkdtemp(prefix="zvk-llm-server-")
    try:
        server = Server(("127.0.0.1", 0), Handler)
        cert = None
        if tls:
            cert, key = make_certificate(directory)
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(cert, key)
            server.context = context
        threading.Thread(target=server.serve_forever, daemon=True).start()
        print(json.dumps({"port": server.server_address[1], "cert": cert}), flush=True)
        for line in sys.stdin:
            if not line.strip():
                continue
            request = json.loads(line)
            if "quit" in request:
                break
            print(json.dumps(command(line), ensure_ascii=False), flush=True)
        server.shutdown()
    finally:
        shutil.rmtree(directory, ignore_errors=True)


class LlmServer:
    """The script as a child process, for pytest: `with LlmServer() as s:`."""

    def __init__(self, tls=False, timeout=30):
        args = [sys.executable, os.path.abspath(__file__)] + (["--tls"] if tls else [])
        self.process = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, encoding="utf-8")
        self.timeout = timeout
        first = self._read_line()
        self.port = first["port"]
        self.cert = first["cert"]
        self.base_url = f"{'https' if tls else 'http'}://127.0.0.1:{self.port}/v1"

    def _read_line(self):
        result = {}

        def read():
            result["line"] = self.process.stdout.readline()

        reader = threading.Thread(target=read, daemon=True)
        reader.start()
        reader.join(self.timeout)
        if not result.get("line"):
            self.close()
            raise RuntimeError("the stand-in service did not answer")
        return json.loads(result["line"])

    def command(self, request):
        self.process.stdin.write(json.dumps(request) + "\n")
        self.process.stdin.flush()
        return self._read_line()

    def requests(self):
        return self.command({"log": True})["requests"]

    def close(self):
        if self.process.poll() is None:
            try:
                self.process.stdin.close()
                self.process.wait(timeout=10)
            except (OSError, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait(timeout=10)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


if __name__ == "__main__":
    main()
