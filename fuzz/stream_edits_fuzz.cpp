// libFuzzer target for the two edits the rewrite makes inside page content
// streams: blanking the show operations of replaced glyphs, and moving the
// frames of labels redrawn higher or lower. The input is the page's content
// (cut in two streams when its last byte says so); glyph records are made
// for the show operations our lexer finds, for a few other operations and
// for raw byte ranges taken from the input (some outside the stream or in
// objects that are no content stream). Parameters come from the input's
// last bytes, so content seeds stay meaningful.
//
// Blanking must keep every stream's length, change bytes only inside the
// show operations of replaced glyphs (and the operand a split stream leaves
// at its end), leave the stream lexing as the same operations but for the
// blanked shows (a pen-moving TJ in place of a Tj or TJ, an emptied string
// for ' and "), take every blanked glyph's string off the page, keep the
// bytes of every glyph it gave a keep reason, and keep only runs whose
// glyphs all went. The frame move must leave the same operations with the
// same operands except the coordinates of re, cm and Tm, and never touch an
// inline image.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "content/lexer.h"
#include "pdf/document.h"
#include "rewrite/output/content_edit.h"
#include "rewrite/output/label_frames.h"
#include "rewrite/placement/operator_map.h"
#include "support/pdf_builder.h"

namespace {

using zvk::ContentOperation;
using zvk::Glyph;
using zvk::OperatorCode;

// The stream a check looks at, before and after the edit, shown when it fails.
const char* failed_stream_name = "";
std::string shown_before;
std::string shown_after;

// Bytes outside printable ASCII as octal escapes.
std::string printable(const std::string& bytes) {
    std::string out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 32 && c < 127 && c != '\\') {
            out += ch;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\%03o", c);
            out += escaped;
        }
    }
    return out;
}

#define require(condition)                                                                                  \
    do {                                                                                                    \
        if (!(condition)) {                                                                                 \
            std::fprintf(stderr, "check failed at line %d: %s (%s)\nbefore: [%s]\nafter:  [%s]\n", __LINE__, \
                         #condition, failed_stream_name, printable(shown_before).c_str(),                   \
                         printable(shown_after).c_str());                                                   \
            std::abort();                                                                                   \
        }                                                                                                   \
    } while (false)

// Parameters read from the end of the input backwards.
struct Params {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t used = 0;
    std::uint8_t byte() { return used < size ? data[size - 1 - used++] : 0; }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | byte();
        return v;
    }
    float number() {
        const std::uint32_t bits = u32();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
};

bool is_show(OperatorCode code) {
    return code == OperatorCode::Tj || code == OperatorCode::TJ || code == OperatorCode::quote ||
           code == OperatorCode::double_quote;
}

struct Op {
    OperatorCode code;
    std::uint64_t start;
    std::uint64_t end;
    std::vector<zvk::Operand> operands;
};

std::vector<Op> lex(std::string_view content) {
    std::vector<Op> out;
    zvk::ContentLexer lexer(content);
    ContentOperation op;
    while (lexer.next(op)) out.push_back({op.op, op.byte_start, op.byte_end, op.operands.held()});
    return out;
}

// A show that puts no text on the page: the operand it shows (the first,
// the third for ", as the interpreter reads them; excess operands are
// ignored) holds no byte.
bool shows_nothing(const Op& op) {
    const std::size_t index = op.code == OperatorCode::double_quote ? 2 : 0;
    if (index >= op.operands.size()) return true;
    const zvk::Operand& operand = op.operands[index];
    if (const std::string* s = operand.string()) return s->empty();
    if (const auto* items = operand.array(); items && op.code == OperatorCode::TJ) {
        for (const zvk::Operand& item : *items) {
            if (const std::string* s = item.string(); s && !s->empty()) return false;
        }
    }
    return true;
}

struct Stream {
    std::uint32_t number = 0;
    std::string before;
    std::vector<Op> ops;
};

// Every operation of `before` whose bytes did not change is in `after` as it
// was; every other operation of `after` is a show, lying inside a changed
// show of `before`, that shows nothing.
void check_same_operations(const std::string& before_content, const std::vector<Op>& before,
                           const std::string& after_content, const std::vector<Op>& after) {
    std::unordered_map<std::uint64_t, const Op*> after_at;
    for (const Op& op : after) after_at.emplace(op.start, &op);
    auto unchanged = [&](const Op& op) {
        return std::string_view(before_content).substr(op.start, op.end - op.start) ==
               std::string_view(after_content).substr(op.start, op.end - op.start);
    };
    for (const Op& op : before) {
        if (!unchanged(op)) {
            require(is_show(op.code));
            continue;
        }
        const auto found = after_at.find(op.start);
        require(found != after_at.end());
        require(found->second->code == op.code && found->second->end == op.end);
        require(found->second->operands == op.operands);
    }
    for (const Op& op : after) {
        bool matched = false;
        for (const Op& old : before) {
            if (old.start == op.start && old.end == op.end && old.code == op.code && unchanged(old)) {
                matched = true;
                break;
            }
        }
        if (matched) continue;
        require(is_show(op.code) && shows_nothing(op));
        bool inside = false;
        for (const Op& old : before) {
            if (is_show(old.code) && !unchanged(old) && old.start <= op.start && op.end <= old.end) inside = true;
        }
        require(inside);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using namespace zvk;
    using namespace zvk::rewrite;
    Params params{bytes, size};
    const std::string content(reinterpret_cast<const char*>(bytes), size);

    // The page: one stream, or the content cut in two streams.
    const std::uint8_t layout = params.byte();
    const bool split = layout & 1;
    const std::size_t cut = split ? params.u32() % (content.size() + 1) : content.size();
    std::vector<Stream> streams;
    streams.push_back({4, content.substr(0, cut), {}});
    if (split) streams.push_back({6, content.substr(cut), {}});
    const std::string contents = split ? "[4 0 R 6 0 R]" : "4 0 R";
    const std::string pdf = test::build_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents " + contents + " >>",
        test::pdf_stream("", streams[0].before),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        test::pdf_stream("", split ? streams[1].before : std::string()),
        "[1 2]",
    });
    auto loaded = pdf::Document::from_bytes(pdf, pdf::LoadSettings{});
    if (!loaded) return 0;
    pdf::Document& doc = *loaded;
    for (Stream& s : streams) {
        auto decoded = doc.decode_stream(doc.object({s.number, 0}), 1u << 20);
        require(decoded && *decoded == s.before);
        s.ops = lex(s.before);
    }

    // Glyph records: for the shows, for some other operations, and from raw
    // ranges.
    std::vector<Glyph> glyphs;
    auto add_glyph = [&](std::optional<std::uint32_t> object, std::uint32_t stream_index, std::uint64_t start,
                         std::uint64_t end) {
        Glyph g;
        g.id = static_cast<std::uint32_t>(glyphs.size());
        const std::uint8_t look = params.byte();
        g.unicode = look % 8 == 0 ? " " : std::string(1, static_cast<char>('a' + look % 26));
        g.char_code = g.unicode;
        g.invisible = look % 16 == 1;
        g.clipped = look % 16 == 2;
        g.font_resource = "F1";
        g.font_size = look % 32 == 3 ? 0.0f : 10.0f;
        const float width = look % 64 == 4 ? params.number() : 5.0f + look % 7;
        g.matrix = {g.font_size, 0, 0, g.font_size, 72.0f + 6.0f * g.id, 700.0f};
        g.advance = {width, 0.0f};
        g.bbox = {g.matrix[4], 698.0f, g.matrix[4] + width, 708.0f};
        if (object) g.source.object_id = ObjectId{*object, 0};
        g.source.stream_index = stream_index;
        g.source.byte_start = start;
        g.source.byte_end = end;
        glyphs.push_back(std::move(g));
    };
    for (std::size_t s = 0; s < streams.size(); ++s) {
        for (const Op& op : streams[s].ops) {
            if (glyphs.size() >= 256) break;
            const std::uint8_t pick = params.byte();
            if (is_show(op.code)) {
                for (int k = 0; k <= pick % 3; ++k) add_glyph(streams[s].number, s, op.start, op.end);
            } else if (pick % 32 == 0) {
                add_glyph(streams[s].number, s, op.start, op.end);
            }
        }
    }
    if (layout & 2) {
        const std::size_t raw = 1 + (layout >> 2) % 4;
        for (std::size_t k = 0; k < raw; ++k) {
            const std::uint8_t where = params.byte();
            const std::uint32_t numbers[] = {4, 6, 7, 99};
            std::optional<std::uint32_t> object;
            if (where % 5 != 4) object = numbers[where % 4];
            const std::uint64_t start = params.u32() % (content.size() + 8);
            add_glyph(object, where % 2, start, start + params.byte());
        }
    }
    if (glyphs.empty()) return 0;

    // Which glyphs are replaced, which already keep their drawing, and the
    // runs drawn over them.
    const std::uint32_t choice = params.u32();
    std::unordered_set<std::uint32_t> replaced;
    GlyphReasons reasons;
    for (const Glyph& g : glyphs) {
        const std::uint8_t b = params.byte() ^ static_cast<std::uint8_t>(choice);
        if (b % 4 != 0) replaced.insert(g.id);
        if (b % 23 == 5) reasons[g.id] = "own reason";
    }
    std::vector<TextRun> runs;
    const std::size_t run_count = choice % 4;
    for (std::size_t r = 0; r < run_count; ++r) {
        TextRun run;
        run.text = "run";
        const std::uint32_t first = params.u32() % glyphs.size();
        // Drawn where its first glyph stands, so that glyphs kept under it
        // take it down.
        run.font_size = 10.0f;
        run.x = 72.0f + 6.0f * static_cast<float>(first) + static_cast<float>(params.byte() % 16) - 8.0f;
        run.baseline = 700.0f;
        run.advances = {6.0f, 6.0f, 6.0f};
        const std::uint32_t length = 1 + params.byte() % 8;
        for (std::uint32_t id = first; id < glyphs.size() && id < first + length; ++id) {
            run.source_glyph_ids.push_back(id);
        }
        runs.push_back(std::move(run));
    }
    const GlyphReasons reasons_before = reasons;
    const std::vector<TextRun> runs_before = runs;

    const geometry::GlyphIdIndex index(glyphs);
    const geometry::OperatorGlyphs operator_map = build_operator_map(glyphs);
    blank_replaced_operations(doc, glyphs, index, operator_map, replaced, reasons, runs, OutputMode::replace());

    // The streams after blanking.
    std::vector<std::string> after;
    for (const Stream& s : streams) {
        auto decoded = doc.decode_stream(doc.object({s.number, 0}), 1u << 20);
        require(decoded.has_value());
        after.push_back(std::move(*decoded));
    }
    const auto blanked = collect_blanked_glyph_ids(replaced, reasons);
    for (std::size_t s = 0; s < streams.size(); ++s) {
        failed_stream_name = s == 0 ? "stream 4" : "stream 6";
        const Stream& stream = streams[s];
        const std::string& now = after[s];
        shown_before = stream.before;
        shown_after = now;
        require(now.size() == stream.before.size());
        // Where bytes may change: the shows of replaced glyphs, and in a
        // stream another follows on the page, the operands after its last
        // operation.
        std::vector<char> may_change(now.size(), 0);
        for (const Glyph& g : glyphs) {
            if (!replaced.contains(g.id) || !g.source.object_id || g.source.object_id->number != stream.number) {
                continue;
            }
            for (const Op& op : stream.ops) {
                if (op.start == g.source.byte_start && op.end == g.source.byte_end && is_show(op.code)) {
                    for (std::uint64_t i = op.start; i < op.end; ++i) may_change[i] = 1;
                }
            }
        }
        if (split && s == 0) {
            const std::uint64_t tail = stream.ops.empty() ? 0 : stream.ops.back().end;
            for (std::uint64_t i = tail; i < now.size(); ++i) may_change[i] = 1;
        }
        for (std::size_t i = 0; i < now.size(); ++i) {
            if (now[i] != stream.before[i]) require(may_change[i]);
        }
        check_same_operations(stream.before, stream.ops, now, lex(now));

        // A blanked glyph's string is off the page; a glyph given a keep
        // reason here still has its operation's bytes.
        const std::vector<Op> now_ops = lex(now);
        for (const Glyph& g : glyphs) {
            if (!g.source.object_id || g.source.object_id->number != stream.number) continue;
            if (g.source.byte_end > now.size() || g.source.byte_start >= g.source.byte_end) continue;
            if (blanked.contains(g.id)) {
                for (const Op& op : now_ops) {
                    if (op.start >= g.source.byte_start && op.end <= g.source.byte_end && is_show(op.code)) {
                        require(shows_nothing(op));
                    }
                }
            } else if (replaced.contains(g.id) && reasons.contains(g.id) && !reasons_before.contains(g.id)) {
                require(std::string_view(now).substr(g.source.byte_start, g.source.byte_end - g.source.byte_start) ==
                        std::string_view(stream.before)
                            .substr(g.source.byte_start, g.source.byte_end - g.source.byte_start));
            }
        }
    }
    failed_stream_name = "";
    // A run is drawn only when every glyph it replaced (without a reason at
    // the start) went.
    require(runs.size() <= runs_before.size());
    for (const TextRun& run : runs) {
        for (const std::uint32_t id : run.source_glyph_ids) {
            if (replaced.contains(id) && !reasons_before.contains(id)) require(blanked.contains(id));
        }
    }

    // Frames of labels: shifts at the shows the glyphs stand for, and some
    // at raw offsets.
    LabelShiftsByStream shifts;
    const std::size_t shift_count = params.byte() % 6;
    for (std::size_t k = 0; k < shift_count; ++k) {
        const Glyph& g = glyphs[params.u32() % glyphs.size()];
        if (!g.source.object_id) continue;
        LabelShift shift;
        const std::uint8_t mode = params.byte();
        shift.byte_start = mode % 4 == 0 ? params.u32() % (content.size() + 4) : g.source.byte_start;
        shift.dy = mode % 8 == 1 ? params.number() : static_cast<float>(static_cast<std::int8_t>(params.byte()));
        for (const Glyph& other : glyphs) {
            if (other.source.object_id == g.source.object_id && other.source.byte_start == g.source.byte_start) {
                shift.glyph_ids.push_back(other.id);
            }
        }
        shifts[*g.source.object_id].push_back(std::move(shift));
    }
    if (shifts.empty()) return 0;
    shift_label_frames(doc, glyphs, index, shifts);
    for (std::size_t s = 0; s < streams.size(); ++s) {
        failed_stream_name = s == 0 ? "frames of stream 4" : "frames of stream 6";
        auto decoded = doc.decode_stream(doc.object({streams[s].number, 0}), 1u << 20);
        require(decoded.has_value());
        shown_before = after[s];
        shown_after = *decoded;
        const std::vector<Op> before = lex(after[s]);
        const std::vector<Op> moved = lex(*decoded);
        require(before.size() == moved.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            const Op& a = before[i];
            const Op& b = moved[i];
            require(a.code == b.code);
            require(a.operands.size() == b.operands.size());
            if (a.code == OperatorCode::BI) {
                // The image's own bytes, dictionary and data, as they were.
                require(std::string_view(after[s]).substr(a.start, a.end - a.start) ==
                        std::string_view(*decoded).substr(b.start, b.end - b.start));
            }
            const bool frame = a.code == OperatorCode::re || a.code == OperatorCode::cm || a.code == OperatorCode::Tm;
            for (std::size_t k = 0; k < a.operands.size(); ++k) {
                if (frame && a.operands[k].number() && b.operands[k].number()) continue;
                require(a.operands[k] == b.operands[k]);
            }
        }
    }
    return 0;
}
