// A reader for just enough of a CFF program (Adobe Technical Note #5176) to
// name the glyph of each code: the Top DICT's Encoding and charset and the
// data they point at, found through the program's structure as
// font/cff_program.h reads it. A read that would leave the program ends the
// whole reading, since a program whose structure does not hold cannot be
// trusted for any code.
#include "font/cff_encoding.h"

#include <array>
#include <optional>

#include "font/cff_program.h"
#include "font/font.h"

namespace zvk::font {

namespace {

#include "font/cff_tables.inc"

// Code to string id, none where the encoding names nothing.
using CodeSids = std::array<std::optional<std::uint32_t>, 256>;

// Format 0 lists a code per glyph from glyph 1 on; format 1 lists ranges of
// consecutive codes for consecutive glyphs. With the high bit of the format
// set, supplements follow: extra codes for glyphs named by string id, which
// replace what the codes had.
bool read_custom_encoding(const CffBytes& bytes, std::size_t start, const std::vector<std::uint32_t>& sids,
                          CodeSids& codes) {
    auto encode_glyph = [&](std::uint32_t code, std::uint32_t gid) {
        if (code > 255 || gid >= sids.size() || sids[gid] == kCffNoName) return;
        codes[code] = sids[gid];
    };
    const std::uint32_t format = *bytes.card8(start);
    auto count = bytes.card8(start + 1);
    if (!count) return false;
    std::size_t pos = start + 2;
    switch (format & 0x7F) {
    case 0:
        for (std::uint32_t i = 0; i < *count; ++i, ++pos) {
            auto code = bytes.card8(pos);
            if (!code) return false;
            encode_glyph(*code, i + 1);
        }
        break;
    case 1: {
        std::uint32_t gid = 1;
        for (std::uint32_t i = 0; i < *count; ++i, pos += 2) {
            auto first = bytes.card8(pos);
            auto left = bytes.card8(pos + 1);
            if (!first || !left) return false;
            for (std::uint32_t k = 0; k <= *left; ++k) encode_glyph(*first + k, gid++);
        }
        break;
    }
    default:
        return false;
    }
    if ((format & 0x80) == 0) return true;
    auto supplements = bytes.card8(pos);
    if (!supplements) return false;
    ++pos;
    for (std::uint32_t i = 0; i < *supplements; ++i, pos += 3) {
        auto code = bytes.card8(pos);
        auto sid = bytes.card16(pos + 1);
        if (!code || !sid) return false;
        codes[*code] = *sid;
    }
    return true;
}

void fill_predefined_encoding(CodeSids& codes, const std::uint16_t (&table)[256]) {
    for (std::size_t code = 0; code < 256; ++code) {
        if (table[code] != 0) codes[code] = table[code];
    }
}

std::optional<CodeSids> read_code_sids(const CffBytes& bytes, const CffTopDict& top) {
    if (top.cid_keyed || !top.char_strings) return std::nullopt;
    auto char_strings_at = cff_offset_in(bytes, *top.char_strings);
    if (!char_strings_at) return std::nullopt;
    auto char_strings = read_cff_index(bytes, *char_strings_at);
    if (!char_strings) return std::nullopt;

    CodeSids codes;
    // The predefined encodings name their codes whatever glyphs the font
    // holds, as a Type1 program's StandardEncoding does: the name is what the
    // code stands for, and a producer that shows a code the font lacks still
    // means its character.
    if (top.encoding == 0) {
        fill_predefined_encoding(codes, kCffStandardEncoding);
        return codes;
    }
    if (top.encoding == 1) {
        fill_predefined_encoding(codes, kCffExpertEncoding);
        return codes;
    }
    auto encoding_at = cff_offset_in(bytes, top.encoding);
    if (!encoding_at) return std::nullopt;
    auto sids = read_cff_charset(bytes, top.charset, char_strings->count);
    if (!sids || !read_custom_encoding(bytes, *encoding_at, *sids, codes)) return std::nullopt;
    return codes;
}

}  // namespace

std::vector<std::pair<std::uint8_t, std::string>> read_cff_encoding_entries(std::string_view program) {
    std::vector<std::pair<std::uint8_t, std::string>> entries;
    if (program.size() > kMaxFontStreamBytes) return entries;
    const CffBytes bytes(program);
    // A font set of several fonts is read for its first, the one a PDF font
    // program stands for (a CFF2 program, major version 2, has no encoding).
    const auto font = read_cff_first_font(bytes);
    if (!font) return entries;
    auto codes = read_code_sids(bytes, font->top);
    if (!codes) return entries;
    for (std::size_t code = 0; code < 256; ++code) {
        if (!(*codes)[code]) continue;
        if (auto name = cff_string_of(bytes, font->strings, *(*codes)[code])) {
            entries.emplace_back(static_cast<std::uint8_t>(code), std::string(*name));
        }
    }
    return entries;
}

}  // namespace zvk::font
