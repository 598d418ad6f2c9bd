// Reads the first font's glyph outlines and tells the bars and signs among
// them; a glyph whose outline cannot be followed keeps the text its name
// gives.
#include "font/cff_bar_glyphs.h"

#include <array>
#include <cstdint>

#include "font/cff_encoding.h"
#include "font/cff_outline.h"
#include "font/cff_program.h"
#include "font/font.h"

namespace zvk::font {

ProgramGlyphs read_cff_glyph_bars(std::string_view program) {
    ProgramGlyphs result;
    if (program.size() > kMaxFontStreamBytes) return result;
    const CffBytes bytes(program);
    const auto font = read_cff_first_font(bytes);
    // A CID-keyed program, or one without CharStrings, leaves the result empty, as does any
    // structural failure below.
    if (!font || font->top.cid_keyed || !font->top.char_strings) return result;

    // Glyph units to em.
    std::array<double, 6> matrix{0.001, 0.0, 0.0, 0.001, 0.0, 0.0};
    // The default maps 1000 glyph units to one em; a FontMatrix in the Top DICT replaces it whole.
    if (font->top.font_matrix) matrix = *font->top.font_matrix;
    if (!is_upright_font_matrix(matrix)) return result;

    const auto char_strings_at = cff_offset_in(bytes, *font->top.char_strings);
    if (!char_strings_at) return result;
    const auto char_strings = read_cff_index(bytes, *char_strings_at);
    if (!char_strings) return result;
    const auto sids = read_cff_charset(bytes, font->top.charset, char_strings->count);
    if (!sids) return result;
    // The Global Subr INDEX follows the String INDEX; when it cannot be read, outlines stay
    // readable until one calls a global subroutine.
    const auto global_subrs = read_cff_index(bytes, font->strings.end);

    std::optional<CffIndex> local_subrs;
    if (font->top.private_dict) {
        const auto [size, offset] = *font->top.private_dict;
        const auto at = cff_offset_in(bytes, offset);
        // cff_offset_in keeps `at` below the program size, so the subtraction cannot wrap and the
        // slice stays inside the program.
        if (at && size >= 0 && static_cast<std::uint64_t>(size) <= program.size() - *at) {
            std::optional<std::int64_t> subrs_offset;
            walk_cff_dict(bytes.slice(*at, *at + static_cast<std::size_t>(size)), [&](const CffDictEntry& entry) {
                // Private DICT operator 19 is Subrs; a later entry overwrites an earlier one.
                if (entry.op == 19 && entry.operands.size() == 1) subrs_offset = entry.operands[0].integer;
            });
            // Subrs counts from the Private DICT's own start.
            if (subrs_offset && *subrs_offset >= 0) {
                if (auto subrs_at = cff_offset_in(bytes, static_cast<std::int64_t>(*at) + *subrs_offset)) {
                    local_subrs = read_cff_index(bytes, *subrs_at);
                }
            }
        }
    }

    // Glyph 0 is skipped, and so is any glyph the charset leaves unnamed or whose string id has no
    // string.
    for (std::uint32_t gid = 1; gid < char_strings->count; ++gid) {
        if ((*sids)[gid] == kCffNoName) continue;
        const auto name = cff_string_of(bytes, font->strings, (*sids)[gid]);
        if (!name) continue;
        add_program_glyph(result, std::string(*name),
                          read_cff_outline(bytes, global_subrs ? &*global_subrs : nullptr,
                                           local_subrs ? &*local_subrs : nullptr, char_strings->item(bytes, gid)),
                          matrix);
    }
    // The encoding's own names are stored by code, and a repeated code keeps the last name read.
    for (const auto& [code, name] : read_cff_encoding_entries(program)) result.builtin_names[code] = name;
    return result;
}

std::optional<std::string> dash_text_of_bar(const GlyphBar& bar) {
    const double thickness = bar.y1 - bar.y0;
    const double middle = (bar.y0 + bar.y1) / 2.0;
    const double length = bar.x1 - bar.x0;
    // The negated tests also turn away NaN. Example: y0 0.2, y1 0.3 gives thickness 0.1 and centre
    // 0.25, so it passes; a length of 0.5 then falls between 0.4 and 0.8, an en dash.
    if (!(thickness > 0.0 && thickness <= 0.15) || !(middle >= 0.1 && middle <= 0.5)) return std::nullopt;
    if (length <= 0.4) return "-";
    if (length < 0.8) return "\u2013";
    return "\u2014";
}

}  // namespace zvk::font
