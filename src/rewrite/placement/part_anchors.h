// A paragraph set over a page or column break: which kept pieces of its
// translation (note marks, URLs, numbers) belong to which part, and so where
// the text may pass from one part to the next.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "content/records.h"
#include "layout/slots.h"

namespace zvk::rewrite {

// The rules for flowing `text` over the parts drawn by `parts` (each part's
// glyphs, parts in reading order). A piece is a span the translation keeps
// verbatim (protected_ranges: a URL, a number, a citation) or a run of note
// marks (`marker_flags`, one per character, or empty); it belongs to the one
// part whose source holds its text (white space aside, superscript digits
// read as digits, a number never read inside a longer one), to none when no
// part or several do. A part ends after every piece of the parts up to it,
// and before every piece of a later part together with the word it is
// attached to (the Latin word or the ideograph a mark follows). When no
// piece belongs to a part, or the pieces' order in the translation allows no
// such ends, the rules name no passage. Every kept span of two or more
// characters is a whole run. A formula's slot (two digits and U+3000, the
// digits naming its group) belongs to `slot_parts[group]`, the part whose
// source drew the formula, where that is given (not kNoPart).
inline constexpr std::size_t kNoPart = static_cast<std::size_t>(-1);
SlotBreakRules part_break_rules(std::span<const std::vector<const Glyph*>> parts, std::string_view text,
                                std::span<const std::uint8_t> marker_flags = {},
                                std::span<const std::size_t> slot_parts = {});

}  // namespace zvk::rewrite
