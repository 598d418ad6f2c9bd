// Subsetting CFF-based OpenType fonts (the Noto CJK families) in process with
// HarfBuzz's subset library: a tenth of a second where a fontTools child
// takes seconds. The subset keeps the font's CIDs, so the ids the PDF shows
// are the ones the embedded CFF program knows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "font/subset_font.h"

namespace zvk::font {

// Whether this build has the subset library; without it every call below
// gives none.
bool cff_subset_in_process_available();

// The subset of face `face` of a CFF-based OpenType font or collection that
// covers the requested code points from 1 to 0xFFFF and the space, as far as
// the face maps them. Each glyph's id is the one a CIDFontType0 over the
// subset's CFF program shows it by: its CID in a CID-keyed program, its
// glyph index otherwise. None when the library is absent or refuses the
// face, the face has no CFF (version 1) table, the subset's CFF program
// cannot be read back, or no code point is mapped.
std::optional<SubsetFont> subset_cff_face_in_process(std::string_view font_bytes, std::uint32_t face,
                                                     std::span<const std::uint32_t> code_points);

// The same for a font file, read whole for the call and not kept: the Noto
// collections run to 20 MB each, too much to hold for the life of a host
// process that saves now and then.
std::optional<SubsetFont> subset_cff_font_in_process(const std::string& font_path, std::uint32_t face,
                                                     std::span<const std::uint32_t> code_points);

}  // namespace zvk::font
