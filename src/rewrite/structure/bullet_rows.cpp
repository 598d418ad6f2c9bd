/*
 * Lays bullet-separated items out as rows of pieces within a width. item_lines breaks each item's
 * text into lines that leave its last line room for the trailing text. flow_bullet_separated_items
 * then sets the items one after another, with a square separator between neighbours on one row. It
 * starts a new row where an item's first line would pass the width, and gives each further line of
 * an item a row of its own, all measured in the one font and size given.
 */
#include "rewrite/structure/bullet_rows.h"

#include <algorithm>

#include "base/utf8.h"
#include "layout/measure.h"
#include "layout/wrap.h"

namespace zvk::rewrite {

namespace {

// How often a last line that leaves no room for the trailing text is wrapped
// again before the item is taken as it stands.
constexpr int kMaxLastLineRewraps = 8;

std::vector<std::string> split_characters(std::string_view text) {
    std::vector<std::string> out;
    for (const Utf8Step step : Utf8Range(text)) out.emplace_back(text.substr(step.offset, step.length));
    return out;
}

std::size_t characters(std::string_view text) { return count_scalar_values(text); }

// The last character of `text`, removed from it.
std::string pop_last_character(std::string& text) {
    std::vector<std::string> chars = split_characters(text);
    std::string last = chars.back();
    text.resize(text.size() - last.size());
    return last;
}

// The first character of `text`, removed from it.
std::string pop_first_character(std::string& text) {
    const std::size_t length = utf8_decode_at(text, 0).length;
    std::string first = text.substr(0, length);
    text.erase(0, length);
    return first;
}

// A line of one character left alone takes a neighbour's character with it,
// so no row holds a lone character of an item.
void mend_single_character_lines(std::vector<std::string>& lines) {
    // A lone character borrows from a neighbour: {"abc","d"} becomes {"ab","cd"} and {"a","bcd"}
    // becomes {"ab","cd"}; a lone character after a line of at most one character merges into it,
    // and j stays on the line that moved up.
    std::size_t j = 0;
    while (j < lines.size() && lines.size() >= 2) {
        if (characters(lines[j]) != 1) {
            ++j;
            continue;
        }
        if (j == 0) {
            lines[0] += pop_first_character(lines[1]);
            if (lines[1].empty()) lines.erase(lines.begin() + 1);
            ++j;
            continue;
        }
        if (characters(lines[j - 1]) < 2) {
            lines[j - 1] += lines[j];
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(j));
            continue;
        }
        lines[j] = pop_last_character(lines[j - 1]) + lines[j];
        ++j;
    }
}

struct ItemLines {
    std::vector<std::string> lines;
    float trailing_width = 0.0f;  // T: the trailing text and its gap, 0 without one
};

std::optional<ItemLines> item_lines(const BulletItem& item, const font::SubsetFont& font, float available,
                                    float size) {
    ItemLines out;
    if (!item.trailing.empty()) {
        out.trailing_width = text_width(item.trailing, font, size) + bullet_trailing_gap(item.wide_gap, size);
    }
    // Every fit test allows 0.4 units of slack, so a text measuring at the width within rounding
    // still fits.
    const float limit = available + 0.4f;
    if (text_width(item.text, font, size) + out.trailing_width <= limit) {
        out.lines = {item.text};
    } else {
        const DigitPairWidthMap no_pairs;
        std::optional<std::vector<std::string>> wrapped =
            wrap_text_lines(item.text, font, no_pairs, size, available, available);
        if (!wrapped) return std::nullopt;
        out.lines = std::move(*wrapped);
        // The last line's room beside the trailing text is never under two sizes: available 100, T
        // 30, size 10 gives 70, while T 95 gives 20.
        const float room = std::max(available - out.trailing_width, 2.0f * size);
        // Each round rewraps the last line at that room and splices the pieces in, stopping once
        // it fits, when the rewrap fails or yields one line, or after 8 rounds.
        for (int round = 0; round < kMaxLastLineRewraps && !out.lines.empty(); ++round) {
            if (!(text_width(out.lines.back(), font, size) > room + 0.4f)) break;
            const float width = std::max(room, size);
            std::optional<std::vector<std::string>> last =
                wrap_text_lines(out.lines.back(), font, no_pairs, size, width, width);
            if (!last || last->size() < 2) break;
            out.lines.pop_back();
            out.lines.insert(out.lines.end(), last->begin(), last->end());
        }
        mend_single_character_lines(out.lines);
    }
    // An empty line, as an empty item text gives on the one-line path, rejects the item.
    for (const std::string& line : out.lines) {
        if (line.empty()) return std::nullopt;
    }
    if (out.lines.empty()) return std::nullopt;
    return out;
}

// The wide-gap flag travels with the text as 1 or 0; trailing pieces carry 0.
BulletRowPiece text_piece(const BulletItem& item, std::string text) {
    return {std::move(text), item.font, item.glyph_ids, static_cast<std::uint8_t>(item.wide_gap ? 1 : 0),
            BulletPieceKind::ItemText};
}

BulletRowPiece trailing_piece(const BulletItem& item) {
    return {item.trailing, item.font, item.glyph_ids, 0, BulletPieceKind::Trailing};
}

}  // namespace

float bullet_trailing_gap(bool wide_gap, float size) { return 0.5f * size + (wide_gap ? 0.2f * size : 0.0f); }

// At size 10: max(4.2, 2.5) + 4.5 + 4.5 = 13.2.
float bullet_separator_gap(float size) { return std::max(0.42f * size, 2.5f) + 0.45f * size + 0.45f * size; }

std::optional<std::vector<BulletRow>> flow_bullet_separated_items(std::span<const BulletItem> items,
                                                                  std::string_view separator_font,
                                                                  std::span<const std::uint32_t> separator_glyph_ids,
                                                                  const font::SubsetFont& font, float available,
                                                                  float size) {
    // One item that cannot be laid out fails the whole flow.
    std::vector<ItemLines> laid;
    laid.reserve(items.size());
    for (const BulletItem& item : items) {
        std::optional<ItemLines> lines = item_lines(item, font, available, size);
        if (!lines) return std::nullopt;
        laid.push_back(std::move(*lines));
    }

    const float limit = available + 0.4f;
    const BulletRowPiece separator{"\u25A0", std::string(separator_font),
                                   std::vector<std::uint32_t>(separator_glyph_ids.begin(), separator_glyph_ids.end()),
                                   0, BulletPieceKind::Separator};
    std::vector<BulletRow> rows(1);
    // x is the width already set on the last row; a separator counts only through its gap.
    float x = 0.0f;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const BulletItem& item = items[k];
        const std::vector<std::string>& lines = laid[k].lines;
        const bool one_line = lines.size() == 1;
        float first = text_width(lines.front(), font, size);
        // Only a one-line item must fit its trailing text beside its first line to join the row.
        if (one_line && !item.trailing.empty()) first += laid[k].trailing_width;
        // A separator goes only between items on a row that already holds text; if the first line
        // would pass the limit after the gap, the item opens a fresh row with no separator.
        if (k > 0 && x > 0.0f) {
            x += bullet_separator_gap(size);
            if (x + first <= limit) {
                rows.back().push_back(separator);
            } else {
                rows.emplace_back();
                x = 0.0f;
            }
        }
        rows.back().push_back(text_piece(item, lines.front()));
        if (one_line) {
            x += text_width(lines.front(), font, size);
        } else {
            // Each further line gets its own row, and x becomes that line's width so the trailing
            // text and the next item follow it.
            for (std::size_t l = 1; l < lines.size(); ++l) {
                rows.emplace_back();
                rows.back().push_back(text_piece(item, lines[l]));
                x = text_width(lines[l], font, size);
            }
        }
        if (!item.trailing.empty()) {
            rows.back().push_back(trailing_piece(item));
            x += bullet_trailing_gap(item.wide_gap, size) + text_width(item.trailing, font, size);
        }
    }
    // Only the initial row can stay empty, when there are no items.
    std::erase_if(rows, [](const BulletRow& row) { return row.empty(); });
    if (rows.empty()) return std::nullopt;
    return rows;
}

}  // namespace zvk::rewrite
