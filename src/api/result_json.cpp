#include "api/result_json.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "api/coverage.h"
#include "api/pdf_files.h"
#include "base/interrupt.h"
#include "base/utf8.h"
#include "base/workers.h"
#include "content/records_json.h"

namespace zvk {

namespace {

// A pretty-printed glyph takes about 1.3 KB; reserving that up front spares
// the copies of a growing string.
constexpr std::size_t kBytesPerGlyph = 1400;

// The document object is its members in byte order of their names; the
// glyphs, nearly all of its text, stand between these two groups.
void write_members_before_glyphs(JsonWriter& w, const ExtractedDocument& extraction,
                                 const CoverageReport& coverage) {
    w.member("coordinate_space", extraction.coordinate_space);
    w.key("coverage");
    serialize_coverage_report(w, coverage);
    w.key("diagnostics");
    write_diagnostics(w, extraction.diagnostics);
}

void write_members_after_glyphs(JsonWriter& w, const ExtractedDocument& extraction,
                                const std::string& plain_text, const TranslateMembers* translate) {
    w.key("pages");
    write_pages(w, extraction.pages);
    w.member("plain_text", plain_text);
    w.key("regions");
    write_regions(w, extraction.regions);
    if (translate == nullptr) return;
    w.key("translations");
    if (translate->outcome != nullptr) {
        write_translation_records(w, translate->outcome->translations);
    } else {
        write_translation_records(w, {});
    }
    w.key("translator");
    w.begin_object();
    w.member("backend", translate->backend);
    w.key("cache_hits");
    w.u64(translate->outcome != nullptr ? translate->outcome->cache_hits : 0);
    w.key("calls");
    w.u64(translate->outcome != nullptr ? translate->outcome->calls : 0);
    w.member("model", translate->model);
    w.end_object();
    if (!translate->warnings.empty()) {
        w.key("warnings");
        w.begin_array();
        for (const std::string& warning : translate->warnings) w.string(warning);
        w.end_array();
    }
}

// Length of the run of ASCII bytes at the start of `text`, eight at a time.
std::size_t ascii_prefix(std::string_view text) {
    std::size_t i = 0;
    while (i + 8 <= text.size()) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if ((word & 0x8080808080808080ull) != 0) break;
        i += 8;
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
    return i;
}

// Counts the characters of what a writer hands over and finds the widest as
// it goes (the text is still in cache), keeping the text in a piece's buffer
// where one is given: a run of glyphs is only counted, and written again
// straight into the caller's room once that exists.
class PieceSink final : public JsonSink {
public:
    PieceSink(MappedBuffer* text, std::size_t& length, char32_t& widest)
        : text_(text), length_(length), widest_(widest) {}

    void write(std::string_view chunk) override {
        if (text_ != nullptr) text_->append(chunk);
        std::size_t i = 0;
        while (i < chunk.size()) {
            const std::size_t ascii = ascii_prefix(chunk.substr(i));
            if (ascii > 0) {
                widest_ = std::max<char32_t>(widest_, 0x7F);
                length_ += ascii;
                i += ascii;
                continue;
            }
            // Decoded as the fill will decode it, so both count alike even
            // should a text hold a malformed sequence.
            Utf8Step step = utf8_decode_at(chunk, i);
            widest_ = std::max(widest_, step.scalar);
            ++length_;
            i += step.length;
        }
    }

private:
    MappedBuffer* text_;
    std::size_t& length_;
    char32_t& widest_;
};

// The largest character a unit holds.
template <typename Unit>
constexpr char32_t kUnitMax = sizeof(Unit) == 1 ? 0xFF : sizeof(Unit) == 2 ? 0xFFFF : 0x10FFFF;

// Sixteen ASCII bytes as sixteen units: a loop of fixed length, which the
// compiler turns into a few vector instructions.
template <typename Unit>
inline void widen_16(const unsigned char* in, Unit* out) {
#pragma GCC unroll 16
    for (int k = 0; k < 16; ++k) out[k] = in[k];
}

// Decodes `text` into the units from `out` on, never at or past `end`: the
// end of the units written, or nullptr when the text holds more characters
// than there is room for (a slice counted wrong must not overwrite its
// neighbour's).
template <typename Unit>
Unit* decode_piece(std::string_view text, Unit* out, Unit* const end) {
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        if constexpr (sizeof(Unit) == 1) {
            const std::size_t ascii = ascii_prefix(text.substr(i));
            if (ascii > static_cast<std::size_t>(end - out)) return nullptr;
            std::memcpy(out, in + i, ascii);
            out += ascii;
            i += ascii;
        } else {
            while (i + 16 <= n && end - out >= 16) {
                std::uint64_t a;
                std::uint64_t b;
                std::memcpy(&a, in + i, 8);
                std::memcpy(&b, in + i + 8, 8);
                if (((a | b) & 0x8080808080808080ull) != 0) break;
                widen_16(in + i, out);
                out += 16;
                i += 16;
            }
            while (i < n && in[i] < 0x80) {
                if (out == end) return nullptr;
                *out++ = in[i++];
            }
        }
        if (i == n) break;
        if (out == end) return nullptr;
        Utf8Step step = utf8_decode_at(text, i);
        *out++ = static_cast<Unit>(step.scalar);
        i += step.length;
    }
    return out;
}

// Decodes what a writer hands over straight into a slice of the caller's
// room, which holds exactly the characters counted for it.
template <typename Unit>
class UnitSink final : public JsonSink {
public:
    UnitSink(Unit* begin, Unit* end) : out_(begin), end_(end) {}

    void write(std::string_view chunk) override {
        if (out_ == nullptr) return;
        out_ = decode_piece(chunk, out_, end_);
    }
    // Whether the slice was filled exactly, neither short nor over.
    bool exact() const { return out_ == end_; }

private:
    Unit* out_;
    Unit* end_;
};

// The three kinds of piece, each written by a writer of its own.
void write_head(JsonWriter& w, const ExtractedDocument& extraction, const CoverageReport& coverage) {
    w.begin_object();
    write_members_before_glyphs(w, extraction, coverage);
    w.key("glyphs");
    w.begin_array();
}

void write_glyph_run(JsonWriter& w, const Glyph* glyphs, std::size_t count, bool first_in_document) {
    // Inside the document object and its glyph array.
    w.resume(2, first_in_document);
    for (std::size_t i = 0; i < count; ++i) write_glyph(w, glyphs[i]);
}

// A run of glyphs but for their dispositions, each glyph's place noted in
// `at` as the length of `text` there: the writer hands over everything
// before each disposition's value first.
void write_glyph_run_apart(JsonWriter& w, const MappedBuffer& text, std::vector<std::size_t>& at,
                           const Glyph* glyphs, std::size_t count, bool first_in_document) {
    w.resume(2, first_in_document);
    for (std::size_t i = 0; i < count; ++i) {
        write_glyph_up_to_disposition(w, glyphs[i]);
        w.value_written_apart();
        w.finish();
        at.push_back(text.size());
        write_glyph_after_disposition(w, glyphs[i]);
    }
}

// A glyph's disposition as write_glyph writes it, within the document, its
// glyph array and the glyph: the text after the member's name, in `scratch`.
std::string_view disposition_text(std::string& scratch, const GlyphDisposition& disposition) {
    scratch.clear();
    JsonWriter w(scratch);
    w.resume(3, true);
    w.plain_key("disposition");
    const std::size_t name = scratch.size();
    write_glyph_disposition(w, disposition);
    return std::string_view(scratch).substr(name);
}

// Decodes a run written apart, with each glyph's disposition as it is now,
// into the slice [out, end); the end of the units written, or nullptr as
// decode_piece gives it.
template <typename Unit>
Unit* decode_run_apart(std::string_view text, std::span<const std::size_t> at, const Glyph* glyphs, Unit* out,
                       Unit* const end) {
    std::string scratch;
    std::size_t from = 0;
    for (std::size_t i = 0; i < at.size() && out != nullptr; ++i) {
        out = decode_piece(text.substr(from, at[i] - from), out, end);
        if (out != nullptr) out = decode_piece(disposition_text(scratch, glyphs[i].disposition), out, end);
        from = at[i];
    }
    return out == nullptr ? nullptr : decode_piece(text.substr(from), out, end);
}

void write_tail(JsonWriter& w, const ExtractedDocument& extraction, const std::string& plain_text,
                bool no_glyphs, const TranslateMembers* translate = nullptr) {
    w.resume(2, no_glyphs);
    w.end_array();
    write_members_after_glyphs(w, extraction, plain_text, translate);
    w.end_object();
}

}  // namespace

namespace {

std::string document_to_pretty_json(const ExtractedDocument& extraction, const TranslateMembers* translate) {
    std::string out;
    out.reserve(128 + extraction.glyphs.size() * kBytesPerGlyph);
    JsonWriter w(out);
    w.begin_object();
    write_members_before_glyphs(w, extraction, count_glyph_dispositions(extraction.glyphs));
    w.key("glyphs");
    write_glyphs(w, extraction.glyphs);
    write_members_after_glyphs(w, extraction, build_plain_text(extraction), translate);
    w.end_object();
    return out;
}

}  // namespace

void write_translation_record(JsonWriter& w, const TranslationRecord& record) {
    w.begin_object();
    w.key("glyph_ids");
    w.begin_array();
    for (const std::uint32_t id : record.glyph_ids) w.u64(id);
    w.end_array();
    w.key("id");
    w.u64(record.id);
    w.key("page_index");
    w.u64(record.page_index);
    w.member("source", record.source);
    w.member("translated", record.translated);
    w.end_object();
}

void write_translation_records(JsonWriter& w, std::span<const TranslationRecord> records) {
    w.begin_array();
    for (const TranslationRecord& record : records) write_translation_record(w, record);
    w.end_array();
}

Result<std::string> extracted_document_to_pretty_json(const ExtractedDocument& extraction) {
    return document_to_pretty_json(extraction, nullptr);
}

ExtractionText::ExtractionText(std::size_t glyphs_per_piece)
    : glyphs_per_piece_(std::max<std::size_t>(glyphs_per_piece, 1)) {}

std::size_t ExtractionText::glyph_runs(const ExtractedDocument& extraction) const {
    return (extraction.glyphs.size() + glyphs_per_piece_ - 1) / glyphs_per_piece_;
}

Result<void> ExtractionText::reset_pieces(const ExtractedDocument& extraction) {
    try {
        pieces_.clear();
        pages_.clear();
        pieces_.resize(2 + glyph_runs(extraction));
    } catch (...) {
        return fail(CoreError::out_of_memory());
    }
    return {};
}

Result<void> ExtractionText::write(const ExtractedDocument& extraction, unsigned threads,
                                   const TranslateMembers* translate) {
    const auto& glyphs = extraction.glyphs;
    const bool prewritten = std::exchange(prewritten_, false);
    if (prewritten && pieces_.size() != 2 + glyph_runs(extraction)) {
        pieces_.clear();
        return fail(CoreError::message("internal error: the glyphs changed after they were written"));
    }
    if (!prewritten) ZVK_TRY(reset_pieces(extraction));
    const std::size_t last = pieces_.size() - 1;
    // The last piece (with the plain text, which sorts every glyph) is taken
    // first, so that the others are written while it is.
    auto piece_of_turn = [last](std::size_t turn) { return turn == 0 ? last : turn - 1; };
    std::atomic<std::size_t> next_turn{0};
    auto body = [&](unsigned) -> Result<void> {
        for (;;) {
            const std::size_t turn = next_turn.fetch_add(1, std::memory_order_relaxed);
            if (turn > last) return {};
            const std::size_t index = piece_of_turn(turn);
            Piece& piece = pieces_[index];
            if (prewritten && index != 0 && index != last) {
                // Only the dispositions are new: counted, and written by fill().
                PieceSink counter(nullptr, piece.length, piece.widest);
                std::string scratch;
                for (std::size_t i = 0; i < piece.run_count; ++i) {
                    counter.write(disposition_text(scratch, piece.run[i].disposition));
                }
                continue;
            }
            PieceSink sink(&piece.text, piece.length, piece.widest);
            JsonWriter w(sink);
            if (index == 0) {
                write_head(w, extraction, count_glyph_dispositions(glyphs));
            } else if (index == last) {
                write_tail(w, extraction, build_plain_text(extraction), glyphs.empty(), translate);
            } else {
                const std::size_t first = (index - 1) * glyphs_per_piece_;
                const std::size_t end = std::min(glyphs.size(), first + glyphs_per_piece_);
                write_glyph_run(w, glyphs.data() + first, end - first, first == 0);
            }
            w.finish();
        }
    };
    auto written = run_workers(threads, body);
    if (!written) {
        pieces_.clear();
        return written;
    }
    settle();
    return {};
}

Result<void> ExtractionText::prewrite_glyphs(const ExtractedDocument& extraction, unsigned threads) {
    const auto& glyphs = extraction.glyphs;
    prewritten_ = false;
    ZVK_TRY(reset_pieces(extraction));
    // The first and last pieces are left to write(): what they hold may
    // change with the run.
    const std::size_t last = pieces_.size() - 1;
    std::atomic<std::size_t> next{1};
    auto body = [&](unsigned) -> Result<void> {
        for (;;) {
            const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
            if (index >= last) return {};
            // An interrupted call ends with its run, not after a book's glyphs.
            ZVK_TRY(check_interrupt());
            Piece& piece = pieces_[index];
            const std::size_t first = (index - 1) * glyphs_per_piece_;
            piece.run = glyphs.data() + first;
            piece.run_count = std::min(glyphs.size(), first + glyphs_per_piece_) - first;
            piece.first_in_document = first == 0;
            piece.dispositions_at.reserve(piece.run_count);
            PieceSink sink(&piece.text, piece.length, piece.widest);
            JsonWriter w(sink);
            write_glyph_run_apart(w, piece.text, piece.dispositions_at, piece.run, piece.run_count,
                                  piece.first_in_document);
            w.finish();
        }
    };
    auto written = run_workers(threads, body);
    if (!written) {
        pieces_.clear();
        return written;
    }
    prewritten_ = true;
    return {};
}

namespace {

// The pieces still to be written while a document is read: filled by the
// thread that reads, emptied by the workers, closed once nothing more comes.
class PieceQueue {
public:
    struct Job {
        std::function<void(JsonWriter&)> write;
        MappedBuffer* text = nullptr;  // none: only counted
        std::size_t* length = nullptr;
        char32_t* widest = nullptr;
    };

    void push(Job job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        ready_.notify_one();
    }

    void close() noexcept {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        ready_.notify_all();
    }

    // Writes pieces until the queue is closed and empty.
    void work() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return !jobs_.empty() || closed_; });
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            PieceSink sink(job.text, *job.length, *job.widest);
            JsonWriter w(sink);
            job.write(w);
            w.finish();
        }
    }

    std::mutex& mutex() { return mutex_; }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Job> jobs_;
    bool closed_ = false;
};

}  // namespace

Result<void> ExtractionText::extract_and_write(const pdf::Document& document, const ExtractLimits& limits,
                                               unsigned threads, const std::function<bool()>& keep_going) {
    try {
        pieces_.clear();
        pages_.clear();
    } catch (...) {
        return fail(CoreError::out_of_memory());
    }
    PieceQueue queue;
    ExtractedDocument rest;
    std::optional<CoreError> read_failure;
    std::vector<const Glyph*> all;
    std::size_t glyph_count = 0;
    bool stopped = false;
    // Pieces and pages are added under the queue's lock; a worker touches
    // only the piece and glyphs its job names.
    auto job_for = [&](Piece& piece, std::function<void(JsonWriter&)> write, bool keep_text) {
        return PieceQueue::Job{std::move(write), keep_text ? &piece.text : nullptr, &piece.length, &piece.widest};
    };
    auto read_pages = [&]() {
        Piece* head = nullptr;
        {
            std::lock_guard lock(queue.mutex());
            head = &pieces_.emplace_back();
        }
        auto extracted = extract_document(document, limits, [&](std::vector<Glyph>&& glyphs) {
            if (keep_going && !keep_going()) {
                stopped = true;
                return false;
            }
            if (glyphs.empty()) return true;
            std::vector<PieceQueue::Job> jobs;
            {
                std::lock_guard lock(queue.mutex());
                const std::vector<Glyph>& page = pages_.emplace_back(std::move(glyphs));
                for (std::size_t first = 0; first < page.size(); first += glyphs_per_piece_) {
                    const Glyph* run = page.data() + first;
                    const std::size_t count = std::min(glyphs_per_piece_, page.size() - first);
                    const bool first_in_document = glyph_count + first == 0;
                    Piece& piece = pieces_.emplace_back();
                    piece.run = run;
                    piece.run_count = count;
                    piece.first_in_document = first_in_document;
                    // Counted now, written once the room for the text is there.
                    jobs.push_back(job_for(piece, [run, count, first_in_document](JsonWriter& w) {
                        write_glyph_run(w, run, count, first_in_document);
                    }, false));
                }
                glyph_count += page.size();
            }
            for (auto& job : jobs) queue.push(std::move(job));
            return true;
        });
        if (!extracted) {
            read_failure = std::move(extracted.error());
            return;
        }
        if (stopped) return;
        rest = std::move(*extracted);
        // What the first and last pieces need of the glyphs, now all read.
        all.reserve(glyph_count);
        for (const auto& page : pages_) {
            for (const Glyph& g : page) all.push_back(&g);
        }
        Piece* tail = nullptr;
        {
            std::lock_guard lock(queue.mutex());
            tail = &pieces_.emplace_back();
        }
        const bool no_glyphs = glyph_count == 0;
        queue.push(job_for(*tail, [&rest, &all, no_glyphs](JsonWriter& w) {
            write_tail(w, rest, plain_text_of(all), no_glyphs);
        }, true));
        queue.push(job_for(*head, [&rest, &all](JsonWriter& w) {
            write_head(w, rest, count_dispositions_of(all));
        }, true));
    };
    auto body = [&](unsigned worker) -> Result<void> {
        if (worker == 0) {
            // However reading ends, the queue closes, or the workers would
            // wait for pieces forever.
            struct Closer {
                PieceQueue& queue;
                ~Closer() { queue.close(); }
            } closer{queue};
            read_pages();
        }
        queue.work();
        if (worker == 0 && read_failure) return fail(std::move(*read_failure));
        return {};
    };
    auto written = run_workers(threads, body);
    if (!written || stopped) {
        pieces_.clear();
        pages_.clear();
        if (stopped && written) return fail(CoreError::message("interrupted"));
        return written;
    }
    settle();
    return {};
}

void ExtractionText::settle() {
    length_ = 0;
    widest_ = 0;
    for (Piece& piece : pieces_) {
        piece.offset = length_;
        length_ += piece.length;
        widest_ = std::max(widest_, piece.widest);
    }
}

template <typename Unit, typename Run>
Result<void> ExtractionText::fill_units(std::span<Unit> out, Run&& run) {
    if (out.size() != length_ || widest_ > kUnitMax<Unit>) {
        return fail(CoreError::message("internal error: no room of that form for the extraction JSON"));
    }
    std::atomic<std::size_t> next{0};
    auto body = [&](unsigned) -> Result<void> {
        for (;;) {
            const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
            if (index >= pieces_.size()) return {};
            Piece& piece = pieces_[index];
            Unit* const begin = out.data() + piece.offset;
            Unit* const end = begin + piece.length;
            bool exact = false;
            if (!piece.dispositions_at.empty()) {
                exact = decode_run_apart(piece.text.view(), piece.dispositions_at, piece.run, begin, end) == end;
                piece.text.release();
            } else if (piece.run != nullptr) {
                // The run written a second time, as it was when counted.
                UnitSink<Unit> sink(begin, end);
                JsonWriter w(sink);
                write_glyph_run(w, piece.run, piece.run_count, piece.first_in_document);
                w.finish();
                exact = sink.exact();
            } else {
                exact = decode_piece(piece.text.view(), begin, end) == end;
                piece.text.release();
            }
            if (!exact) return fail(CoreError::message("internal error: a piece of the extraction JSON changed length"));
        }
    };
    auto filled = run(body);
    // A book's glyphs take a while to free: the workers share that too.
    std::atomic<std::size_t> next_page{0};
    auto freed = run([&](unsigned) -> Result<void> {
        for (std::size_t i; (i = next_page.fetch_add(1, std::memory_order_relaxed)) < pages_.size();) {
            std::vector<Glyph>().swap(pages_[i]);
        }
        return {};
    });
    pieces_.clear();
    pages_.clear();
    return filled ? freed : filled;
}

Result<void> ExtractionText::fill(std::span<std::uint8_t> out, unsigned threads) {
    return fill_units(out, [threads](const auto& body) { return run_workers(threads, body); });
}

Result<void> ExtractionText::fill(std::span<std::uint8_t> out, StandbyWorkers& workers) {
    return fill_units(out, [&workers](const auto& body) { return workers.run(body); });
}

Result<void> ExtractionText::fill(std::span<std::uint16_t> out, unsigned threads) {
    return fill_units(out, [threads](const auto& body) { return run_workers(threads, body); });
}

Result<void> ExtractionText::fill(std::span<std::uint16_t> out, StandbyWorkers& workers) {
    return fill_units(out, [&workers](const auto& body) { return workers.run(body); });
}

Result<void> ExtractionText::fill(std::span<std::uint32_t> out, unsigned threads) {
    return fill_units(out, [threads](const auto& body) { return run_workers(threads, body); });
}

Result<void> ExtractionText::fill(std::span<std::uint32_t> out, StandbyWorkers& workers) {
    return fill_units(out, [&workers](const auto& body) { return workers.run(body); });
}

}  // namespace zvk
