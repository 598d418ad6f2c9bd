// The CPython extension module zentavolurmix: its four functions, argument
// conversion, and the conversion of every core failure into a Python error.
// The calling thread releases the interpreter lock for the C++ work of a call
// (reading, interpretation, writing the JSON) and holds it for the rest.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "api/options.h"
#include "api/pdf_files.h"
#include "api/result_json.h"
#include "api/save.h"
#include "base/core_error.h"
#include "base/interrupt.h"
#include "base/mapped_buffer.h"
#include "base/stage_times.h"
#include "base/workers.h"
#include "api/coverage.h"
#include "translate/planning.h"
#include "translate/translation_run.h"
#include "translator/select.h"

namespace {

using zvk::CoreError;

constexpr const char* kVersion = "0.1.3";

// ---- errors -------------------------------------------------------------

PyObject* core_error_to_py_err(const CoreError& error) {
    // Python's convention for memory exhaustion, whoever ran out.
    if (error.kind() == CoreError::Kind::OutOfMemory) return PyErr_NoMemory();
    std::string text = error.display();
    PyErr_SetString(PyExc_RuntimeError, text.c_str());
    return nullptr;
}

// Adds "while processing '{name}'" to the pending exception.
void add_processing_note(const char* parameter) {
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    if (value != nullptr) {
        std::string note = std::string("while processing '") + parameter + "'";
        PyObject* r = PyObject_CallMethod(value, "add_note", "s", note.c_str());
        if (r == nullptr) {
            PyErr_Clear();
        } else {
            Py_DECREF(r);
        }
    }
    PyErr_Restore(type, value, traceback);
}

std::string type_name(PyObject* object) {
    PyObject* name = PyType_GetName(Py_TYPE(object));
    if (name == nullptr) {
        PyErr_Clear();
        return Py_TYPE(object)->tp_name;
    }
    Py_ssize_t size = 0;
    const char* text = PyUnicode_AsUTF8AndSize(name, &size);
    std::string out = text != nullptr ? std::string(text, static_cast<std::size_t>(size))
                                      : std::string(Py_TYPE(object)->tp_name);
    if (text == nullptr) PyErr_Clear();
    Py_DECREF(name);
    return out;
}

void emit_python_warning(const std::string& message) {
    PyGILState_STATE state = PyGILState_Ensure();
    PyObject* warnings = PyImport_ImportModule("warnings");
    if (warnings != nullptr) {
        PyObject* r = PyObject_CallMethod(warnings, "warn", "s", message.c_str());
        Py_XDECREF(r);
        Py_DECREF(warnings);
    }
    // A filter that turns warnings into errors must not fail the call: the
    // file is already written.
    if (PyErr_Occurred()) PyErr_Clear();
    PyGILState_Release(state);
}

// ---- argument conversion -------------------------------------------------

struct Signature {
    const char* function;
    const char* const* parameters;
    int count;
    int required;
};

// Binds positional and keyword arguments to the parameters, with the wording
// of a Python function's own errors. `slots` receives borrowed references.
bool bind_arguments(const Signature& sig, PyObject* const* args, Py_ssize_t nargs,
                    PyObject* kwnames, PyObject** slots) {
    for (int i = 0; i < sig.count; ++i) slots[i] = nullptr;
    if (nargs > sig.count) {
        PyErr_Format(PyExc_TypeError, "%s() takes from %d to %d positional arguments but %zd were given",
                     sig.function, sig.required, sig.count, nargs);
        return false;
    }
    for (Py_ssize_t i = 0; i < nargs; ++i) slots[i] = args[i];
    Py_ssize_t nkw = kwnames != nullptr ? PyTuple_GET_SIZE(kwnames) : 0;
    for (Py_ssize_t k = 0; k < nkw; ++k) {
        PyObject* key = PyTuple_GET_ITEM(kwnames, k);
        int found = -1;
        for (int i = 0; i < sig.count; ++i) {
            int eq = PyUnicode_CompareWithASCIIString(key, sig.parameters[i]);
            if (eq == 0) {
                found = i;
                break;
            }
        }
        if (found < 0) {
            PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'",
                         sig.function, key);
            return false;
        }
        if (slots[found] != nullptr) {
            PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'",
                         sig.function, sig.parameters[found]);
            return false;
        }
        slots[found] = args[nargs + k];
    }
    std::string missing;
    int missing_count = 0;
    for (int i = 0; i < sig.required; ++i) {
        if (slots[i] != nullptr) continue;
        ++missing_count;
    }
    if (missing_count > 0) {
        int seen = 0;
        for (int i = 0; i < sig.required; ++i) {
            if (slots[i] != nullptr) continue;
            ++seen;
            if (seen > 1) missing += seen == missing_count ? (missing_count > 2 ? ", and " : " and ") : ", ";
            missing += std::string("'") + sig.parameters[i] + "'";
        }
        PyErr_Format(PyExc_TypeError, "%s() missing %d required positional argument%s: %s",
                     sig.function, missing_count, missing_count == 1 ? "" : "s", missing.c_str());
        return false;
    }
    return true;
}

// A TypeError unless the argument is a str (or subclass).
bool require_str(PyObject* object, const char* parameter) {
    if (object == Py_None) {
        PyErr_SetString(PyExc_TypeError, "'None' is not an instance of 'str'");
        add_processing_note(parameter);
        return false;
    }
    if (!PyUnicode_Check(object)) {
        std::string text = "'" + type_name(object) + "' object is not an instance of 'str'";
        PyErr_SetString(PyExc_TypeError, text.c_str());
        add_processing_note(parameter);
        return false;
    }
    return true;
}

// A str (or subclass) as UTF-8. None is accepted only when `none_is_empty`.
bool convert_text(PyObject* object, const char* parameter, bool none_is_empty, std::string& out) {
    if (object == nullptr || (none_is_empty && object == Py_None)) {
        out.clear();
        return true;
    }
    if (!require_str(object, parameter)) return false;
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(object, &size);
    if (utf8 == nullptr) {
        add_processing_note(parameter);
        return false;
    }
    out.assign(utf8, static_cast<std::size_t>(size));
    return true;
}

// A path str as the system's file functions take it, encoded the way Python's
// own open() does (the file-system encoding and its error handler, so a name
// that os.fsdecode gave gets its bytes back). A NUL would end the name early
// and open another file: refused with open()'s ValueError.
bool convert_path(PyObject* object, const char* parameter, std::string& out) {
    if (!require_str(object, parameter)) return false;
    struct Owned {
        PyObject* object;
        ~Owned() { Py_XDECREF(object); }
    } encoded{PyUnicode_EncodeFSDefault(object)};
    if (encoded.object == nullptr) {
        add_processing_note(parameter);
        return false;
    }
    const std::string_view bytes(PyBytes_AS_STRING(encoded.object),
                                 static_cast<std::size_t>(PyBytes_GET_SIZE(encoded.object)));
    if (bytes.find('\0') != std::string_view::npos) {
        PyErr_SetString(PyExc_ValueError, "embedded null byte");
        add_processing_note(parameter);
        return false;
    }
    out.assign(bytes);
    return true;
}

// Runs a call body; a C++ exception must never reach the interpreter.
template <typename Body>
PyObject* guarded_call(Body&& body) {
    if (!zvk::ready_thread_for_exceptions()) return PyErr_NoMemory();
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return PyErr_NoMemory();
    } catch (const std::exception& e) {
        PyErr_Format(PyExc_RuntimeError, "internal error: %s", e.what());
        return nullptr;
    } catch (...) {
        PyErr_SetString(PyExc_RuntimeError, "internal error");
        return nullptr;
    }
}

// ---- the interpreter lock ------------------------------------------------

// Runs `work`, whatever it throws coming back as a CoreError: it runs
// without the interpreter lock, which has to be held again before any Python
// error can be set.
template <typename Work>
zvk::Result<void> guarded_work(Work&& work) noexcept {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return zvk::fail(CoreError::out_of_memory());
    } catch (const std::exception& e) {
        try {
            return zvk::fail(CoreError::message(std::string("internal error: ") + e.what()));
        } catch (...) {
            return zvk::fail(CoreError::out_of_memory());
        }
    } catch (...) {
        return zvk::fail(CoreError::message("internal error"));
    }
}

// Runs `work` with the interpreter lock released, so that other Python
// threads (another extract among them) run meanwhile. `work` must not touch
// Python.
template <typename Work>
zvk::Result<void> without_gil(Work&& work) {
    PyThreadState* state = PyEval_SaveThread();
    zvk::Result<void> result = guarded_work(work);
    PyEval_RestoreThread(state);
    return result;
}

// Runs `work` on a thread of its own, with `flag` as its interrupt flag
// (base/interrupt.h), while the calling thread waits with the interpreter
// lock released: every 50 ms it takes the lock back for a moment to run the
// signal handlers. Once a handler raises (Ctrl-C), the flag is raised, the
// work, which polls it between pages and passes, is waited for, and
// `interrupted` is set; the handler's exception stays pending for the call to
// return, and the work's result means nothing. The work must not touch
// Python. Without a thread to be had, it runs on the calling thread, where
// no signal reaches it.
zvk::Result<void> run_interruptible(const std::function<zvk::Result<void>()>& work, zvk::InterruptFlag& flag,
                                    bool& interrupted) {
    interrupted = false;
    struct Board {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        zvk::Result<void> result;
    } board;
    auto body = [&] {
        zvk::Result<void> result = zvk::fail(CoreError::out_of_memory());
        if (zvk::ready_thread_for_exceptions()) {
            const zvk::InterruptScope scope(&flag);
            result = guarded_work(work);
        }
        {
            std::lock_guard lock(board.mutex);
            board.result = std::move(result);
            board.done = true;
        }
        board.ended.notify_all();
    };
    PyThreadState* state = PyEval_SaveThread();
    std::thread worker;
    try {
        worker = std::thread(body);
    } catch (...) {
        PyEval_RestoreThread(state);
        const zvk::InterruptScope scope(&flag);
        return without_gil(work);
    }
    {
        std::unique_lock lock(board.mutex);
        while (!board.ended.wait_for(lock, std::chrono::milliseconds(50), [&] { return board.done; })) {
            if (interrupted) continue;
            lock.unlock();
            PyEval_RestoreThread(state);
            interrupted = PyErr_CheckSignals() < 0;
            state = PyEval_SaveThread();
            if (interrupted) flag.store(true);
            lock.lock();
        }
    }
    worker.join();
    PyEval_RestoreThread(state);
    return std::move(board.result);
}

// The extraction JSON as a str. Its pieces are written as UTF-8 on worker
// threads while the pages are read, which gives the str's exact length and
// form (the narrowest its widest character allows, as Python requires); then
// the str is made, with the lock held, and the workers decode the pieces into
// its buffer. Each piece's memory goes back as soon as it is decoded, and the
// records go before the str is made, so the peak stays near the larger of
// the two texts.
// Ctrl-C while the lock is released: asked now and then by the work, at most
// every 50 ms it takes the lock back for a moment to run the signal handlers;
// once a handler raises, the work is told to stop and the exception stays
// pending for the call to return.
class SignalWatch {
public:
    bool keep_going() {
        if (interrupted_) return false;
        const auto now = std::chrono::steady_clock::now();
        if (now - last_check_ < std::chrono::milliseconds(50)) return true;
        last_check_ = now;
        PyGILState_STATE state = PyGILState_Ensure();
        interrupted_ = PyErr_CheckSignals() < 0;
        PyGILState_Release(state);
        return !interrupted_;
    }
    bool interrupted() const { return interrupted_; }

private:
    std::chrono::steady_clock::time_point last_check_ = std::chrono::steady_clock::now();
    bool interrupted_ = false;
};

PyObject* text_to_str(zvk::ExtractionText& text);

PyObject* extract_to_str(const std::string& path, const std::string& options) {
    zvk::StageClock stages("extract");
    zvk::ExtractionText text;
    unsigned threads = 1;
    // Ctrl-C: between pages; a handler that raises ends the reading, and the
    // call, with its exception.
    SignalWatch signals;
    auto keep_going = [&]() -> bool { return signals.keep_going(); };
    bool interrupted = false;
    // Everything from parsing the options to the JSON pieces runs without the
    // interpreter lock; the document is dropped there too.
    auto written = without_gil([&]() -> zvk::Result<void> {
        auto load = zvk::parse_load_options(options);
        if (!load) return zvk::fail(load.error());
        auto limits = zvk::parse_extract_limits(options);
        if (!limits) return zvk::fail(limits.error());
        auto document = zvk::load_pdf_document(path, *load);
        if (!document) return zvk::fail(document.error());
        // A page is read while the glyphs of those before are written.
        threads = zvk::worker_count(document->page_ids().size());
        stages.mark("load");
        return text.extract_and_write(*document, *limits, threads, keep_going);
    });
    stages.mark("read");
    interrupted = signals.interrupted();
    if (interrupted) return nullptr;
    if (!written) return core_error_to_py_err(written.error());
    // Ctrl-C during the extraction ends the call here, before the str.
    if (PyErr_CheckSignals() < 0) return nullptr;
    PyObject* str = text_to_str(text);
    stages.mark("str");
    return str;
}

// The str of a text written in pieces: made with the lock held, filled by
// workers without it.
PyObject* text_to_str(zvk::ExtractionText& text) {
    const auto length = static_cast<Py_ssize_t>(text.length());
    // The threads that decode the pieces start before the str takes its
    // memory: one started afterwards may find no room for its thread-local
    // block, and the C library ends the process then instead of failing.
    // Declared before the str, so that they are joined on every way out.
    std::optional<zvk::StandbyWorkers> fillers;
    auto started = without_gil([&]() -> zvk::Result<void> {
        fillers.emplace(zvk::worker_count(text.pieces()));
        return {};
    });
    if (!started) return core_error_to_py_err(started.error());
    PyObject* str = PyUnicode_New(length, static_cast<Py_UCS4>(text.widest()));
    if (str == nullptr) return nullptr;
    void* data = PyUnicode_DATA(str);
    const int kind = PyUnicode_KIND(str);
    // Its memory is fresh from the system: huge pages spare most of the
    // faults of writing it.
    zvk::advise_huge_pages(data, static_cast<std::size_t>(length) * static_cast<std::size_t>(kind));
    auto filled = without_gil([&]() -> zvk::Result<void> {
        const auto n = static_cast<std::size_t>(length);
        switch (kind) {
        case PyUnicode_1BYTE_KIND: return text.fill(std::span(static_cast<std::uint8_t*>(data), n), *fillers);
        case PyUnicode_2BYTE_KIND: return text.fill(std::span(static_cast<std::uint16_t*>(data), n), *fillers);
        default: return text.fill(std::span(static_cast<std::uint32_t*>(data), n), *fillers);
        }
    });
    if (!filled) {
        Py_DECREF(str);
        return core_error_to_py_err(filled.error());
    }
    return str;
}

// The call's translator, its requests and pauses ending once `stop` is raised.
zvk::Result<zvk::TranslatorBackend> select_stoppable_translator(const zvk::TranslateOptions& options,
                                                                const std::shared_ptr<std::atomic<bool>>& stop) {
    zvk::LlmClientHooks llm_hooks;
    llm_hooks.stop = stop;
    zvk::GoogleClientHooks google_hooks;
    google_hooks.stop = stop;
    return zvk::select_translator(options, std::move(llm_hooks), google_hooks);
}

// The translation run's watch for a call run by run_interruptible: the
// call's interrupt flag is also the translator's stop flag, so that requests
// and pauses under way end the moment it rises.
zvk::RunWatch interrupt_watch(const std::shared_ptr<std::atomic<bool>>& flag) {
    return zvk::RunWatch{[] { return !zvk::interrupted(); }, flag, {}};
}

// Holds one thread back until another opens it; opening twice is opening.
class StartGate {
public:
    void open() {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// translate: the options, the document, the translator, the extraction, the
// translation run and the translate JSON, each step's failure ending the
// call. Everything but making the str runs on a thread of its own without
// the interpreter lock, while the calling thread watches for Ctrl-C
// (run_interruptible). The glyphs, most of the JSON, are written but for
// their dispositions while the run waits for its answers: the cores are
// idle then, and the call's time after the last answer is short.
PyObject* translate_to_str(const std::string& path, const std::string& options) {
    zvk::ExtractionText text;
    // Kept until the str is made: the glyphs' dispositions are written there.
    std::optional<zvk::ExtractedDocument> extraction;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    bool interrupted = false;
    auto done = run_interruptible([&]() -> zvk::Result<void> {
        auto parsed = zvk::parse_translate_options(options);
        if (!parsed) return zvk::fail(parsed.error());
        auto document = zvk::load_pdf_document(path, zvk::LoadOptions{});
        if (!document) return zvk::fail(document.error());
        auto translator = select_stoppable_translator(parsed->options, stop);
        if (!translator) return zvk::fail(translator.error());
        auto extracted = zvk::extract_document_default_limits(*document);
        if (!extracted) return zvk::fail(extracted.error());
        extraction.emplace(std::move(*extracted));
        auto jobs = zvk::resolve_job_count(parsed->options);
        if (!jobs) return zvk::fail(jobs.error());
        auto plan = zvk::plan_translation_units(*extraction, parsed->options);
        if (!plan) return zvk::fail(plan.error());
        const unsigned threads = zvk::worker_count(text.glyph_runs(*extraction) + 2);
        std::optional<zvk::Result<zvk::TranslationOutcome>> outcome;
        // The glyphs are written once the run's workers are all taking
        // requests: written from the start, they take the cores and the
        // process's memory map (the system clears every fresh page they
        // touch) just as the run starts its workers' threads, and those
        // start a tenth of a second or more late while the first requests
        // wait.
        StartGate workers_started;
        auto side_by_side = zvk::run_workers(2, [&](unsigned part) -> zvk::Result<void> {
            if (part == 1) {
                workers_started.wait();
                return text.prewrite_glyphs(*extraction, threads);
            }
            struct OpenOnExit {
                StartGate& gate;
                ~OpenOnExit() { gate.open(); }
            } open_on_exit{workers_started};
            zvk::RunWatch watch = interrupt_watch(stop);
            watch.workers_started = [&] { workers_started.open(); };
            outcome = zvk::translate_planned_units(*extraction, plan->units, plan->reference_glyphs,
                                                   parsed->options, *translator, *jobs, watch);
            return {};
        });
        // The run's own failure first: it is the call's, as it was before
        // any glyph was written.
        if (outcome && !*outcome) return zvk::fail((*outcome).error());
        if (!side_by_side) return zvk::fail(side_by_side.error());
        const zvk::TranslationOutcome& translated = **outcome;
        const auto summary = zvk::translator_summary(*translator);
        std::vector<std::string> warnings = parsed->warnings;
        if (auto failed = zvk::failed_requests_warning(translated)) warnings.push_back(std::move(*failed));
        if (translated.checkpoint_warning) warnings.push_back(*translated.checkpoint_warning);
        const zvk::TranslateMembers members{&translated, summary.backend, summary.model, warnings};
        return text.write(*extraction, threads, &members);
    }, *stop, interrupted);
    if (interrupted) return nullptr;
    if (!done) return core_error_to_py_err(done.error());
    if (PyErr_CheckSignals() < 0) return nullptr;
    PyObject* str = text_to_str(text);
    // A book's glyphs take a while to free: not with the lock held.
    (void)without_gil([&]() -> zvk::Result<void> {
        extraction.reset();
        return {};
    });
    return str;
}

// save: the core's save sequence (api/save.h) on a thread of its own, with
// the call's stop flag as its translator's and its run's, then the coverage
// warning once the file is written. Ctrl-C at any step ends the
// call within moments, the old output (if any) left in place: the rewrite
// and the writer poll the interrupt flag, and the writer never renames its
// file over the output once it is raised.
PyObject* save_translated(const std::string& path, const std::string& output, const std::string& options) {
    auto stop = std::make_shared<std::atomic<bool>>(false);
    bool interrupted = false;
    bool written = false;
    std::optional<std::string> coverage_warning;
    std::optional<std::string> checkpoint_warning;
    zvk::StageClock stages("save");
    auto done = run_interruptible([&]() -> zvk::Result<void> {
        zvk::SaveHooks hooks;
        hooks.llm.stop = stop;
        hooks.google.stop = stop;
        hooks.watch = interrupt_watch(stop);
        // Nothing reads the glyphs' texts on this path: no extraction JSON
        // is written, only the PDF.
        hooks.disposition_texts = zvk::DispositionTexts::Omitted;
        hooks.stages = &stages;
        auto saved = zvk::save_translated_pdf(path, output, options, std::move(hooks));
        if (!saved) return zvk::fail(saved.error());
        written = true;
        coverage_warning = std::move(saved->coverage_warning);
        checkpoint_warning = std::move(saved->checkpoint_warning);
        return {};
    }, *stop, interrupted);
    if (interrupted) return nullptr;
    if (!done) return core_error_to_py_err(done.error());
    // The warning only once the file is there; a filter that makes it an
    // error does not fail the call.
    if (written && coverage_warning) emit_python_warning(*coverage_warning);
    // A warning of its own: the file is sound, only the next run pays again.
    if (written && checkpoint_warning) emit_python_warning(*checkpoint_warning);
    if (PyErr_CheckSignals() < 0) return nullptr;
    Py_RETURN_NONE;
}

// ---- the four calls ------------------------------------------------------

PyObject* py_version(PyObject*, PyObject*) { return PyUnicode_FromString(kVersion); }

// extract and translate take the same parameters.
constexpr const char* kPathOptionsParams[] = {"path", "options_json"};
constexpr const char* kSaveParams[] = {"path", "output", "options_json"};

PyObject* py_extract(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guarded_call([&]() -> PyObject* {
        PyObject* slots[2];
        if (!bind_arguments({"extract", kPathOptionsParams, 2, 1}, args, nargs, kwnames, slots)) return nullptr;
        std::string path, options;
        if (!convert_path(slots[0], "path", path)) return nullptr;
        if (!convert_text(slots[1], "options_json", true, options)) return nullptr;

        return extract_to_str(path, options);
    });
}

PyObject* py_translate(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guarded_call([&]() -> PyObject* {
        PyObject* slots[2];
        if (!bind_arguments({"translate", kPathOptionsParams, 2, 1}, args, nargs, kwnames, slots)) return nullptr;
        std::string path, options;
        if (!convert_path(slots[0], "path", path)) return nullptr;
        if (!convert_text(slots[1], "options_json", true, options)) return nullptr;

        return translate_to_str(path, options);
    });
}

PyObject* py_save(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guarded_call([&]() -> PyObject* {
        PyObject* slots[3];
        if (!bind_arguments({"save", kSaveParams, 3, 2}, args, nargs, kwnames, slots)) return nullptr;
        std::string path, output, options;
        if (!convert_path(slots[0], "path", path)) return nullptr;
        if (!convert_path(slots[1], "output", output)) return nullptr;
        if (!convert_text(slots[2], "options_json", true, options)) return nullptr;

        return save_translated(path, output, options);
    });
}

// ---- module definition ---------------------------------------------------

PyMethodDef kVersionDef = {"version", py_version, METH_NOARGS, "version()\n--\n\n"};

PyMethodDef kExtractDef = {
    "extract", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(py_extract)),
    METH_FASTCALL | METH_KEYWORDS,
    "extract(path, options_json=None)\n--\n\n"
    "Extract glyphs as a JSON string. `options_json` is an optional JSON object."};

PyMethodDef kTranslateDef = {
    "translate", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(py_translate)),
    METH_FASTCALL | METH_KEYWORDS,
    "translate(path, options_json=None)\n--\n\n"
    "Translate extracted text. Requires `ZVK_LLM_API_KEY`. Does not write a PDF.\n"
    "\n"
    "`options_json` may set `jobs` (default 4, or `ZVK_TRANSLATE_JOBS`, cap 8).\n"
    "Parallel workers translate disjoint segments. Layout stays single-threaded.\n"
    "With no translator and no `ZVK_LLM_*` settings, a reachable Google\n"
    "Translate endpoint is used."};

PyMethodDef kSaveDef = {
    "save", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(py_save)),
    METH_FASTCALL | METH_KEYWORDS,
    "save(path, output, options_json=None)\n--\n\n"
    "Translate and write a PDF. Uses `ZVK_LLM_API_KEY` when set, otherwise a\n"
    "reachable Google Translate endpoint. A paragraph that is still English\n"
    "after a retry does not block the write; Python emits a warning.\n"
    "\n"
    "`options_json` selects the output: `{\"output_mode\":\"replace\"}` (pure\n"
    "translation) or `{\"output_mode\":\"bilingual\",\"bilingual_layout\":\"side-by-side\"}`.\n"};

int module_exec(PyObject* module) {
    PyObject* name = PyModule_GetNameObject(module);
    if (name == nullptr) return -1;
    for (PyMethodDef* def : {&kVersionDef, &kExtractDef, &kTranslateDef, &kSaveDef}) {
        PyObject* function = PyCFunction_NewEx(def, module, name);
        if (function == nullptr || PyModule_AddObject(module, def->ml_name, function) < 0) {
            Py_XDECREF(function);
            Py_DECREF(name);
            return -1;
        }
    }
    Py_DECREF(name);
    return 0;
}

PyModuleDef_Slot kSlots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(module_exec)},
    {0, nullptr},
};

PyModuleDef kModule = {
    PyModuleDef_HEAD_INIT,
    "zentavolurmix",
    "",
    0,
    nullptr,
    kSlots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit_zentavolurmix(void) { return PyModuleDef_Init(&kModule); }
