#include "rewrite/output/content_edit.h"

#include <algorithm>
#include <cmath>
#include <expected>
#include <map>
#include <new>
#include <optional>

#include "base/interrupt.h"
#include "base/keep_reasons.h"
#include "base/radix_sort.h"
#include "base/text.h"
#include "content/lexer.h"
#include "content/lexer_grammar.h"
#include "pdf/edit.h"
#include "rewrite/output/page_contents.h"
#include "rewrite/output/run_cover.h"
#include "rewrite/output/show_split.h"
#include "rewrite/output/text_run_content.h"
#include "rewrite/structure/glyph_predicates.h"
#include "segment/margin_passes.h"

namespace zvk::rewrite {

namespace {

// Thresholds of how a show's pen move is measured in TJ units and whether
// its drawings agree on it. Pen moves are in TJ units (thousandths of the
// font size), the rounding a count of steps per unit.
namespace thresholds {
// Drawings of one operation whose advances differ by more than this (TJ
// units) are not one: positions far from the origin carry some rounding.
constexpr float kUnitAgreement = 0.05f;
// Steps a measured pen move is rounded to, per TJ unit (hundredths: a
// millionth of a point at 10 points); the advances were measured in user
// space, so the figure carries the rounding of positions far from the origin.
constexpr float kPenUnitSteps = 100.0f;
}  // namespace thresholds

using pdf::Object;
using pdf::ObjectId;

constexpr std::size_t kNoOp = static_cast<std::size_t>(-1);

// The operation of each glyph to blank, by the glyph's place in the list: a
// long book blanks about a million glyphs, which a hash map would hold in
// tens of megabytes more.
class OpOfGlyph {
public:
    OpOfGlyph(const geometry::GlyphIdIndex& index, std::size_t glyph_count) : index_(index), ops_(glyph_count, kNone) {}
    // The first operation given for a glyph stays.
    void add(std::size_t position, std::size_t op) {
        if (position < ops_.size() && ops_[position] == kNone) ops_[position] = static_cast<std::uint32_t>(op);
    }
    std::optional<std::size_t> find(std::uint32_t id) const {
        const std::optional<std::size_t> pos = index_.position(id);
        if (!pos || *pos >= ops_.size() || ops_[*pos] == kNone) return std::nullopt;
        return ops_[*pos];
    }

private:
    static constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);
    const geometry::GlyphIdIndex& index_;
    std::vector<std::uint32_t> ops_;
};

bool is_show(OperatorCode code) {
    return code == OperatorCode::Tj || code == OperatorCode::TJ || code == OperatorCode::quote ||
           code == OperatorCode::double_quote;
}

// Operators after which the pen no longer depends on what was shown before:
// a kept show beyond one of them stays put whatever earlier shows did.
bool resets_pen(OperatorCode code) {
    return code == OperatorCode::BT || code == OperatorCode::ET || code == OperatorCode::Td ||
           code == OperatorCode::TD || code == OperatorCode::Tm || code == OperatorCode::T_star ||
           code == OperatorCode::quote || code == OperatorCode::double_quote;
}

// Text that someone would see go: invisible and clipped glyphs are drawn
// nowhere, and blank ones draw no ink.
bool shows_visible_text(const Glyph& glyph) {
    return !glyph.invisible && !glyph.clipped && !trim_white_space(glyph.unicode).empty();
}

// One show operation of a stream as lexed.
struct Show {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    OperatorCode code = OperatorCode::Tj;
    // Shows of one text line share the number; a pen reset starts the next.
    std::uint32_t line = 0;
    // It draws visible text (by the operation's glyphs).
    bool visible = false;
    // The operand it shows lies in this stream (not carried from the one before).
    bool has_operand = false;
    // A Tj or TJ that opens the stream without operands: they were left at
    // the end of the stream before it (some writers split content there).
    bool carried_in = false;
    // Its bytes cannot go without changing how what follows is read: it
    // comes right after an inline image the lexer gave up on (blanked, the
    // image's dictionary would read on into the next operands), or its
    // operand was read before such an image (blanked, the operand would be
    // left to the next operator).
    bool tied_to_image = false;
    // TJ: the numbers before its first string, which no glyph's advance holds.
    float leading = 0.0f;
    std::size_t op = kNoOp;
};

struct StreamWork {
    ObjectId id;
    std::string content;
    std::vector<Show> shows;  // ascending start
    // A text line still open where the stream ends, which the next stream of
    // a page may go on showing in.
    std::optional<std::uint32_t> open_line;
    bool page_content = false;
    // Per line: shows before this index already know a kept show follows.
    std::vector<std::size_t> pen_known_before;
    // Operands left after the last operation, from tail_begin to the end,
    // that the next stream's first operator takes: what the first of them is.
    std::optional<std::uint64_t> tail_begin;
    OperandKind tail_kind = OperandKind::Null;
    std::optional<Operand> tail_operand;
    float tail_leading = 0.0f;
    bool tail_claimed = false;
};

// How an operation that keeps some of its glyphs loses the others: its
// codes, the glyphs that drew each of them (one list per drawing of the
// operation, each holding one glyph per code), and how far each code moved
// the pen, where every drawing agrees on it.
struct SplitPlan {
    std::vector<ShowElement> elements;
    std::vector<ShownCode> codes;
    std::vector<std::vector<std::uint32_t>> drawings;
    std::vector<std::optional<float>> units;
    // Glyph id to code, for an operation drawn more than once.
    std::unordered_map<std::uint32_t, std::uint32_t> code_of;
};

// A show operation that draws replaced glyphs.
struct Op {
    geometry::OperatorKey key;
    std::size_t stream = 0;
    std::size_t show = 0;
    std::vector<std::uint32_t> glyphs;  // its replaced glyphs without a keep reason, ascending
    // For a show whose operand ends the stream before: that stream.
    std::optional<std::size_t> tail_stream;
    // For a TJ whose array the stream before `items` left open right after
    // its "[": the array's elements and "]" are bytes [0, items_end) of
    // that stream, edited there (the "[" and the operator stay).
    std::optional<std::size_t> items;
    std::uint64_t items_end = 0;
    std::optional<Operand> items_operand;
    float items_leading = 0.0f;
    // It stays whole: nothing of it goes.
    bool kept = false;
    // Some glyph it shows stays drawn: only the replaced ones go, each code
    // cut out of its strings.
    bool split = false;
    // Its glyphs that stay have been taken as ink that stays.
    bool opened = false;
    bool plan_known = false;
    std::optional<SplitPlan> plan;
    bool needs_pen_shift = false;
    bool pen_text_known = false;
    std::optional<std::string> pen_text;  // what takes its place to move the pen as it did
};

// TJ: the numbers before its first non-empty string.
float leading_numbers(const std::vector<Operand>& items) {
    float sum = 0.0f;
    for (const Operand& item : items) {
        if (const float* n = item.number()) sum += *n;
        const std::string* s = item.string();
        if (s && !s->empty()) break;
    }
    return sum;
}

std::string stream_failure(ObjectId id, const std::string& text) { return "stream " + id.text() + ": " + text; }

// Reads a stream and lexes its show operations. The message of the failure
// otherwise.
std::expected<StreamWork, std::string> read_stream(const pdf::Document& doc, ObjectId id) {
    StreamWork work;
    work.id = id;
    try {
        const Object object = doc.object(id);
        if (object.is_null()) return std::unexpected(stream_failure(id, pdf::object_not_found_text(id)));
        if (!object.is_stream()) return std::unexpected(stream_failure(id, pdf::wrong_type_text("Stream", object.kind())));
        std::optional<std::string> content = stream_content(doc, object);
        if (!content) return std::unexpected(stream_failure(id, "stream data cannot be decoded"));
        work.content = std::move(*content);

        std::size_t messages = 0;
        ContentLexer lexer(work.content, {}, [&messages](std::string) { ++messages; });
        ContentOperation op;
        std::uint32_t line = 0;
        bool line_open = false;
        bool first = true;
        std::uint64_t last_end = 0;
        bool after_broken_image = false;
        while (true) {
            const std::size_t messages_before = messages;
            if (!lexer.next(op)) break;
            const bool follows_broken_image = after_broken_image;
            after_broken_image = op.op == OperatorCode::BI && messages != messages_before;
            const bool opens_stream = first;
            first = false;
            last_end = op.byte_end;
            if (resets_pen(op.op)) {
                ++line;
                line_open = false;
            }
            if (!is_show(op.op)) continue;
            Show show;
            show.start = op.byte_start;
            show.end = op.byte_end;
            show.code = op.op;
            show.line = line;
            const std::size_t index = op.op == OperatorCode::double_quote ? 2 : 0;
            const Operand* operand = op.operands.at(index);
            if (op.op == OperatorCode::TJ) {
                const std::vector<Operand>* items = operand ? operand->array() : nullptr;
                show.has_operand = items != nullptr;
                if (items) show.leading = leading_numbers(*items);
            } else {
                show.has_operand = operand && operand->string();
            }
            show.carried_in = opens_stream && op.operands.empty() &&
                              (op.op == OperatorCode::Tj || op.op == OperatorCode::TJ);
            const bool operands_before_keyword = !op.operands.empty() &&
                                                 op.byte_end - op.byte_start == operator_name(op.op).size();
            show.tied_to_image = follows_broken_image || operands_before_keyword;
            work.shows.push_back(show);
            line_open = true;
        }
        if (line_open) work.open_line = line;
        work.pen_known_before.assign(std::size_t{line} + 1, 0);
        // Operands after the last operation (a stream of operands alone may
        // itself continue an earlier one: left alone).
        if (!first && lexer.operands_left()) {
            const OperandList left = lexer.take_leftover();
            if (const Operand* operand = left.at(0)) {
                work.tail_begin = last_end;
                work.tail_kind = operand->kind();
                work.tail_operand = *operand;
                if (const auto* items = operand->array()) work.tail_leading = leading_numbers(*items);
            }
        }
    } catch (const std::bad_alloc&) {
        return std::unexpected(stream_failure(id, "out of memory"));
    }
    return work;
}

// How far the glyphs of one show moved the pen, in the units of a TJ number
// (thousandths of the font size along the writing direction), or none when
// a drawing of it has no size (a zero font size or scaling) or its drawings
// disagree. The glyphs come in list order; each drawing of the operation (a
// form shown twice) is a run of neighbours in the list. The advances were
// measured in user space, so the figure carries the rounding of positions
// far from the origin: it is rounded to hundredths (a millionth of a point
// at 10 points), and drawings that agree to within that are one.
std::optional<float> pen_units(std::span<const std::uint32_t> ids, std::span<const Glyph> glyphs,
                               const geometry::GlyphIdIndex& index, float leading) {
    std::optional<float> agreed;
    float total = leading;
    std::optional<std::size_t> previous;
    std::uint32_t page = 0;
    auto close = [&]() -> bool {
        const float rounded = std::round(total * thresholds::kPenUnitSteps) / thresholds::kPenUnitSteps;
        if (!std::isfinite(rounded)) return false;
        if (agreed && !(std::fabs(*agreed - rounded) <= thresholds::kUnitAgreement)) return false;
        if (!agreed) agreed = rounded;
        return true;
    };
    for (const std::uint32_t id : ids) {
        const std::optional<std::size_t> pos = index.position(id);
        if (!pos) return std::nullopt;
        const Glyph& g = glyphs[*pos];
        if (previous && (*pos != *previous + 1 || g.page_index != page)) {
            if (!close()) return std::nullopt;
            total = leading;
        }
        previous = pos;
        page = g.page_index;
        const std::optional<float> units = glyph_pen_units(g);
        if (!units) return std::nullopt;
        total += *units;
    }
    if (!close()) return std::nullopt;
    return agreed;
}

// The string operand of a ' or " operation: its byte range, none when the
// operation's own bytes do not hold it.
std::optional<std::pair<std::size_t, std::size_t>> quoted_string_range(std::string_view content, const Show& show) {
    const std::size_t keyword = show.end - operator_name(show.code).size();
    const std::size_t wanted = show.code == OperatorCode::double_quote ? 2 : 0;
    std::size_t pos = show.start;
    std::size_t count = 0;
    while (true) {
        skip_white_space_and_comments(content, pos);
        if (pos >= keyword) return std::nullopt;
        const std::size_t begin = pos;
        ParsedOperand parsed = parse_operand(content, pos);
        if (!parsed.operand) return std::nullopt;
        if (pos > keyword) return std::nullopt;
        if (count == wanted) {
            if (!parsed.operand->string()) return std::nullopt;
            return std::pair{begin, pos};
        }
        ++count;
    }
}

std::string empty_string_like(char first) { return first == '<' ? "<>" : "()"; }

// The bytes that take an operation's place: spaces, or for ' and " an empty
// string in place of theirs; with `pen` appended (a TJ that moves the pen or
// draws what stays). Padded with spaces to the operation's length where
// shorter (nothing after it moves); longer where it must be. None when the
// operand of ' or " cannot be found.
std::optional<std::string> blanked_bytes(std::string_view content, const Show& show, const std::string* pen) {
    const std::size_t length = show.end - show.start;
    std::string out;
    if (show.code == OperatorCode::Tj || show.code == OperatorCode::TJ) {
        if (pen) out = *pen;
    } else {
        const auto range = quoted_string_range(content, show);
        if (!range) return std::nullopt;
        out.append(content.substr(show.start, range->first - show.start));
        out += empty_string_like(content[range->first]);
        if (pen) {
            out.append(content.substr(range->second, show.end - range->second));
            out += ' ';
            out += *pen;
        } else {
            out.append(range->second - range->first - 2, ' ');
            out.append(content.substr(range->second, show.end - range->second));
        }
    }
    if (out.size() < length) out.append(length - out.size(), ' ');
    return out;
}

// The plan for splitting a show, or none where no exact split exists: its
// operand is not in its bytes (nor left at the end of the stream before),
// the glyphs do not spell its strings code for code, or it is tied to an
// inline image.
std::optional<SplitPlan> plan_split(const StreamWork& work, const Show& show, const std::optional<Operand>* held,
                                    std::span<const std::uint32_t> ids, std::span<const Glyph> glyphs,
                                    const geometry::GlyphIdIndex& index) {
    if (show.tied_to_image) return std::nullopt;
    std::optional<Operand> operand;
    if (held) {
        operand = *held;
    } else {
        if (!show.has_operand) return std::nullopt;
        const bool quoted = show.code == OperatorCode::quote || show.code == OperatorCode::double_quote;
        if (quoted && !quoted_string_range(work.content, show)) return std::nullopt;
        ContentLexer lexer(std::string_view(work.content).substr(show.start, show.end - show.start));
        ContentOperation op;
        if (!lexer.next(op) || op.op != show.code) return std::nullopt;
        if (const Operand* found = op.operands.at(show.code == OperatorCode::double_quote ? 2 : 0)) operand = *found;
    }
    if (!operand) return std::nullopt;
    std::optional<std::vector<ShowElement>> elements = show_elements(*operand);
    if (!elements) return std::nullopt;
    std::vector<std::string_view> codes;
    std::vector<const Glyph*> shown;
    codes.reserve(ids.size());
    shown.reserve(ids.size());
    for (const std::uint32_t id : ids) {
        const std::optional<std::size_t> pos = index.position(id);
        if (!pos) return std::nullopt;
        shown.push_back(&glyphs[*pos]);
        codes.push_back(glyphs[*pos].char_code);
    }
    std::optional<CutCodes> cut = cut_codes(*elements, codes);
    if (!cut || cut->codes.empty()) return std::nullopt;
    SplitPlan plan;
    plan.elements = std::move(*elements);
    plan.codes = std::move(cut->codes);
    const std::size_t n = plan.codes.size();
    for (std::size_t d = 0; d < cut->drawings; ++d) {
        plan.drawings.emplace_back(ids.begin() + static_cast<std::ptrdiff_t>(d * n),
                                   ids.begin() + static_cast<std::ptrdiff_t>((d + 1) * n));
    }
    plan.units.resize(n);
    for (std::size_t c = 0; c < n; ++c) {
        std::optional<float> agreed = glyph_pen_units(*shown[c]);
        for (std::size_t d = 1; d < cut->drawings && agreed; ++d) {
            const std::optional<float> other = glyph_pen_units(*shown[d * n + c]);
            if (!other || !(std::fabs(*other - *agreed) <= thresholds::kUnitAgreement)) agreed.reset();
        }
        plan.units[c] = agreed;
    }
    if (cut->drawings > 1) {
        for (const std::vector<std::uint32_t>& drawing : plan.drawings) {
            for (std::size_t c = 0; c < n; ++c) plan.code_of.emplace(drawing[c], static_cast<std::uint32_t>(c));
        }
    }
    return plan;
}

// The TJ array of a split operation, or none when none of its codes goes.
template <typename Goes>
std::optional<std::string> split_array(const SplitPlan& plan, const Goes& goes) {
    std::vector<char> removed(plan.codes.size(), 0);
    std::vector<float> units(plan.codes.size(), 0.0f);
    bool any = false;
    for (std::size_t c = 0; c < plan.codes.size(); ++c) {
        // Every drawing agrees (settling keeps a code whose drawings differ).
        if (!goes(plan.drawings.front()[c])) continue;
        removed[c] = 1;
        units[c] = plan.units[c].value_or(0.0f);
        any = true;
    }
    if (!any) return std::nullopt;
    return split_show_array(plan.elements, plan.codes, removed, units);
}

// Bytes [start, start + length) of a stream and what takes their place; a
// shorter text is padded with spaces.
struct StreamEdit {
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    std::string text;
};

// The content with the edits made (they never overlap), and the ranges
// that grew.
std::string apply_stream_edits(std::string content, std::vector<StreamEdit>& edits, std::vector<GrownRange>& grown) {
    std::sort(edits.begin(), edits.end(), [](const StreamEdit& a, const StreamEdit& b) { return a.start < b.start; });
    for (StreamEdit& edit : edits) {
        if (edit.text.size() < edit.length) edit.text.append(edit.length - edit.text.size(), ' ');
        if (edit.text.size() > edit.length) grown.push_back(GrownRange{edit.start, edit.start + edit.length, edit.text.size()});
    }
    if (grown.empty()) {
        // Edited in place: lengths are kept.
        for (const StreamEdit& edit : edits) content.replace(edit.start, edit.length, edit.text);
        return content;
    }
    std::string out;
    out.reserve(content.size() + grown.size() * 16);
    std::uint64_t at = 0;
    for (const StreamEdit& edit : edits) {
        out.append(content, at, edit.start - at);
        out += edit.text;
        at = edit.start + edit.length;
    }
    out.append(content, at);
    return out;
}

}  // namespace

namespace {

// Two runs stand on different lines: their baselines lie more than 0.4 of
// the smaller size apart (a raised or lowered piece of a line stays
// within that).
bool runs_on_different_lines(const TextRun& a, const TextRun& b) {
    return std::fabs(a.baseline - b.baseline) > 0.4f * std::fmin(a.font_size, b.font_size);
}

}  // namespace

// Everything one blanking works on, from the call's inputs to the settled
// outcome, and the stages as its functions. Each stage reads what earlier
// ones set; a stage that returns false has stopped the blanking (interrupted,
// or a stream failed and fail_all has settled the outcome).
struct Blanking {
    Blanking(pdf::Document& doc, std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& glyph_index,
             const geometry::OperatorGlyphs& operator_map, const std::unordered_set<std::uint32_t>& replaced_glyph_ids,
             GlyphReasons& keep_reasons, std::vector<TextRun>& page_runs, std::span<const FontEntry> fonts,
             std::span<const MovedGlyph> moved, bool trial)
        : doc(doc), glyphs(glyphs), glyph_index(glyph_index), operator_map(operator_map),
          replaced_glyph_ids(replaced_glyph_ids), keep_reasons(keep_reasons), page_runs(page_runs), fonts(fonts),
          moved(moved), trial(trial), op_of_glyph(glyph_index, glyphs.size()) {}

    // The call's inputs, as given.
    pdf::Document& doc;
    std::span<const Glyph> glyphs;
    const geometry::GlyphIdIndex& glyph_index;
    const geometry::OperatorGlyphs& operator_map;
    const std::unordered_set<std::uint32_t>& replaced_glyph_ids;
    // Gains the reason of every replaced glyph whose drawing stays.
    GlyphReasons& keep_reasons;
    // Loses the runs dropped, at the end (remove_dropped_runs).
    std::vector<TextRun>& page_runs;
    std::span<const FontEntry> fonts;
    std::span<const MovedGlyph> moved;
    // The pages' media boxes: no run is set past them.
    std::span<const PageInfo> pages;
    // A trial settles but writes no stream (see BlankingPass).
    const bool trial;

    // list_replaced: the replaced ids in ascending order, so that the
    // outcome never depends on a hash set's order.
    std::vector<std::uint32_t> replaced;
    // fix_run_replaces: what each run replaces, fixed before any settling.
    std::vector<std::vector<std::uint32_t>> run_replaces;
    // fix_run_replaces sizes it; drop_run (any stage from
    // drop_runs_sharing_kept on) and fail_all mark runs that go.
    std::vector<bool> run_dropped;
    // gather_ops: the operations to blank, each once; the stream stages
    // fill in where each one is (stream, show, tail_stream, items), the
    // settling whether it is kept, split or opened, its plan and pen text.
    std::vector<Op> ops;
    // gather_ops: each operation's place in `ops` by its key.
    std::unordered_map<geometry::OperatorKey, std::size_t, geometry::OperatorKeyHash> op_of_key;
    // gather_ops: the operation of each glyph to blank.
    OpOfGlyph op_of_glyph;
    // gather_ops: the operations of each stream, by stream.
    std::map<ObjectId, std::vector<std::size_t>> ops_by_stream;
    // read_streams: every stream that loses an operation, read and checked;
    // claim_carried_operands and find_open_arrays add the streams before
    // them that they read, mark_visible_shows marks the visible shows.
    std::vector<StreamWork> streams;
    // claim_carried_operands (and find_open_arrays): each read stream's
    // place in `streams`.
    std::map<ObjectId, std::size_t> stream_at;
    // claim_carried_operands or find_open_arrays, whichever needs it first:
    // the document's pages.
    std::optional<std::vector<ObjectId>> page_ids;
    // The settling's work lists (seed_settling on, through settle): each
    // operation, glyph and run enters them at most once.
    std::vector<std::size_t> kept_ops;
    std::vector<std::size_t> opened_ops;
    std::vector<std::uint32_t> kept_glyphs;
    // index_runs_of_glyph: (glyph, run) pairs in ascending order.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs_of_glyph;
    // drop_overlapping_runs: where the runs draw, while every run is still
    // listed.
    std::optional<RunCover> cover;
    // drop_overlapping_runs: where the glyphs drawn anew will stand.
    std::optional<MovedCover> moved_cover;
    // drop_overlapping_runs: the positions in `moved` of each group.
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> moved_groups;
    // find_riders: the unreplaced glyphs with ink that each operation draws.
    std::unordered_map<std::size_t, std::vector<const Glyph*>> riders_of_op;
    // write_streams: the ranges that grew, by stream.
    GrownRanges grown;

    void remove_dropped_runs() { erase_marked_runs(page_runs, run_dropped); }
    // Every stream stays: the message becomes every replaced glyph's
    // reason and every run that replaces glyphs goes.
    bool fail_all(const std::string& message) {
        for (const std::uint32_t id : replaced) keep_reasons[id] = message;
        for (std::size_t r = 0; r < page_runs.size(); ++r) {
            if (!run_replaces[r].empty()) run_dropped[r] = true;
        }
        remove_dropped_runs();
        return false;
    }
    // Whether a glyph's drawing is still to go.
    bool goes(std::uint32_t id) const { return replaced_glyph_ids.contains(id) && !keep_reasons.contains(id); }
    // A glyph keeps its drawing because its operation cannot lose it, or
    // because the run that was to replace it went: "overlap" when the run
    // lay over a translation or ink, otherwise "shared-operator".
    void keep_glyph(std::uint32_t id, std::string_view word = keep_word(KeepReason::SharedOperator)) {
        if (keep_reasons.contains(id)) return;
        keep_reasons[id] = std::string(word);
        kept_glyphs.push_back(id);
    }
    // What an operation still draws is ink that stays.
    void open_op(std::size_t i) {
        if (ops[i].opened) return;
        ops[i].opened = true;
        opened_ops.push_back(i);
    }
    void keep_op(std::size_t i) {
        if (ops[i].kept) return;
        ops[i].kept = true;
        kept_ops.push_back(i);
        open_op(i);
    }
    const std::optional<SplitPlan>& plan_of(std::size_t i) {
        Op& op = ops[i];
        if (!op.plan_known) {
            op.plan_known = true;
            const auto it = operator_map.find(op.key);
            if (it != operator_map.end()) {
                const std::optional<Operand>* held = op.tail_stream ? &streams[*op.tail_stream].tail_operand
                                                     : op.items ? &op.items_operand
                                                                : nullptr;
                op.plan = plan_split(streams[op.stream], streams[op.stream].shows[op.show], held, it->second,
                                     glyphs, glyph_index);
            }
        }
        return op.plan;
    }
    // Some glyph of the operation stays: it is split, or, where no exact
    // split exists, kept whole. A code goes only where every drawing of the
    // operation loses it (a form drawn on two pages is one operation) and
    // its advance is known; otherwise its glyphs stay too.
    void split_op(std::size_t i) {
        if (ops[i].kept || ops[i].split) return;
        ops[i].split = true;
        const std::optional<SplitPlan>& plan = plan_of(i);
        if (!plan) return keep_op(i);
        for (std::size_t c = 0; c < plan->codes.size(); ++c) {
            bool all = true;
            bool any = false;
            for (const std::vector<std::uint32_t>& drawing : plan->drawings) {
                const bool g = goes(drawing[c]);
                all = all && g;
                any = any || g;
            }
            if (!any || (all && plan->units[c])) continue;
            for (const std::vector<std::uint32_t>& drawing : plan->drawings) {
                if (!trial || (goes(drawing[c]) && !plan->units[c])) keep_glyph(drawing[c]);
            }
        }
        open_op(i);
    }
    const std::optional<std::string>& pen_text(Op& op) {
        if (!op.pen_text_known) {
            op.pen_text_known = true;
            const StreamWork& work = streams[op.stream];
            const Show& show = work.shows[op.show];
            const auto it = operator_map.find(op.key);
            const float leading = op.tail_stream ? streams[*op.tail_stream].tail_leading
                                  : op.items     ? op.items_leading
                                                 : show.leading;
            const auto units = it != operator_map.end() ? pen_units(it->second, glyphs, glyph_index, leading)
                                                        : std::nullopt;
            if (units && op.items) {
                op.pen_text = format_number(*units) + "]";
            } else if (units && op.tail_stream) {
                // The operand left in the stream before becomes the pen
                // move; the operator that takes it becomes a TJ.
                op.pen_text = "[" + format_number(*units) + "]";
            } else if (units) {
                const std::string tj = "[" + format_number(*units) + "] TJ";
                op.pen_text = blanked_bytes(work.content, show, &tj);
            }
        }
        return op.pen_text;
    }
    // Every replaced show before `before` in its line must leave the pen
    // where it found it, or stay. A split one does so by itself.
    void pen_needed_before(std::size_t s, std::size_t before, std::uint32_t line) {
        StreamWork& work = streams[s];
        std::size_t& known = work.pen_known_before[line];
        for (std::size_t t = before; t-- > known;) {
            const Show& show = work.shows[t];
            if (show.line != line) break;
            if (show.op == kNoOp || ops[show.op].kept || ops[show.op].split) continue;
            Op& op = ops[show.op];
            op.needs_pen_shift = true;
            if (!pen_text(op)) keep_op(show.op);
        }
        known = std::max(known, before);
    }
    void drop_run(std::size_t r, std::string_view word) {
        if (run_dropped[r]) return;
        run_dropped[r] = true;
        for (const std::uint32_t id : run_replaces[r]) keep_glyph(id, word);
    }
    // The ink of `g` stays where it is: no run is drawn over it, and no
    // glyph is drawn anew onto it; such a glyph keeps its own place instead
    // (and whatever stood for it with it).
    void drop_runs_over(const Glyph& g) {
        if (!glyph_leaves_ink(g)) return;
        const Box ink = glyph_ink_box(g);
        for (const std::size_t r : cover->runs_over(g.page_index, ink)) {
            if (already_crossed(g, ink, r)) continue;
            drop_run(r, keep_word(KeepReason::Overlap));
        }
        if (!moved_cover) return;
        for (const std::size_t m : moved_cover->moved_over(g.page_index, ink)) {
            if (moved[m].glyph_id != g.id) keep_moved_home(m);
        }
    }
    // Ink of another layer drawn across the lines (a diagonal notice
    // stamped over a form) that already lay over the text run `r` replaces:
    // the source drew its text under that ink, and the translation set in
    // the same place is crossed no worse. Such ink does not take the run
    // down; ink that only the translation would reach still does.
    bool already_crossed(const Glyph& g, const Box& ink, std::size_t r) const {
        if (replaced_glyph_ids.contains(g.id) || !is_turned_off_the_line(g)) return false;
        for (const std::uint32_t id : run_replaces[r]) {
            const std::optional<std::size_t> pos = glyph_index.position(id);
            if (!pos) continue;
            const Glyph& source = glyphs[*pos];
            if (source.page_index != g.page_index || !glyph_leaves_ink(source)) continue;
            if (boxes_overlap_by_a_third(ink, glyph_ink_box(source))) return true;
        }
        return false;
    }
    // The moved glyph at `m` is not drawn anew: it and the glyphs moved
    // with it keep their drawing where they were.
    void keep_moved_home(std::size_t m) {
        if (!goes(moved[m].glyph_id)) return;
        const auto group = moved[m].group ? moved_groups.find(*moved[m].group) : moved_groups.end();
        if (group == moved_groups.end()) return keep_glyph(moved[m].glyph_id, keep_word(KeepReason::Overlap));
        for (const std::size_t k : group->second) {
            if (goes(moved[k].glyph_id)) keep_glyph(moved[k].glyph_id, keep_word(KeepReason::Overlap));
        }
    }

    // The replaced ids, sorted.
    void list_replaced() {
        // Ascending ids: the outcome never depends on a hash set's order.
        replaced.assign(replaced_glyph_ids.begin(), replaced_glyph_ids.end());
        std::sort(replaced.begin(), replaced.end());
    }

    // What each run replaces.
    bool fix_run_replaces() {
        // What each run replaces, fixed now: a glyph that gains a keep reason
        // from here on takes its run down with it.
        run_replaces.resize(page_runs.size());
        for (std::size_t r = 0; r < page_runs.size(); ++r) {
            // An interrupted call writes nothing: the blanking stops at the next
            // of these checks, and what it changed goes with the document.
            if (interrupted()) return false;
            for (const std::uint32_t id : page_runs[r].source_glyph_ids) {
                if (is_in_set_not_excluded(replaced_glyph_ids, keep_reasons, id)) run_replaces[r].push_back(id);
            }
        }
        run_dropped.assign(page_runs.size(), false);
        return true;
    }

    // The operations to blank, each once, by stream.
    bool gather_ops() {
        // The operations to blank, each once, by stream.
        for (const std::uint32_t id : replaced) {
            if (interrupted()) return false;
            if (keep_reasons.contains(id)) continue;
            const std::optional<std::size_t> pos = glyph_index.position(id);
            const std::optional<geometry::OperatorKey> key = pos ? geometry::operator_key_of(glyphs[*pos].source) : std::nullopt;
            if (!key) {
                keep_reasons[id] = std::string(keep_word(KeepReason::NoStream));
                continue;
            }
            auto [it, added] = op_of_key.try_emplace(*key, ops.size());
            if (added) {
                Op op;
                op.key = *key;
                ops.push_back(std::move(op));
                ops_by_stream[ObjectId{key->object_number, key->generation}].push_back(it->second);
            }
            ops[it->second].glyphs.push_back(id);
            op_of_glyph.add(*pos, it->second);
        }
        return true;
    }

    // Every stream of an operation read and checked.
    bool read_streams() {
        if (interrupted()) return false;
        // Every stream read and checked before any is changed.
        streams.reserve(ops_by_stream.size());
        for (const auto& [id, stream_ops] : ops_by_stream) {
            if (interrupted()) return false;
            auto work = read_stream(doc, id);
            if (!work) return fail_all(work.error());
            const std::size_t s = streams.size();
            for (const std::size_t i : stream_ops) {
                Op& op = ops[i];
                if (op.key.byte_end <= op.key.byte_start || op.key.byte_end > work->content.size()) {
                    return fail_all(std::string(kOperatorRangeOutside));
                }
                const auto found = std::lower_bound(
                    work->shows.begin(), work->shows.end(), op.key.byte_start,
                    [](const Show& show, std::uint64_t start) { return show.start < start; });
                if (found == work->shows.end() || found->start != op.key.byte_start || found->end != op.key.byte_end) {
                    // Blanking bytes that are not one whole show operation
                    // would cut tokens apart.
                    return fail_all(stream_failure(id, "no text-showing operation at bytes " +
                                                           std::to_string(op.key.byte_start) + " to " +
                                                           std::to_string(op.key.byte_end)));
                }
                op.stream = s;
                op.show = static_cast<std::size_t>(found - work->shows.begin());
                found->op = i;
            }
            for (const std::size_t i : stream_ops) {
                if (const auto pos = glyph_index.position(ops[i].glyphs.front())) {
                    work->page_content = glyphs[*pos].source.kind == GlyphSourceKind::PageContent;
                    break;
                }
            }
            streams.push_back(std::move(*work));
        }
        return true;
    }

    // Operands carried in from the page's previous stream.
    bool claim_carried_operands() {
        // Shows whose operand was left at the end of the page's previous
        // stream: that stream is read (and checked) too, and both are edited.
        for (std::size_t s = 0; s < streams.size(); ++s) stream_at.emplace(streams[s].id, s);
        for (Op& op : ops) {
            const Show& show = streams[op.stream].shows[op.show];
            if (!show.carried_in) continue;
            const OperandKind wanted = show.code == OperatorCode::TJ ? OperandKind::Array : OperandKind::String;
            const ObjectId self = streams[op.stream].id;
            const std::optional<std::size_t> pos = glyph_index.position(op.glyphs.front());
            if (!pos) continue;
            const GlyphSource& source = glyphs[*pos].source;
            if (source.kind != GlyphSourceKind::PageContent || source.stream_index == 0) continue;
            if (!page_ids) page_ids = doc.page_ids();
            const std::uint32_t page = glyphs[*pos].page_index;
            if (page >= page_ids->size()) continue;
            const Object contents = doc.object((*page_ids)[page]).get("Contents").follow();
            if (!contents.is_array()) continue;
            const std::optional<ObjectId> here = contents.array_at(source.stream_index).object_id();
            const std::optional<ObjectId> before = contents.array_at(source.stream_index - 1).object_id();
            if (here != self || !before) continue;
            auto at = stream_at.find(*before);
            if (at == stream_at.end()) {
                auto work = read_stream(doc, *before);
                if (!work) return fail_all(work.error());
                at = stream_at.emplace(*before, streams.size()).first;
                streams.push_back(std::move(*work));
            }
            StreamWork& tail = streams[at->second];
            if (!tail.tail_begin || tail.tail_kind != wanted || tail.tail_claimed) continue;
            tail.tail_claimed = true;
            op.tail_stream = at->second;
        }
        return true;
    }

    // TJ arrays opened by an earlier stream.
    bool find_open_arrays() {
        // TJ shows whose array the page's stream before the elements left open
        // right after its "[": the elements are edited where they are.
        for (Op& op : ops) {
            if (op.tail_stream) continue;
            const Show& show = streams[op.stream].shows[op.show];
            if (show.code != OperatorCode::TJ || show.tied_to_image) continue;
            // The elements end the stream before the operator, or open the
            // operator's own stream (the operation's bytes start there).
            const bool before_operator = show.carried_in;
            if (!before_operator && (show.start != 0 || show.has_operand)) continue;
            // Reading more streams moves the shows: what is needed, kept.
            const std::uint64_t show_end = show.end;
            const std::optional<std::size_t> pos = glyph_index.position(op.glyphs.front());
            if (!pos) continue;
            const GlyphSource& source = glyphs[*pos].source;
            const std::uint32_t back = before_operator ? 2 : 1;
            if (source.kind != GlyphSourceKind::PageContent || source.stream_index < back) continue;
            if (!page_ids) page_ids = doc.page_ids();
            const std::uint32_t page = glyphs[*pos].page_index;
            if (page >= page_ids->size()) continue;
            const Object contents = doc.object((*page_ids)[page]).get("Contents").follow();
            if (!contents.is_array()) continue;
            if (contents.array_at(source.stream_index).object_id() != streams[op.stream].id) continue;
            const std::optional<ObjectId> opener = contents.array_at(source.stream_index - back).object_id();
            const std::optional<ObjectId> holder = contents.array_at(source.stream_index - back + 1).object_id();
            if (!opener || !holder || *opener == *holder) continue;
            auto read = [&](ObjectId id) -> std::expected<std::size_t, std::string> {
                auto at = stream_at.find(id);
                if (at == stream_at.end()) {
                    auto work = read_stream(doc, id);
                    if (!work) return std::unexpected(work.error());
                    at = stream_at.emplace(id, streams.size()).first;
                    streams.push_back(std::move(*work));
                }
                return at->second;
            };
            const auto opened = read(*opener);
            if (!opened) return fail_all(opened.error());
            const auto held = read(*holder);
            if (!held) return fail_all(held.error());
            // The opening stream leaves exactly "[" open, and no operand before it.
            ContentLexer opening(streams[*opened].content);
            opening.continue_open_operand({});
            while (opening.next()) {
            }
            if (opening.operands_left() || trim_white_space(opening.take_open_operand()) != "[") continue;
            // The elements and "]", then nothing but the operator (in the same
            // stream) or the stream's end.
            const std::string& content = streams[*held].content;
            const std::string joined = "[" + content;
            std::size_t end = 0;
            ParsedOperand parsed = parse_operand(joined, end);
            if (!parsed.operand || !parsed.operand->array() || end == 0) continue;
            std::size_t after = end - 1;
            skip_white_space_and_comments(content, after);
            if (before_operator ? after != content.size() : after + 2 != show_end) continue;
            // Each is edited once.
            if (std::any_of(ops.begin(), ops.end(), [&](const Op& other) { return other.items == *held; })) continue;
            op.items = *held;
            op.items_end = end - 1;
            op.items_leading = leading_numbers(*parsed.operand->array());
            op.items_operand = std::move(*parsed.operand);
        }
        return true;
    }

    // Which shows draw visible text.
    bool mark_visible_shows() {
        if (interrupted()) return false;
        // Which shows draw visible text.
        for (StreamWork& work : streams) {
            if (interrupted()) return false;
            for (Show& show : work.shows) {
                const auto it = operator_map.find(geometry::OperatorKey{work.id.number, work.id.generation, show.start, show.end});
                if (it == operator_map.end()) continue;
                for (const std::uint32_t id : it->second) {
                    const std::optional<std::size_t> pos = glyph_index.position(id);
                    if (pos && shows_visible_text(glyphs[*pos])) {
                        show.visible = true;
                        break;
                    }
                }
            }
        }
        return true;
    }

    // Operations that cannot be edited are kept; those with visible text
    // that stays are split.
    void seed_settling() {
        for (std::size_t i = 0; i < ops.size(); ++i) {
            Op& op = ops[i];
            const Show& show = streams[op.stream].shows[op.show];
            const auto it = operator_map.find(op.key);
            bool editable = it != operator_map.end() && (show.has_operand || op.tail_stream || op.items) &&
                            !show.tied_to_image;
            if (show.code == OperatorCode::quote || show.code == OperatorCode::double_quote) {
                // Only its string may go: without one in its own bytes it stays.
                editable = editable && quoted_string_range(streams[op.stream].content, show).has_value();
            }
            if (!editable) {
                keep_op(i);
                continue;
            }
            // A glyph of the operation with visible text that stays (not
            // replaced, or replaced but kept for its own reason): the operation
            // is split around it.
            for (const std::uint32_t id : it->second) {
                const std::optional<std::size_t> pos = glyph_index.position(id);
                if (pos && shows_visible_text(glyphs[*pos]) && !op_of_glyph.find(id)) {
                    split_op(i);
                    break;
                }
            }
        }
    }

    // Shows before a visible one that stays must keep the pen.
    bool keep_pen_of_visible_shows() {
        for (std::size_t s = 0; s < streams.size(); ++s) {
            if (interrupted()) return false;
            const StreamWork& work = streams[s];
            for (std::size_t t = 0; t < work.shows.size(); ++t) {
                const Show& show = work.shows[t];
                if (show.visible && show.op == kNoOp) pen_needed_before(s, t, show.line);
            }
            if (work.page_content && work.open_line) pen_needed_before(s, work.shows.size(), *work.open_line);
        }
        return true;
    }

    // The runs of each glyph.
    bool index_runs_of_glyph() {
        // (glyph, run) pairs in ascending order, each glyph's runs together: a
        // flat list made at its size, not a map of lists. Runs share source
        // glyphs, so a long book has several million pairs.
        std::size_t pairs = 0;
        for (const std::vector<std::uint32_t>& ids : run_replaces) pairs += ids.size();
        runs_of_glyph.reserve(pairs);
        for (std::size_t r = 0; r < run_replaces.size(); ++r) {
            for (const std::uint32_t id : run_replaces[r]) runs_of_glyph.emplace_back(id, static_cast<std::uint32_t>(r));
        }
        // By glyph only: the runs of a glyph were listed in ascending order, so
        // this is the order of sorting the pairs whole.
        stable_radix_sort(runs_of_glyph, [](const std::pair<std::uint32_t, std::uint32_t>& p) { return p.first; });
        if (interrupted()) return false;
        return true;
    }

    // Runs of a glyph already kept go.
    bool drop_runs_sharing_kept() {
        for (std::size_t r = 0; r < run_replaces.size(); ++r) {
            for (const std::uint32_t id : run_replaces[r]) {
                if (keep_reasons.contains(id)) {
                    drop_run(r, keep_word(KeepReason::SharedOperator));
                    break;
                }
            }
        }
        if (interrupted()) return false;
        return true;
    }

    // Translations drawn over one another go.
    void drop_overlapping_runs() {
        // Nor is a run drawn over ink that stays: a glyph it does not replace,
        // or one whose drawing had to stay, under one of its characters.
        cover.emplace(page_runs, fonts);
        for (const std::size_t r : cover->runs_off_page(pages)) drop_run(r, keep_word(KeepReason::Overlap));
        moved_cover.emplace(moved);
        for (std::size_t m = 0; m < moved.size(); ++m) {
            if (moved[m].group) moved_groups[*moved[m].group].push_back(m);
        }
        // Two translations drawn one over the other garble both. The one that
        // stands for less source text goes (a panel letter set beside a caption
        // does not take the whole caption with it); where they stand for as much,
        // neither stays. The source text of the one that goes is drawn again, so
        // the other goes too when that text lies under it (settled below). A run
        // already gone covers nothing. The lines of one block share their source
        // glyphs and do not conflict on one line; two of its lines drawn
        // one over the other garble it all the same, and the block goes.
        for (const auto& [a, b] : cover->overlapping_runs()) {
            if (page_runs[a].source_glyph_ids == page_runs[b].source_glyph_ids &&
                !runs_on_different_lines(page_runs[a], page_runs[b])) {
                continue;
            }
            if (run_dropped[a] || run_dropped[b]) continue;
            const std::size_t size_a = run_replaces[a].size(), size_b = run_replaces[b].size();
            if (size_a <= size_b) drop_run(a, keep_word(KeepReason::Overlap));
            if (size_b <= size_a) drop_run(b, keep_word(KeepReason::Overlap));
        }
    }

    // The unreplaced glyphs that ride on each operation.
    bool find_riders() {
        // A glyph that is not replaced but shares an operation that goes (one
        // without text of its own) goes with it, unless the operation stays or
        // is split.
        if (interrupted()) return false;
        if (!page_runs.empty()) {
            for (const Glyph& g : glyphs) {
                if (is_in_set_not_excluded(replaced_glyph_ids, keep_reasons, g.id)) continue;
                if (!glyph_leaves_ink(g)) continue;
                const std::optional<geometry::OperatorKey> key = geometry::operator_key_of(g.source);
                const auto op = key ? op_of_key.find(*key) : op_of_key.end();
                if (op != op_of_key.end()) {
                    riders_of_op[op->second].push_back(&g);
                } else {
                    drop_runs_over(g);
                }
            }
        }
        return true;
    }

    // Runs over where a moved glyph will be drawn.
    void drop_runs_over_moved() {
        // A glyph drawn anew elsewhere is there only if its drawing here goes;
        // while that may be, its box there is ink no run may lie over.
        for (const MovedGlyph& m : moved) {
            if (!is_in_set_not_excluded(replaced_glyph_ids, keep_reasons, m.glyph_id)) continue;
            for (const std::size_t r : cover->runs_over(m.page_index, m.box)) drop_run(r, keep_word(KeepReason::Overlap));
        }
        // Two glyphs drawn anew one over the other garble both, unless they
        // already overlapped where they came from (an accent over its
        // letter, moved together): both keep their own places.
        for (std::size_t i = 0; i < moved.size(); ++i) {
            if (interrupted()) return;
            const MovedGlyph& a = moved[i];
            const std::optional<std::size_t> at = glyph_index.position(a.glyph_id);
            if (!at) continue;
            for (const std::size_t j : moved_cover->moved_over(a.page_index, a.box)) {
                const MovedGlyph& b = moved[j];
                if (j <= i || b.glyph_id == a.glyph_id || !goes(a.glyph_id) || !goes(b.glyph_id)) continue;
                if (a.group && a.group == b.group) continue;
                const std::optional<std::size_t> bt = glyph_index.position(b.glyph_id);
                if (!bt || boxes_overlap_by_a_third(glyphs[*at].bbox, glyphs[*bt].bbox)) continue;
                keep_moved_home(i);
                keep_moved_home(j);
            }
        }
    }

    // Kept operations, kept glyphs and dropped runs, until nothing changes.
    bool settle() {
        while (!kept_ops.empty() || !opened_ops.empty() || !kept_glyphs.empty()) {
            if (interrupted()) return false;
            if (!kept_ops.empty()) {
                const std::size_t i = kept_ops.back();
                kept_ops.pop_back();
                for (const std::uint32_t id : ops[i].glyphs) keep_glyph(id);
                continue;
            }
            if (!opened_ops.empty()) {
                const std::size_t i = opened_ops.back();
                opened_ops.pop_back();
                if (const auto riders = riders_of_op.find(i); riders != riders_of_op.end()) {
                    for (const Glyph* g : riders->second) drop_runs_over(*g);
                }
                const Show& show = streams[ops[i].stream].shows[ops[i].show];
                if (show.visible) pen_needed_before(ops[i].stream, ops[i].show, show.line);
                continue;
            }
            const std::uint32_t id = kept_glyphs.back();
            kept_glyphs.pop_back();
            if (const std::optional<std::size_t> pos = glyph_index.position(id)) drop_runs_over(glyphs[*pos]);
            if (const std::optional<std::size_t> op = op_of_glyph.find(id)) {
                split_op(*op);
                // The same code of the operation's other drawings stays too.
                const Op& o = ops[*op];
                if (!trial && !o.kept && o.plan && o.plan->drawings.size() > 1) {
                    if (const auto code = o.plan->code_of.find(id); code != o.plan->code_of.end()) {
                        for (const std::vector<std::uint32_t>& drawing : o.plan->drawings) keep_glyph(drawing[code->second]);
                    }
                }
            }
            const auto first = std::lower_bound(runs_of_glyph.begin(), runs_of_glyph.end(),
                                                std::pair<std::uint32_t, std::uint32_t>{id, 0});
            const std::string word = keep_reasons[id];
            for (auto it = first; it != runs_of_glyph.end() && it->first == id; ++it) drop_run(it->second, word);
        }

        return true;
    }

    // The edits made and written, every stream checked first.
    bool write_streams() {
        // The edits of every stream that loses an operation or part of one,
        // then every such stream looked up for writing, and only then any
        // written.
        if (interrupted()) return false;
        std::vector<std::vector<StreamEdit>> stream_edits(streams.size());
        for (Op& op : ops) {
            if (op.kept) continue;
            const StreamWork& work = streams[op.stream];
            const Show& show = work.shows[op.show];
            std::optional<std::string> array;
            if (op.split) {
                array = split_array(*op.plan, [this](std::uint32_t id) { return goes(id); });
                if (!array) continue;  // every code stays after all
            } else if (op.needs_pen_shift) {
                if (op.tail_stream || op.items) array = *pen_text(op);
            }
            if (op.items) {
                std::string text = !array ? "]" : op.split ? array->substr(1) : std::move(*array);
                stream_edits[*op.items].push_back(StreamEdit{0, op.items_end, std::move(text)});
                continue;
            }
            if (op.tail_stream) {
                const StreamWork& tail = streams[*op.tail_stream];
                const std::size_t room = tail.content.size() - *tail.tail_begin;
                std::string text = array ? std::move(*array) : "[]";
                stream_edits[*op.tail_stream].push_back(StreamEdit{*tail.tail_begin, room, std::move(text)});
                stream_edits[op.stream].push_back(
                    StreamEdit{show.start, show.end - show.start, "TJ" + std::string(show.end - show.start - 2, ' ')});
                continue;
            }
            std::optional<std::string> text;
            if (op.split) {
                const std::string tj = *array + " TJ";
                text = blanked_bytes(work.content, show, &tj);
            } else {
                text = op.needs_pen_shift ? pen_text(op) : blanked_bytes(work.content, show, nullptr);
            }
            if (!text) continue;  // cannot happen: such an operation was kept above
            stream_edits[op.stream].push_back(StreamEdit{show.start, show.end - show.start, std::move(*text)});
        }
        std::vector<std::pair<std::size_t, std::string>> edited;
        for (std::size_t s = 0; s < streams.size(); ++s) {
            if (interrupted()) return false;
            if (stream_edits[s].empty()) continue;
            // Nothing reads a stream's content from here on: taken, not copied
            // (a book's decoded streams run to tens of megabytes).
            std::vector<GrownRange> longer;
            edited.emplace_back(s, apply_stream_edits(std::move(streams[s].content), stream_edits[s], longer));
            if (!longer.empty()) grown.emplace(streams[s].id, std::move(longer));
        }
        std::vector<Object> targets;
        for (const auto& [s, bytes] : edited) {
            const ObjectId id = streams[s].id;
            Object object = doc.object(id);
            if (object.is_null()) return fail_all(stream_failure(id, pdf::object_not_found_text(id)));
            if (!object.is_stream()) return fail_all(stream_failure(id, pdf::wrong_type_text("Stream", object.kind())));
            targets.push_back(std::move(object));
        }
        for (std::size_t k = 0; k < edited.size(); ++k) {
            // The library refuses nothing once the object is a stream; a refusal
            // would be reported like a failed lookup.
            if (auto written = pdf::replace_stream_data(targets[k], std::move(edited[k].second)); !written) {
                return fail_all(stream_failure(streams[edited[k].first].id, written.error().display()));
            }
        }
        return true;
    }
};

namespace {

// The part of a source glyph that a line set over the interlinear layout
// must leave clear: the glyph's box up to the top of the lower-case letters
// (half its size over the baseline), which is where that layout sets the
// translation's foot; a glyph that is not upright keeps its whole box.
Box interlinear_ink_box(const Glyph& g) {
    Box b = glyph_ink_box(g);
    const bool upright = g.matrix[1] == 0.0f && g.matrix[2] == 0.0f && g.matrix[3] > 0.0f;
    if (upright && !g.vertical) b[3] = std::fmax(b[1], std::fmin(b[3], g.matrix[5] + 0.5f * g.matrix[3]));
    return b;
}

// Over the interlinear layout nothing is blanked: every source glyph stays
// drawn. A run set over another run or over the letters of a source line
// garbles both, so it goes and the text it stands for keeps its English
// ("overlap"); so does every run standing for any of the same glyphs (the
// other lines of its block), until nothing changes.
void drop_interlinear_runs_over_ink(std::span<const Glyph> glyphs,
                                    const std::unordered_set<std::uint32_t>& replaced_glyph_ids,
                                    GlyphReasons& keep_reasons, std::vector<TextRun>& page_runs,
                                    std::span<const FontEntry> fonts, std::span<const PageInfo> pages) {
    if (page_runs.empty()) return;
    const RunCover cover(page_runs, fonts);
    std::vector<bool> dropped(page_runs.size(), false);
    for (const std::size_t r : cover.runs_off_page(pages)) dropped[r] = true;
    // Two translations one over the other: the one standing for less source
    // text goes; where they stand for as much, both go.
    for (const auto& [a, b] : cover.overlapping_runs()) {
        if (page_runs[a].source_glyph_ids == page_runs[b].source_glyph_ids &&
            !runs_on_different_lines(page_runs[a], page_runs[b])) {
            continue;
        }
        if (dropped[a] || dropped[b]) continue;
        const std::size_t size_a = page_runs[a].source_glyph_ids.size(), size_b = page_runs[b].source_glyph_ids.size();
        if (size_a <= size_b) dropped[a] = true;
        if (size_b <= size_a) dropped[b] = true;
    }
    for (const Glyph& g : glyphs) {
        if (interrupted()) return;
        if (!glyph_leaves_ink(g)) continue;
        for (const std::size_t r : cover.runs_over(g.page_index, interlinear_ink_box(g))) dropped[r] = true;
    }
    // The glyphs of every run that went keep their English, and so every
    // run standing for one of them goes too.
    std::unordered_set<std::uint32_t> kept;
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t r = 0; r < page_runs.size(); ++r) {
            const std::vector<std::uint32_t>& ids = page_runs[r].source_glyph_ids;
            if (!dropped[r] && std::ranges::any_of(ids, [&](std::uint32_t id) { return kept.contains(id); })) {
                dropped[r] = true;
            }
            if (!dropped[r]) continue;
            for (const std::uint32_t id : ids) changed = kept.insert(id).second || changed;
        }
    }
    for (const std::uint32_t id : kept) {
        if (replaced_glyph_ids.contains(id)) keep_reasons.try_emplace(id, std::string(keep_word(KeepReason::Overlap)));
    }
    erase_marked_runs(page_runs, dropped);
}

}  // namespace

GrownRanges blank_replaced_operations(pdf::Document& doc, std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& glyph_index,
                               const geometry::OperatorGlyphs& operator_map,
                               const std::unordered_set<std::uint32_t>& replaced_glyph_ids,
                               GlyphReasons& keep_reasons, std::vector<TextRun>& page_runs,
                               OutputMode output_mode, std::span<const FontEntry> fonts,
                               std::span<const MovedGlyph> moved, BlankingPass pass,
                               std::span<const PageInfo> pages) {
    if (replaced_glyph_ids.empty()) return {};
    if (output_mode.value == static_cast<std::uint8_t>(BilingualLayout::Overlay)) {
        drop_interlinear_runs_over_ink(glyphs, replaced_glyph_ids, keep_reasons, page_runs, fonts, pages);
        return {};
    }
    Blanking b(doc, glyphs, glyph_index, operator_map, replaced_glyph_ids, keep_reasons, page_runs, fonts, moved,
               pass == BlankingPass::Trial);
    b.pages = pages;
    b.list_replaced();
    if (!b.fix_run_replaces()) return {};
    if (!b.gather_ops()) return {};
    if (!b.read_streams()) return {};
    if (!b.claim_carried_operands()) return {};
    if (!b.find_open_arrays()) return {};
    if (!b.mark_visible_shows()) return {};
    // Settling: operations kept or split, glyphs kept and runs dropped feed
    // each other until nothing changes.
    b.seed_settling();
    if (!b.keep_pen_of_visible_shows()) return {};
    if (!b.index_runs_of_glyph()) return {};
    if (!b.drop_runs_sharing_kept()) return {};
    b.drop_overlapping_runs();
    if (!b.find_riders()) return {};
    b.drop_runs_over_moved();
    if (!b.settle()) return {};
    // A trial ends with the settling: its keep reasons are its answer.
    if (b.trial) return {};
    if (!b.write_streams()) return {};
    b.remove_dropped_runs();
    return std::move(b.grown);
}

std::unordered_set<std::uint32_t> collect_blanked_glyph_ids(const std::unordered_set<std::uint32_t>& replaced_glyph_ids,
                                                            const GlyphReasons& keep_reasons) {
    std::unordered_set<std::uint32_t> out;
    for (const std::uint32_t id : replaced_glyph_ids) {
        if (!keep_reasons.contains(id)) out.insert(id);
    }
    return out;
}

}  // namespace zvk::rewrite
