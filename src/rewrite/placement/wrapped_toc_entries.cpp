#include "rewrite/placement/wrapped_toc_entries.h"

#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "geometry/geometry_predicates.h"
#include "geometry/glyph_classes.h"
#include "segment/glyph_order.h"

namespace zvk::rewrite {

namespace {

// Thresholds of finding contents entries that wrap onto a second line (the
// lead line and its page-numbered continuation). Distances are in points or
// in multiples of the font size, counts in characters, digits, words or
// entries.
namespace thresholds {
// Columns per point: lines whose left edges round to one 4-point bin stand
// in one column of entries.
constexpr float kColumnBinsPerPoint = 0.25f;
// Digits (count): an entry's leading number has at most this many digits.
constexpr int kMaxShortNumberDigits = 3;
// Characters (count): a lead this short or shorter is a title of its own.
constexpr int kMaxOwnTitleChars = 11;
// Multiples of the size: the lead stands this far over the continuation,
// about one line pitch.
constexpr float kMinLeadRiseOverSize = 0.65f;
constexpr float kMaxLeadRiseOverSize = 1.85f;
// Multiples of the size: a hanging continuation is indented at least and at
// most this far from the lead, and starts at least the last this far left
// of the lead's right end.
constexpr float kMinHangOverSize = 0.3f;
constexpr float kMaxHangOverSize = 1.85f;
constexpr float kMinHangInsideLeadOverSize = 0.4f;
// Multiples of the size: under a numbered lead the continuation starts at
// least the first this far right of the number and at least the second this
// far left of the lead's right end.
constexpr float kMinNumberedIndentOverSize = 0.3f;
constexpr float kMinNumberedInsideLeadOverSize = 0.2f;
// Multiples of the size: a record whose baselines spread more than this is
// not on one line.
constexpr float kMaxSingleLineSpreadOverSize = 0.45f;
// Words (count): a continuation has fewer words than this.
constexpr int kMaxContinuationWords = 5;
// Points: a bullet within this of a line's baseline makes it a list item.
constexpr float kBulletBaselinePoints = 4.0f;
// Entries (count): this many lines starting in one column make it the
// entries' column (their lines are aligned, none hangs).
constexpr int kMinAlignedEntries = 4;
}  // namespace thresholds


bool holds_list_mark(std::string_view text) {
    return text.find("\u2022") != std::string_view::npos || text.find("\u25A0") != std::string_view::npos ||
           text.find("\u25AA") != std::string_view::npos;
}

// round(left × 0.25), half away from zero, saturated to i32; NaN gives 0.
std::int32_t column_of(float left) {
    const float v = left * thresholds::kColumnBinsPerPoint;
    if (std::isnan(v)) return 0;
    const float r = std::round(v);
    if (r >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

std::uint64_t column_key(std::uint32_t page, std::int32_t column) {
    return (std::uint64_t{page} << 32) | static_cast<std::uint32_t>(column);
}

// What the entry tests need of one page: the baselines of its contents page
// numbers and of its bullets, gathered once for the whole document.
struct PageMarks {
    std::vector<float> page_number_baselines;
    std::vector<float> bullet_baselines;
};

bool any_within(std::span<const float> baselines, float y, float tolerance) {
    for (const float b : baselines) {
        if (std::fabs(b - y) <= tolerance) return true;
    }
    return false;
}

// The first word is a number of one to three ASCII digits.
bool starts_with_short_number(std::string_view text) {
    const std::vector<std::string_view> words = split_white_space_words(text);
    if (words.empty()) return false;
    const std::string_view w = words.front();
    return !w.empty() && w.size() <= thresholds::kMaxShortNumberDigits && is_all_ascii_digits(w);
}

struct LeadContext {
    const std::unordered_map<std::uint32_t, PageMarks>& marks;
    const std::unordered_set<std::size_t>& used;
};

bool is_wrapped_entry_lead(const SingleLineSummary& s, const SingleLineSummary& l, const LeadContext& ctx,
                           bool aligned) {
    const float f = std::fmax(std::isnan(s.size) ? l.size : std::fmax(l.size, s.size), 1.0f);
    if (l.page != s.page || l.record_index == s.record_index || ctx.used.contains(l.record_index)) return false;
    if (count_scalar_values(trim_white_space(l.text)) <= thresholds::kMaxOwnTitleChars) return false;
    if (starts_with_short_number(l.text) || holds_list_mark(l.text)) return false;
    if (const auto it = ctx.marks.find(l.page); it != ctx.marks.end()) {
        // The lead carries no page number of its own.
        if (geometry::has_toc_page_number_near_baseline(it->second.page_number_baselines, l.top, l.size)) return false;
    }
    const float rise = l.top - s.top;
    if (!(rise >= thresholds::kMinLeadRiseOverSize * f && rise <= thresholds::kMaxLeadRiseOverSize * f)) return false;
    const float indent = s.left - l.left;
    const bool hanging = indent >= thresholds::kMinHangOverSize * f && indent <= thresholds::kMaxHangOverSize * f &&
                         s.left < l.right - thresholds::kMinHangInsideLeadOverSize * f && !aligned;
    const bool numbered = geometry::starts_with_section_number(l.text) &&
                          s.left > l.left + thresholds::kMinNumberedIndentOverSize * f &&
                          s.left < l.right - thresholds::kMinNumberedInsideLeadOverSize * f;
    return hanging || numbered;
}

}  // namespace

std::optional<SingleLineSummary> summarize_single_line_segment(const AcceptedTranslation& accepted,
                                                               std::span<const TranslationRecord> records,
                                                               std::span<const Glyph> glyphs,
                                                               const geometry::GlyphIdIndex& glyph_index) {
    const TranslationRecord& record = records[accepted.record_index];
    SingleLineSummary s;
    s.text = record.source;
    s.record_index = accepted.record_index;
    bool any = false;
    float top = -std::numeric_limits<float>::infinity();
    float bottom = std::numeric_limits<float>::infinity();
    float left = std::numeric_limits<float>::infinity();
    float right = -std::numeric_limits<float>::infinity();
    for (const std::uint32_t id : record.glyph_ids) {
        const std::optional<std::size_t> pos = glyph_index.position(id);
        if (!pos || *pos >= glyphs.size()) continue;
        const Glyph& g = glyphs[*pos];
        if (trim_white_space(g.unicode).empty()) continue;
        if (!any) s.page = g.page_index;
        any = true;
        top = std::fmax(top, g.matrix[5]);
        bottom = std::fmin(bottom, g.matrix[5]);
        left = std::fmin(left, std::fmin(g.matrix[4], std::fmin(g.bbox[0], g.bbox[2])));
        right = std::fmax(right, std::fmax(g.matrix[4], std::fmax(g.bbox[0], g.bbox[2])));
        s.size = std::fmax(s.size, g.font_size);
    }
    if (!any) return std::nullopt;
    if (top - bottom > thresholds::kMaxSingleLineSpreadOverSize * s.size) return std::nullopt;
    s.top = top;
    s.left = left;
    s.right = right;
    return s;
}

WrappedTocEntries find_wrapped_toc_entries(std::span<const AcceptedTranslation> accepted,
                                           std::span<const TranslationRecord> records,
                                           std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& glyph_index) {
    std::vector<SingleLineSummary> summaries;
    std::unordered_map<std::uint64_t, std::size_t> column_counts;
    std::unordered_map<std::size_t, std::string_view> final_texts;
    // Summaries by page, in order: a lead lies on its continuation's page.
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> by_page;
    for (const AcceptedTranslation& a : accepted) {
        final_texts.emplace(a.record_index, a.final_text);
        if (std::optional<SingleLineSummary> s = summarize_single_line_segment(a, records, glyphs, glyph_index)) {
            ++column_counts[column_key(s->page, column_of(s->left))];
            by_page[s->page].push_back(summaries.size());
            summaries.push_back(std::move(*s));
        }
    }
    WrappedTocEntries entries;
    if (summaries.empty()) return entries;

    std::unordered_map<std::uint32_t, PageMarks> marks;
    for (const Glyph& g : glyphs) {
        if (!by_page.contains(g.page_index)) continue;
        if (geometry::is_toc_page_number_glyph(g)) marks[g.page_index].page_number_baselines.push_back(g.matrix[5]);
        if (geometry::is_bullet_glyph(g)) marks[g.page_index].bullet_baselines.push_back(g.matrix[5]);
    }

    std::unordered_set<std::size_t> used;
    const LeadContext ctx{marks, used};
    for (const SingleLineSummary& s : summaries) {
        const std::string_view text = trim_leading_white_space(s.text);
        if (text.empty() || text[0] < 'a' || text[0] > 'z') continue;
        if (split_white_space_words(s.text).size() >= thresholds::kMaxContinuationWords || holds_list_mark(s.text)) {
            continue;
        }
        const auto page_marks = marks.find(s.page);
        if (page_marks == marks.end()) continue;
        if (!geometry::has_toc_page_number_near_baseline(page_marks->second.page_number_baselines, s.top, s.size)) {
            continue;
        }
        if (any_within(page_marks->second.bullet_baselines, s.top, thresholds::kBulletBaselinePoints)) continue;

        const bool aligned = column_counts[column_key(s.page, column_of(s.left))] >= thresholds::kMinAlignedEntries;
        const SingleLineSummary* lead = nullptr;
        for (const std::size_t k : by_page[s.page]) {
            const SingleLineSummary& l = summaries[k];
            if (!is_wrapped_entry_lead(s, l, ctx, aligned)) continue;
            if (lead == nullptr || total_order_key(l.top - s.top) < total_order_key(lead->top - s.top)) lead = &l;
        }
        if (lead == nullptr) continue;
        std::string joined = geometry::join_text_pieces(trim_white_space(final_texts.at(lead->record_index)),
                                              trim_white_space(final_texts.at(s.record_index)));
        if (trim_white_space(joined).empty()) continue;
        used.insert(lead->record_index);
        entries[lead->record_index] = WrappedTocEntry{std::move(joined), records[s.record_index].glyph_ids,
                                                      s.record_index, lead->top, s.top, lead->page};
    }
    return entries;
}

}  // namespace zvk::rewrite
