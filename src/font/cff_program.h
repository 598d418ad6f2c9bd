// The structure of a bare CFF program (Adobe Technical Note #5176) as far as
// the font layer reads it: the header, the INDEXes, the DICTs, the first
// font's Top DICT and its charset. Every read is checked against the program's length;
// a read that would leave it gives none.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zvk::font {

// Big-endian unsigned numbers of 1 to 4 bytes at checked positions.
class CffBytes {
public:
    explicit CffBytes(std::string_view data) : data_(data) {}

    std::size_t size() const { return data_.size(); }

    std::optional<std::uint32_t> card(std::size_t pos, unsigned width) const {
        if (pos > data_.size() || width > data_.size() - pos) return std::nullopt;
        std::uint32_t value = 0;
        for (unsigned i = 0; i < width; ++i) value = (value << 8) | static_cast<unsigned char>(data_[pos + i]);
        return value;
    }
    std::optional<std::uint32_t> card8(std::size_t pos) const { return card(pos, 1); }
    std::optional<std::uint32_t> card16(std::size_t pos) const { return card(pos, 2); }

    std::string_view slice(std::size_t begin, std::size_t end) const { return data_.substr(begin, end - begin); }

private:
    std::string_view data_;
};

// An INDEX whose offsets have all been checked: non-decreasing, starting at
// 1 or later, the last within the program.
struct CffIndex {
    std::uint32_t count = 0;
    std::size_t end = 0;        // the first byte after the INDEX
    std::size_t data_base = 0;  // offsets count from the byte before this one
    std::vector<std::uint32_t> offsets;  // count + 1 of them; empty when count is 0

    // Where item i starts in the program.
    std::size_t item_begin(std::uint32_t i) const { return data_base + offsets[i] - 1; }
    std::string_view item(const CffBytes& bytes, std::uint32_t i) const {
        return bytes.slice(item_begin(i), data_base + offsets[i + 1] - 1);
    }
};

std::optional<CffIndex> read_cff_index(const CffBytes& bytes, std::size_t pos);

// Bytes [begin, end) of a DICT.
struct CffDictSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// A DICT operand: its value, and the value as an integer when it was
// written as one (offsets and ids must be).
struct CffOperand {
    std::optional<std::int64_t> integer;
    double value = 0.0;
};

struct CffDictEntry {
    int op = 0;  // one byte, or 0x0C00 | the second byte of an escaped one
    std::span<const CffOperand> operands;
    std::size_t operands_begin = 0;  // the bytes the operands take in the DICT
    std::size_t operands_end = 0;
};

// Calls `visit` for each operator of the DICT with the operands before it.
// False when the DICT is malformed (a reserved byte, too many operands, an
// operand or operator cut by the end); entries before the fault were visited.
bool walk_cff_dict(std::string_view dict, const std::function<void(const CffDictEntry&)>& visit);

struct CffTopDict {
    std::int64_t charset = 0;   // ISOAdobe unless the font says otherwise
    std::int64_t encoding = 0;  // Standard unless the font says otherwise
    std::optional<std::int64_t> char_strings;
    bool cid_keyed = false;
    // The operands of FontBBox, when the DICT has the entry with four integers.
    std::optional<CffDictSpan> font_bbox;
    // Private: the DICT's size and offset, when given as two integers.
    std::optional<std::pair<std::int64_t, std::int64_t>> private_dict;
    // FontMatrix, when the DICT has one of six numbers.
    std::optional<std::array<double, 6>> font_matrix;
};

std::optional<CffTopDict> parse_cff_top_dict(std::string_view dict);

// The first font of a program (the one a PDF font program stands for): the
// String INDEX, its Top DICT parsed and where that DICT lies in the program.
struct CffFirstFont {
    CffIndex strings;
    CffTopDict top;
    std::size_t top_dict_begin = 0;
};

// None unless the header is that of CFF version 1 and the Name, Top DICT and
// String INDEXes hold, with at least one font.
std::optional<CffFirstFont> read_cff_first_font(const CffBytes& bytes);

// The name of a string id: a standard string, or one of the font's own;
// none past the String INDEX.
std::optional<std::string_view> cff_string_of(const CffBytes& bytes, const CffIndex& strings, std::uint32_t sid);

// An offset of the Top DICT (they count from the program's first byte) when
// it falls inside the program.
std::optional<std::size_t> cff_offset_in(const CffBytes& bytes, std::int64_t value);

// A glyph the charset does not name (a predefined charset shorter than the
// font).
inline constexpr std::uint32_t kCffNoName = UINT32_MAX;

// The charset's id of every glyph (a string id, or a CID in a CID-keyed
// font); glyph 0 is always .notdef (id 0). `value` is the Top DICT's charset
// entry: a predefined charset or an offset.
std::optional<std::vector<std::uint32_t>> read_cff_charset(const CffBytes& bytes, std::int64_t value,
                                                           std::uint32_t glyph_count);

// The id by which a CIDFontType0 shows each glyph of the program, by glyph
// index: the glyph's CID in a CID-keyed program (its charset entry), the
// glyph index itself in a name-keyed one. None when the structure does not
// hold.
std::optional<std::vector<std::uint32_t>> read_cff_glyph_cids(std::string_view program);

// The program with the first font's FontBBox set to `bbox` (xMin, yMin,
// xMax, yMax), written in exactly the bytes the old operands took so that no
// offset moves. None when the Top DICT has no such entry or the values
// cannot be written in that many bytes.
std::optional<std::string> replace_cff_font_bbox(std::string_view program, const std::array<std::int32_t, 4>& bbox);

}  // namespace zvk::font
