#include "segment/running_lines.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/ascii.h"
#include "base/keep_reasons.h"
#include "base/text.h"
#include "base/utf8.h"
#include "segment/glyph_order.h"
#include "segment/text_predicates.h"

namespace zvk {

namespace {

// A key this short ("p.", "of") says nothing about the line.
constexpr std::size_t kMinKeyLength = 4;


}  // namespace

std::string running_line_key(std::string_view text) {
    std::string key;
    for (const std::string_view word : split_white_space_words(text)) {
        std::string piece;
        for (const char c : word) {
            if (!is_ascii_digit(static_cast<unsigned char>(c))) piece += ascii_lower_char(c);
        }
        if (piece.empty()) continue;
        if (!key.empty()) key += ' ';
        key += piece;
    }
    return key;
}

std::vector<char> find_running_lines(std::span<const EdgeLine> lines, std::size_t head_pages,
                                     std::size_t foot_pages) {
    const std::size_t most_pages = std::max(head_pages, foot_pages);
    std::unordered_map<std::uint32_t, std::pair<float, float>> edges;  // top and bottom line
    for (const EdgeLine& line : lines) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        auto [it, inserted] = edges.try_emplace(line.page, nan, nan);
        it->second.first = edge_max(it->second.first, line.y);
        it->second.second = edge_min(it->second.second, line.y);
    }
    // The first pages a key stands on, as many as a test asks for.
    using Pages = std::vector<std::uint32_t>;
    // Heads and feet apart: a head's text at the foot of another page is no
    // running line.
    std::unordered_map<std::string, Pages> in_band[2];
    std::vector<std::optional<std::string>> keys(lines.size());
    std::vector<int> band(lines.size(), 0);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto [top, bottom] = edges[lines[i].page];
        const float depth = top - lines[i].y;
        const float height = lines[i].y - bottom;
        const bool head = depth <= kRunningLineBand;
        const bool foot = !head && height <= kRunningLineBand;
        // An unknown baseline leaves depth and height unknown too.
        if (!head && !foot && !std::isnan(depth)) continue;
        band[i] = foot ? 1 : 0;
        keys[i] = running_line_key(lines[i].text);
        if (!head && !foot) continue;
        Pages& pages = in_band[band[i]][*keys[i]];
        if (pages.size() < most_pages && std::find(pages.begin(), pages.end(), lines[i].page) == pages.end()) {
            pages.push_back(lines[i].page);
        }
    }
    std::vector<char> running(lines.size(), 0);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!keys[i] || count_scalar_values(*keys[i]) < kMinKeyLength) continue;
        // A key without a letter is what is left of a row of figures: every
        // row of a series of tables reads alike once its digits go, so the
        // last rows of tables that end their pages would pass for a foot.
        if (count_letters(*keys[i]) == 0) continue;
        const auto it = in_band[band[i]].find(*keys[i]);
        if (it == in_band[band[i]].end()) continue;
        running[i] = it->second.size() >= std::max<std::size_t>(band[i] == 1 ? foot_pages : head_pages, 1);
    }
    return running;
}

void protect_running_lines(const std::vector<TextLine>& lines, std::vector<SkippedGlyph>& skipped) {
    std::vector<EdgeLine> edge_lines;
    edge_lines.reserve(lines.size());
    for (const TextLine& line : lines) edge_lines.push_back({line.page_index, line.y, line.text});
    const std::vector<char> running = find_running_lines(edge_lines, kRunningPages, kRunningPages);
    std::unordered_set<std::uint32_t> ids;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!running[i]) continue;
        for (const Glyph* g : lines[i].glyphs) ids.insert(g->id);
    }
    if (ids.empty()) return;
    std::erase_if(skipped, [&ids](const SkippedGlyph& s) {
        return (is_keep_word(s.reason, KeepReason::Figure) || is_keep_word(s.reason, KeepReason::Table)) &&
               ids.contains(s.glyph_id);
    });
}

}  // namespace zvk
