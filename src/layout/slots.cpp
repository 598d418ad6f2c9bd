/*
 * Lays one text over a run of slots. A cursor into the text moves forward slot by slot: the
 * unplaced rest is wrapped, at most the slot's line count is kept, and consumed_char_count finds
 * how far those lines reached. flow_text_by_slot_weights reruns that flow with smaller line counts
 * to spread a continued paragraph. distribute_text_over_areas runs it with one-line slots, then
 * moves trailing CJK characters into empty narrow areas. White space other than U+3000 is skipped
 * between slots, and each function returns none when the text cannot all be placed.
 */
#include "layout/slots.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "base/utf8.h"
#include "layout/char_classes.h"
#include "layout/wrap.h"

namespace zvk {
namespace {

// Between slots and after the last one a U+3000 is text, not space.
bool is_skipped_space(char32_t c) { return c != 0x3000 && is_unicode_white_space(c); }


}  // namespace

// Matches the lines' scalars against the text in order, skipping skippable white space in the text
// before each match and after each line. Example: text "ab c" with lines {"ab", "c"} matches a and
// b (index 2), skips the space after the first line (3), then matches c and returns 4. An empty
// line list also gives 0, which callers treat as failure.
std::size_t consumed_char_count(std::span<const char32_t> text, const std::vector<std::string>& lines) {
    std::size_t index = 0;
    for (const std::string& line : lines) {
        for (const Utf8Step step : Utf8Range(line)) {
            while (true) {
                // The lines hold more characters than the text has left.
                if (index >= text.size()) return 0;
                if (text[index] == step.scalar) {
                    ++index;
                    break;
                }
                if (!is_skipped_space(text[index])) return 0;
                ++index;
            }
        }
        while (index < text.size() && is_skipped_space(text[index])) ++index;
    }
    return index;
}

std::optional<std::vector<std::vector<std::string>>> flow_text_into_slots(
    std::string_view text, const std::vector<LineSlot>& slots, const SubsetFont& font, float size, float indent,
    bool relayout, const DigitPairWidthMap& map, const SlotBreakRules* rules) {
    // The negated comparison rejects a NaN size as well.
    if (!(size > 0) || slots.empty() || trim_white_space(text).empty()) return std::nullopt;
    const std::vector<char32_t> chars = to_code_points(text);
    const std::size_t n = chars.size();
    const std::span<const char32_t> all(chars);
    std::vector<std::vector<std::string>> result;
    result.reserve(slots.size());
    std::size_t q = 0;
    for (std::size_t j = 0; j < slots.size(); ++j) {
        while (q < n && is_skipped_space(chars[q])) ++q;
        // The text ran out before this slot, so this slot and every later one get an empty list
        // rather than a failure.
        if (q == n) {
            result.emplace_back();
            continue;
        }
        const float width = std::fmax(slots[j].width, size);
        // A slot is never narrower than one em, and the first slot's first line loses the indent
        // but keeps at least half an em. Example: size 10, width 40 and indent 38 give max(2, 5) =
        // 5.
        const float first_width = j == 0 ? std::fmax(width - indent, 0.5f * size) : width;
        // What belongs to a later slot is not this slot's to take.
        const SlotPassage* passage =
            rules != nullptr && j + 1 < slots.size() && j < rules->passages.size() ? &rules->passages[j] : nullptr;
        // The clamp makes a `latest` already behind the cursor empty the slot instead of
        // underflowing. The last slot has no passage, so it always wraps everything left.
        const std::size_t end = passage != nullptr ? std::clamp(passage->latest, q, n) : n;
        if (end == q) {
            result.emplace_back();
            continue;
        }
        const std::span<const char32_t> remaining = all.subspan(q, end - q);
        auto wrapped = wrap_text_lines(from_code_points(remaining), font, map, size, first_width, width);
        if (!wrapped || wrapped->empty()) return std::nullopt;
        // A line_count of 0 counts as 1. Lines the wrap made past that count are dropped here, and
        // the text they held stays for the next slot.
        const std::size_t wanted = static_cast<std::size_t>(std::max<std::uint64_t>(slots[j].line_count, 1));
        std::vector<std::string> lines(wrapped->begin(),
                                       wrapped->begin() + static_cast<std::ptrdiff_t>(std::min(wanted, wrapped->size())));
        std::size_t consumed = consumed_char_count(remaining, lines);
        if (consumed == 0) return std::nullopt;
        // This runs only for a slot before the last that leaves text unplaced before its end. The
        // last line may pull up or push down CJK characters at the break, so the count is measured
        // again from the edited lines.
        if (relayout && j + 1 < slots.size() && q + consumed < end) {
            // A single line in the first slot is also the paragraph's first line, so it keeps the
            // indented width.
            const float repair_width = lines.size() == 1 && j == 0 ? first_width : width;
            if (relayout_remainder(lines, remaining.subspan(consumed), font, map, repair_width, size)) {
                consumed = consumed_char_count(remaining, lines);
                if (consumed == 0) return std::nullopt;
            }
        }
        result.push_back(std::move(lines));
        q += consumed;
        // The check is made where the next slot would start, past skipped white space. A break
        // before the passage's `earliest`, or strictly inside a whole run, fails the whole flow
        // rather than moving the break.
        if (rules != nullptr && j + 1 < slots.size()) {
            std::size_t next = q;
            while (next < n && is_skipped_space(chars[next])) ++next;
            if (passage != nullptr && next < passage->earliest) return std::nullopt;
            for (const WholeRun& run : rules->whole_runs) {
                if (run.start < next && next < run.end) return std::nullopt;
            }
        }
    }
    while (q < n && is_skipped_space(chars[q])) ++q;
    // Text left over means the last slot's line count could not hold the rest.
    if (q < n) return std::nullopt;
    return result;
}

// The in-order fill is both the fallback and the source of the total line count the shares divide.
// Example: 6 lines, weights {1, 2} and counts {5, 8} give the first slot 6*1/3 = 2 lines while the
// last keeps its 8. If that flow fails, the first slot tries 3, then 4. Once every share reaches
// its own count, the in-order fill is returned.
std::optional<std::vector<std::vector<std::string>>> flow_text_by_slot_weights(
    std::string_view text, const std::vector<LineSlot>& slots, std::span<const std::size_t> weights,
    const SubsetFont& font, float size, float indent, bool relayout, const DigitPairWidthMap& map,
    const SlotBreakRules* rules) {
    auto filled = flow_text_into_slots(text, slots, font, size, indent, relayout, map, rules);
    // With fewer than two slots, mismatched weights or a failed in-order fill there is nothing to
    // share, so the first result, none included, is returned.
    if (!filled || slots.size() < 2 || weights.size() != slots.size()) return filled;
    std::uint64_t total_lines = 0;
    for (const std::vector<std::string>& lines : *filled) total_lines += lines.size();
    std::uint64_t total_weight = 0;
    for (const std::size_t w : weights) total_weight += w;
    if (total_weight == 0) return filled;
    std::vector<LineSlot> shared = slots;
    for (std::uint64_t extra = 0;; ++extra) {
        bool capped = false;
        // Every slot but the last takes its share rounded down; the last
        // takes what is left, so a short continuation is not starved by
        // rounding on the slots before it.
        for (std::size_t j = 0; j + 1 < slots.size(); ++j) {
            const std::uint64_t own = std::max<std::uint64_t>(slots[j].line_count, 1);
            const std::uint64_t share = total_lines * weights[j] / total_weight + extra;
            shared[j].line_count = std::clamp<std::uint64_t>(share, 1, own);
            if (shared[j].line_count < own) capped = true;
        }
        // No slot is held below its own count, so the shared flow would equal the in-order one.
        // The loop ends here at the latest, once `extra` lifts every share to its cap.
        if (!capped) return filled;
        auto flowed = flow_text_into_slots(text, shared, font, size, indent, relayout, map, rules);
        if (flowed) return flowed;
    }
}

// Each area becomes a one-line slot at least one em wide, flowed without relayout or break rules.
// An area whose slot got nothing becomes an empty string.
std::optional<std::vector<std::string>> distribute_text_over_areas(std::string_view text,
                                                                   const std::vector<LineArea>& areas,
                                                                   const SubsetFont& font, float size, float indent,
                                                                   const DigitPairWidthMap& map) {
    if (!(size > 0) || areas.size() < 2) return std::nullopt;
    std::vector<float> widths;
    widths.reserve(areas.size());
    float largest = 0;
    for (const LineArea& area : areas) {
        widths.push_back(std::fmax(area.right - area.left, 0.0f));
        largest = std::fmax(largest, widths.back());
    }
    // Narrow means under four ems, with half a point of tolerance.
    const auto narrow = [&](float w) { return w + 0.5f < 4.0f * size; };
    // A paragraph's last line is short because its text ends there, not
    // because something stands beside it: only a narrow line before it
    // makes the text keep to the lines one by one.
    if (std::none_of(widths.begin(), widths.end() - 1, [&](float w) { return w < 0.5f * largest && narrow(w); })) {
        return std::nullopt;
    }
    std::vector<LineSlot> slots;
    for (const float w : widths) slots.push_back({1, std::fmax(w, size)});
    const auto flowed = flow_text_into_slots(text, slots, font, size, indent, false, map);
    if (!flowed) return std::nullopt;
    std::vector<std::u32string> lines;
    for (const auto& slot_lines : *flowed) {
        std::u32string line;
        if (!slot_lines.empty()) {
            const std::vector<char32_t> cps = to_code_points(slot_lines.front());
            line.assign(cps.begin(), cps.end());
        }
        lines.push_back(std::move(line));
    }
    // An empty narrow area takes the last CJK characters of the line before
    // it. Only of the line right before it: past empty areas the characters
    // would stand alone, lines away from the text they end. The last area
    // takes none: the text ends a line sooner, not with a line of one or two
    // characters.
    for (std::size_t j = 1; j + 1 < lines.size(); ++j) {
        if (!is_blank(lines[j]) || !narrow(widths[j]) || is_blank(lines[j - 1])) continue;
        std::u32string& earlier = lines[j - 1];
        // Only an area of positive width takes characters, and only from a line of at least three
        // characters that ends in CJK, so at least one character stays behind.
        if (!(widths[j] > 0) || earlier.size() < 3 || !is_cjk_char(earlier.back())) continue;
        // Two characters are taken when the last two are both CJK. If two do not fit the area with
        // half a point to spare, one is tried, and if neither fits, the area stays empty.
        std::size_t take = is_cjk_char(earlier[earlier.size() - 2]) ? 2 : 1;
        const float room = widths[j] + 0.5f;
        auto tail = [&](std::size_t count) { return from_code_points(std::u32string_view(earlier).substr(earlier.size() - count)); };
        if (text_width(tail(take), font, size) > room) {
            if (take == 2 && text_width(tail(1), font, size) <= room) {
                take = 1;
            } else {
                continue;
            }
        }
        const std::u32string_view rest = std::u32string_view(earlier).substr(0, earlier.size() - take);
        // A line that would be left holding only white space keeps its characters.
        if (is_blank(rest)) continue;
        lines[j] = earlier.substr(earlier.size() - take);
        earlier.resize(earlier.size() - take);
    }
    // Every area is blank, so there is nothing to distribute.
    if (std::all_of(lines.begin(), lines.end(), [](const std::u32string& line) { return is_blank(line); })) {
        return std::nullopt;
    }
    std::vector<std::string> out;
    for (const auto& line : lines) out.push_back(from_code_points(line));
    return out;
}

}  // namespace zvk
