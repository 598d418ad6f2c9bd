/*
 * Folds text into its visible code points, skipping Unicode White_Space, whether it comes from
 * laid-out slot lines or from run texts, so that the two sequences compare directly. It also trims
 * opening quotes, checks a font's map for each character and joins characters picked by position.
 * Each fold decodes UTF-8 through Utf8Range and feeds append_nonblank_char, so both sides treat
 * invalid bytes alike.
 */
#include "rewrite/placement/text_filters.h"

#include "base/text.h"
#include "base/utf8.h"

namespace zvk::rewrite {

namespace {

void append_nonblank_text(std::vector<char32_t>& out, std::string_view text) {
    for (const Utf8Step step : Utf8Range(text)) append_nonblank_char(out, step.scalar);
}

// White space also falls to true, so blanks mixed in among the opening quotes, such as a space
// before a guillemet, are trimmed in the same pass.
bool is_leading_quote(char32_t c) {
    switch (c) {
    case 0x0022: case 0x0027: case 0x00AB: case 0x00BB:
    case 0x2018: case 0x2019: case 0x201C: case 0x201D: case 0x201E:
    case 0x275B: case 0x275C: case 0x275D: case 0x275E:
    case 0x300C: case 0x300D:
        return true;
    default:
        return is_unicode_white_space(c);
    }
}

}  // namespace

void append_nonblank_char(std::vector<char32_t>& out, char32_t c) {
    if (!is_unicode_white_space(c)) out.push_back(c);
}

std::vector<char32_t> collect_nonblank_text(const std::vector<std::vector<std::string>>& slot_lines) {
    std::vector<char32_t> out;
    for (const auto& lines : slot_lines) {
        for (const std::string& line : lines) append_nonblank_text(out, line);
    }
    return out;
}

std::vector<char32_t> collect_nonblank_text_chained(std::span<const TextRun> runs) {
    std::vector<char32_t> out;
    for (const TextRun& run : runs) append_nonblank_text(out, run.text);
    return out;
}

std::string_view trim_leading_quotes(std::string_view text) {
    return trim_scalars(text, is_leading_quote, /*start_only=*/true);
}

bool font_lacks_any_char(std::string_view first, std::string_view second, const font::SubsetFont& font) {
    for (const std::string_view text : {first, second}) {
        for (const Utf8Step step : Utf8Range(text)) {
            // Looks each scalar up in the map and returns at the first miss, so `second` is never
            // scanned once `first` lacks a character.
            if (!font.glyphs.contains(step.scalar)) return true;
        }
    }
    return false;
}

std::string chars_at_positions(std::span<const std::string> characters, std::span<const std::size_t> positions) {
    std::string out;
    for (const std::size_t p : positions) {
        if (p < characters.size()) out += characters[p];
    }
    return out;
}

}  // namespace zvk::rewrite
