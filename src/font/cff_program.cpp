#include "font/cff_program.h"

#include <charconv>
#include <functional>
#include <limits>

namespace zvk::font {

namespace {

#include "font/cff_tables.inc"

// The ISOAdobe charset gives glyph n the string id n, up to this one.
constexpr std::uint32_t kIsoAdobeLastSid = 228;
// A DICT holds at most 48 operands before its operator; more is no CFF.
constexpr std::size_t kMaxDictOperands = 48;

// Top DICT operators read here; the rest are skipped with their operands.
constexpr int kOpFontBBox = 5;
constexpr int kOpCharset = 15;
constexpr int kOpEncoding = 16;
constexpr int kOpCharStrings = 17;
constexpr int kOpPrivate = 18;
constexpr int kOpRos = 0x0C00 | 30;  // escape 12, then 30: a CID-keyed font
constexpr int kOpFontMatrix = 0x0C00 | 7;

// The operand starting at `pos` (its first byte b0 already known to start
// one); gives the position after it, or none when it runs past the end.
std::optional<std::size_t> read_operand(const CffBytes& bytes, std::size_t pos, CffOperand& operand) {
    const std::uint32_t b0 = *bytes.card8(pos);
    auto integer = [&](std::int64_t value) {
        operand = {value, static_cast<double>(value)};
    };
    if (b0 >= 32 && b0 <= 246) {
        integer(static_cast<std::int64_t>(b0) - 139);
        return pos + 1;
    }
    if (b0 >= 247 && b0 <= 254) {
        auto b1 = bytes.card8(pos + 1);
        if (!b1) return std::nullopt;
        const std::int64_t magnitude = (static_cast<std::int64_t>(b0 - (b0 <= 250 ? 247 : 251)) << 8) + *b1 + 108;
        integer(b0 <= 250 ? magnitude : -magnitude);
        return pos + 2;
    }
    if (b0 == 28) {
        auto value = bytes.card16(pos + 1);
        if (!value) return std::nullopt;
        integer(static_cast<std::int16_t>(*value));
        return pos + 3;
    }
    if (b0 == 29) {
        auto value = bytes.card(pos + 1, 4);
        if (!value) return std::nullopt;
        integer(static_cast<std::int32_t>(*value));
        return pos + 5;
    }
    // b0 == 30: a real, nibbles up to the one that ends it (0xF): digits,
    // a point, E and E- (an exponent and its sign), and a minus sign. The
    // text is read locale-free; a malformed one reads as NaN.
    std::string text;
    for (std::size_t i = pos + 1;; ++i) {
        auto byte = bytes.card8(i);
        if (!byte) return std::nullopt;
        for (const std::uint32_t nibble : {*byte >> 4, *byte & 0xFu}) {
            if (nibble == 0xF) {
                double value = std::numeric_limits<double>::quiet_NaN();
                const char* first = text.data();
                if (!text.empty() && text.front() == '+') ++first;
                std::from_chars(first, text.data() + text.size(), value);
                operand = {std::nullopt, value};
                return i + 1;
            }
            if (nibble <= 9) {
                text += static_cast<char>('0' + nibble);
            } else if (nibble == 0xA) {
                text += '.';
            } else if (nibble == 0xB) {
                text += 'E';
            } else if (nibble == 0xC) {
                text += "E-";
            } else if (nibble == 0xE) {
                text += '-';
            }
        }
    }
}

// The last operand before an operator whose value is an offset or a
// predefined id: an integer, none for a real or a missing operand.
std::optional<std::int64_t> integer_operand(std::span<const CffOperand> operands) {
    if (operands.empty()) return std::nullopt;
    return operands.back().integer;
}

template <std::size_t N>
void fill_predefined_charset(std::vector<std::uint32_t>& sids, const std::uint16_t (&table)[N]) {
    for (std::size_t gid = 1; gid < sids.size() && gid <= N; ++gid) sids[gid] = table[gid - 1];
}

// `value` written as a DICT integer of exactly `length` bytes, or none when
// no integer form of that length holds it.
std::optional<std::string> dict_integer_of_length(std::int32_t value, std::size_t length) {
    const std::int64_t v = value;
    std::string out;
    switch (length) {
    case 1:
        if (v < -107 || v > 107) return std::nullopt;
        out += static_cast<char>(v + 139);
        return out;
    case 2: {
        const std::int64_t magnitude = v < 0 ? -v : v;
        if (magnitude < 108 || magnitude > 1131) return std::nullopt;
        const std::int64_t biased = magnitude - 108;
        out += static_cast<char>((v < 0 ? 251 : 247) + (biased >> 8));
        out += static_cast<char>(biased & 0xFF);
        return out;
    }
    case 3:
        if (v < -32768 || v > 32767) return std::nullopt;
        out += static_cast<char>(28);
        out += static_cast<char>((v >> 8) & 0xFF);
        out += static_cast<char>(v & 0xFF);
        return out;
    case 5: {
        const auto u = static_cast<std::uint32_t>(value);
        out += static_cast<char>(29);
        for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((u >> shift) & 0xFF);
        return out;
    }
    default:
        return std::nullopt;
    }
}

// The four values written as DICT integers taking `length` bytes in all,
// each in the shortest form that still lets the rest fit.
std::optional<std::string> dict_integers_of_length(const std::array<std::int32_t, 4>& values, std::size_t length) {
    constexpr std::size_t kForms[] = {1, 2, 3, 5};
    std::function<std::optional<std::string>(std::size_t, std::size_t)> place =
        [&](std::size_t k, std::size_t left) -> std::optional<std::string> {
        if (k == values.size()) return left == 0 ? std::optional<std::string>("") : std::nullopt;
        for (const std::size_t form : kForms) {
            if (form > left) break;
            auto head = dict_integer_of_length(values[k], form);
            if (!head) continue;
            if (auto rest = place(k + 1, left - form)) return *head + *rest;
        }
        return std::nullopt;
    };
    return place(0, length);
}

}  // namespace

std::optional<CffIndex> read_cff_index(const CffBytes& bytes, std::size_t pos) {
    auto count = bytes.card16(pos);
    if (!count) return std::nullopt;
    CffIndex index;
    index.count = *count;
    if (index.count == 0) {
        index.end = pos + 2;
        return index;
    }
    auto off_size = bytes.card8(pos + 2);
    if (!off_size || *off_size < 1 || *off_size > 4) return std::nullopt;
    const std::size_t offsets_start = pos + 3;
    // At most 65,536 offsets of 4 bytes: no overflow on any size_t.
    index.data_base = offsets_start + (std::size_t{index.count} + 1) * *off_size;
    index.offsets.reserve(std::size_t{index.count} + 1);
    std::uint32_t previous = 1;
    for (std::uint32_t i = 0; i <= index.count; ++i) {
        auto offset = bytes.card(offsets_start + std::size_t{i} * *off_size, *off_size);
        if (!offset || *offset < previous) return std::nullopt;
        previous = *offset;
        index.offsets.push_back(*offset);
    }
    if (index.data_base > bytes.size() || index.offsets.back() - 1 > bytes.size() - index.data_base) {
        return std::nullopt;
    }
    index.end = index.data_base + index.offsets.back() - 1;
    return index;
}

bool walk_cff_dict(std::string_view dict, const std::function<void(const CffDictEntry&)>& visit) {
    const CffBytes bytes(dict);
    std::vector<CffOperand> operands;
    std::size_t operands_begin = 0;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::uint32_t b0 = *bytes.card8(pos);
        if (b0 == 22 || b0 == 23 || b0 == 24 || b0 == 25 || b0 == 26 || b0 == 27 || b0 == 31 || b0 == 255) {
            return false;  // reserved
        }
        if (b0 >= 28) {
            if (operands.size() == kMaxDictOperands) return false;
            if (operands.empty()) operands_begin = pos;
            CffOperand operand;
            auto next = read_operand(bytes, pos, operand);
            if (!next) return false;
            operands.push_back(operand);
            pos = *next;
            continue;
        }
        const std::size_t operands_end = pos;
        int op = static_cast<int>(b0);
        ++pos;
        if (b0 == 12) {
            auto second = bytes.card8(pos);
            if (!second) return false;
            op = 0x0C00 | static_cast<int>(*second);
            ++pos;
        }
        visit(CffDictEntry{op, operands, operands.empty() ? operands_end : operands_begin, operands_end});
        operands.clear();
    }
    return true;
}

std::optional<CffTopDict> parse_cff_top_dict(std::string_view dict) {
    CffTopDict top;
    bool sound = true;
    const bool walked = walk_cff_dict(dict, [&](const CffDictEntry& entry) {
        const int op = entry.op;
        if (op == kOpCharset || op == kOpEncoding || op == kOpCharStrings) {
            auto value = integer_operand(entry.operands);
            if (!value || *value < 0) {
                sound = false;
                return;
            }
            if (op == kOpCharset) {
                top.charset = *value;
            } else if (op == kOpEncoding) {
                top.encoding = *value;
            } else {
                top.char_strings = *value;
            }
        } else if (op == kOpRos) {
            top.cid_keyed = true;
        } else if (op == kOpFontBBox) {
            // A later entry replaces an earlier one, here as for every key.
            top.font_bbox.reset();
            if (entry.operands.size() == 4) top.font_bbox = CffDictSpan{entry.operands_begin, entry.operands_end};
        } else if (op == kOpPrivate) {
            top.private_dict.reset();
            if (entry.operands.size() == 2 && entry.operands[0].integer && entry.operands[1].integer) {
                top.private_dict = std::pair{*entry.operands[0].integer, *entry.operands[1].integer};
            }
        } else if (op == kOpFontMatrix) {
            top.font_matrix.reset();
            if (entry.operands.size() == 6) {
                std::array<double, 6> matrix{};
                for (std::size_t i = 0; i < 6; ++i) matrix[i] = entry.operands[i].value;
                top.font_matrix = matrix;
            }
        }
    });
    if (!walked || !sound) return std::nullopt;
    return top;
}

std::optional<CffFirstFont> read_cff_first_font(const CffBytes& bytes) {
    // Header: major version 1 (a CFF2 program is another format), minor
    // version, the header's size, the size of absolute offsets.
    auto major = bytes.card8(0);
    auto header_size = bytes.card8(2);
    if (!major || *major != 1 || !header_size || *header_size < 4) return std::nullopt;
    auto names = read_cff_index(bytes, *header_size);
    if (!names || names->count == 0) return std::nullopt;
    auto top_dicts = read_cff_index(bytes, names->end);
    if (!top_dicts || top_dicts->count == 0) return std::nullopt;
    auto strings = read_cff_index(bytes, top_dicts->end);
    if (!strings) return std::nullopt;
    auto top = parse_cff_top_dict(top_dicts->item(bytes, 0));
    if (!top) return std::nullopt;
    return CffFirstFont{std::move(*strings), *top, top_dicts->item_begin(0)};
}

std::optional<std::string_view> cff_string_of(const CffBytes& bytes, const CffIndex& strings, std::uint32_t sid) {
    constexpr std::uint32_t kStandardStringCount = 391;
    if (sid < kStandardStringCount) return kCffStandardStrings[sid];
    if (sid - kStandardStringCount >= strings.count) return std::nullopt;
    return strings.item(bytes, sid - kStandardStringCount);
}

std::optional<std::size_t> cff_offset_in(const CffBytes& bytes, std::int64_t value) {
    if (value < 0 || static_cast<std::uint64_t>(value) >= bytes.size()) return std::nullopt;
    return static_cast<std::size_t>(value);
}

std::optional<std::vector<std::uint32_t>> read_cff_charset(const CffBytes& bytes, std::int64_t value,
                                                           std::uint32_t glyph_count) {
    std::vector<std::uint32_t> sids(glyph_count, kCffNoName);
    if (glyph_count == 0) return sids;
    sids[0] = 0;
    if (value == 0) {
        for (std::uint32_t gid = 1; gid < glyph_count && gid <= kIsoAdobeLastSid; ++gid) sids[gid] = gid;
        return sids;
    }
    if (value == 1) {
        fill_predefined_charset(sids, kCffExpertCharset);
        return sids;
    }
    if (value == 2) {
        fill_predefined_charset(sids, kCffExpertSubsetCharset);
        return sids;
    }
    auto start = cff_offset_in(bytes, value);
    if (!start) return std::nullopt;
    const std::uint32_t format = *bytes.card8(*start);
    std::size_t pos = *start + 1;
    if (format == 0) {
        for (std::uint32_t gid = 1; gid < glyph_count; ++gid, pos += 2) {
            auto sid = bytes.card16(pos);
            if (!sid) return std::nullopt;
            sids[gid] = *sid;
        }
        return sids;
    }
    if (format != 1 && format != 2) return std::nullopt;
    // Ranges run until every glyph is named; each names at least one glyph,
    // so there are at most glyph_count - 1 of them. A last range that names
    // more glyphs than the font has is cut at the glyph count.
    const unsigned left_width = format == 1 ? 1 : 2;
    for (std::uint32_t gid = 1; gid < glyph_count; pos += 2 + left_width) {
        auto first = bytes.card16(pos);
        auto left = bytes.card(pos + 2, left_width);
        if (!first || !left) return std::nullopt;
        for (std::uint32_t k = 0; k <= *left && gid < glyph_count; ++k) sids[gid++] = *first + k;
    }
    return sids;
}

std::optional<std::vector<std::uint32_t>> read_cff_glyph_cids(std::string_view program) {
    const CffBytes bytes(program);
    const auto font = read_cff_first_font(bytes);
    if (!font || !font->top.char_strings) return std::nullopt;
    const auto char_strings_at = cff_offset_in(bytes, *font->top.char_strings);
    if (!char_strings_at) return std::nullopt;
    const auto char_strings = read_cff_index(bytes, *char_strings_at);
    if (!char_strings) return std::nullopt;
    if (!font->top.cid_keyed) {
        std::vector<std::uint32_t> ids(char_strings->count);
        for (std::uint32_t gid = 0; gid < ids.size(); ++gid) ids[gid] = gid;
        return ids;
    }
    // A CID-keyed font has its own charset: the predefined ones name glyphs
    // by string ids, which are no CIDs.
    if (font->top.charset <= 2) return std::nullopt;
    return read_cff_charset(bytes, font->top.charset, char_strings->count);
}

std::optional<std::string> replace_cff_font_bbox(std::string_view program, const std::array<std::int32_t, 4>& bbox) {
    const CffBytes bytes(program);
    const auto font = read_cff_first_font(bytes);
    if (!font || !font->top.font_bbox) return std::nullopt;
    const CffDictSpan span = *font->top.font_bbox;
    auto operands = dict_integers_of_length(bbox, span.end - span.begin);
    if (!operands) return std::nullopt;
    std::string out(program);
    out.replace(font->top_dict_begin + span.begin, operands->size(), *operands);
    return out;
}

}  // namespace zvk::font
