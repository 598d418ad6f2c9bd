// Which simple fonts are symbol fonts, and which of a simple font's codes
// have a text that is only a guess: the glyph is then drawn from its own
// font wherever it goes, never re-set in another font by that text.
#pragma once

#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "font/cmap.h"

namespace zvk::font {

// A font of signs rather than letters, by its name (subset prefix, case,
// spaces and hyphens aside): Symbol and the fonts built on it, MT Extra and
// the dingbat fonts. Such a font types its signs on the keys of letters and
// digits, so the text its codes or glyph names give is a guess unless a
// character map says so.
bool is_symbol_font_name(std::string_view base_font);

// The codes of a simple font whose text cannot be trusted: every code of a
// symbol font that `to_unicode` (the file's own map, before any correction)
// does not map, and every code in `drawn_changes` (codes whose glyph draws a
// sign their name or encoding spells as something else, with the text that
// name gave) unless the file's map gives it a text of its own. Null when no
// code is.
std::shared_ptr<const std::bitset<256>> untrusted_text_codes(
    std::string_view base_font, const ParsedCMap* to_unicode,
    const std::map<std::uint32_t, std::optional<std::string>>& drawn_changes);

}  // namespace zvk::font
