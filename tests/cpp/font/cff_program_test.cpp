// The structure of bare CFF programs as the subsetter reads it back: the id
// a CIDFontType0 shows each glyph by (CIDs from a CID-keyed charset, glyph
// indices otherwise), and FontBBox rewritten in place without moving any
// offset.
#include "font/cff_program.h"

#include <gtest/gtest.h>

#include "font/cff_builder.h"

namespace zvk::font {
namespace {

using test::build_cff;
using test::cff_bytes;
using test::cff_card16;
using test::cff_int;
using test::CffFont;

// ROS (Adobe) (Identity) 0, with standard string ids standing in for the
// strings: only the operator's presence makes a font CID-keyed.
const std::string kRos = cff_bytes({139, 139, 139, 12, 30});

// Gives the reader a CID-keyed font: the charset string, format byte first, becomes the charset
// data, and ROS goes into the Top DICT tail. Each of the glyph_count glyphs is a bare endchar.
CffFont cid_keyed(std::uint32_t glyph_count, std::string charset) {
    CffFont font;
    font.glyph_count = glyph_count;
    font.charset_data = std::move(charset);
    font.top_dict_tail = kRos;
    return font;
}

TEST(ReadCffGlyphCids, CidsFromTheCharsetIndicesOtherwise) {
    using Ids = std::vector<std::uint32_t>;
    CffFont name_keyed;
    name_keyed.glyph_count = 4;
    // A format 0 charset of string ids 34, 35 and 36 with no ROS. The expected ids are 0 to 3, so
    // a name-keyed font's charset values never show.
    name_keyed.charset_data = std::string(1, '\0') + cff_card16(34) + cff_card16(35) + cff_card16(36);
    // An empty charset string plus charset_id 0 makes the Top DICT name a predefined charset
    // instead of placing data.
    CffFont predefined = cid_keyed(3, "");
    predefined.charset_id = 0;
    // Four glyphs need three charset entries after .notdef, but only two are given. data_last puts
    // the charset at the very end, so the third entry would read past the program.
    CffFont cut = cid_keyed(4, std::string(1, '\0') + cff_card16(9) + cff_card16(8));
    cut.data_last = true;
    // Without the CharStrings entry there is no glyph count to size the charset by.
    CffFont no_char_strings = cid_keyed(2, std::string(1, '\0') + cff_card16(9));
    no_char_strings.char_strings_entry = false;
    struct Case {
        const char* name;
        CffFont font;
        std::optional<Ids> expected;
    };
    // Format 1 case: first 100 with nLeft 2 gives 100, 101, 102, then first 7 with nLeft 0 gives
    // 7. Five glyphs are filled. Format 2 case: the two-byte nLeft of 300 would run to 1300, but
    // four glyphs stop it at 1002.
    const std::vector<Case> cases = {
        {"name-keyed: the glyph index", name_keyed, Ids{0, 1, 2, 3}},
        {"format 0, out of order and up to 65535",
         cid_keyed(4, std::string(1, '\0') + cff_card16(1200) + cff_card16(5) + cff_card16(65535)),
         Ids{0, 1200, 5, 65535}},
        {"format 1 ranges", cid_keyed(5, cff_bytes({1}) + cff_card16(100) + cff_bytes({2}) + cff_card16(7) + cff_bytes({0})),
         Ids{0, 100, 101, 102, 7}},
        {"format 2 range cut at the glyph count", cid_keyed(4, cff_bytes({2}) + cff_card16(1000) + cff_card16(300)),
         Ids{0, 1000, 1001, 1002}},
        {"CID-keyed over a predefined charset", predefined, std::nullopt},
        {"charset cut by the program's end", cut, std::nullopt},
        {"no CharStrings", no_char_strings, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_cff_glyph_cids(build_cff(c.font)), c.expected);
    }
    // An empty program and a header whose major version byte is 2 both give no ids.
    EXPECT_EQ(read_cff_glyph_cids(""), std::nullopt);
    EXPECT_EQ(read_cff_glyph_cids(cff_bytes({2, 0, 5, 4})), std::nullopt) << "a CFF2 header";
}

// DICT integers decoded as the format defines them, apart from the reader
// under test.
std::vector<std::int64_t> decode_dict_integers(std::string_view bytes) {
    // Read as a sequence of operands only: the caller passes the bytes between operators.
    std::vector<std::int64_t> values;
    for (std::size_t i = 0; i < bytes.size();) {
        const int b0 = static_cast<unsigned char>(bytes[i]);
        auto at = [&](std::size_t k) { return static_cast<std::int64_t>(static_cast<unsigned char>(bytes[i + k])); };
        // One-byte form covers -107 to 107, for example 139 gives 0 and 95 gives -44.
        if (b0 >= 32 && b0 <= 246) {
            values.push_back(b0 - 139), i += 1;
        } else if (b0 >= 247 && b0 <= 250) {
            // For example 250, 124 gives 3 * 256 + 124 + 108 = 1000.
            values.push_back((b0 - 247) * 256 + at(1) + 108), i += 2;
        } else if (b0 >= 251 && b0 <= 254) {
            // For example 251, 173 gives -173 - 108 = -281.
            values.push_back(-(b0 - 251) * 256 - at(1) - 108), i += 2;
        } else if (b0 == 28) {
            // The int16 cast makes 0xFFFF read as -1 rather than 65535.
            values.push_back(static_cast<std::int16_t>((at(1) << 8) | at(2))), i += 3;
        } else if (b0 == 29) {
            values.push_back(static_cast<std::int32_t>((at(1) << 24) | (at(2) << 16) | (at(3) << 8) | at(4))), i += 5;
        } else {
            // Any byte that starts no integer, such as an operator, fails the test here.
            ADD_FAILURE() << "not an integer: " << b0;
            break;
        }
    }
    return values;
}

TEST(ReplaceCffFontBbox, WritesTheValuesInTheOldOperandsBytes) {
    using Box = std::array<std::int32_t, 4>;
    // The whole-font box of Noto Sans CJK as its Top DICT writes it: 2, 2,
    // 3 and 3 bytes.
    const std::string noto_box = cff_bytes({254, 126, 254, 172, 28, 0x0B, 0x70, 28, 0x07, 0x10});
    struct Case {
        const char* name;
        std::string operands;  // FontBBox's operands in the source
        Box bbox;
        std::optional<std::string> written;  // the new operands; none: refused
    };
    // The first case traces as follows. The old operands take 2 + 2 + 3 + 3 = 10 bytes: 254,126 is
    // -1002, 254,172 is -1048, then 28-forms 2928 and 1808. The new ones take 1 (95) + 2 (251,173)
    // + 2 (250,124) + 5 (939) = 10, so the last value widens to fill what is left. Four zeros of
    // one byte each leave too little room. Three operands before the operator are not taken as a
    // box.
    const std::vector<Case> cases = {
        {"a subset's box in the whole font's bytes", noto_box, Box{-44, -281, 1000, 939},
         cff_bytes({95, 251, 173, 250, 124}) + cff_int(939)},
        {"five-byte operands take five-byte values", cff_int(-1) + cff_int(-2) + cff_int(3000) + cff_int(4000),
         Box{-44, -281, 1000, 939}, cff_int(-44) + cff_int(-281) + cff_int(1000) + cff_int(939)},
        {"the same box again", noto_box, Box{-1002, -1048, 2928, 1808}, noto_box},
        {"values longer than the old bytes", cff_bytes({139, 139, 139, 139}), Box{-44, -281, 1000, 939},
         std::nullopt},
        {"a box of three numbers is no entry to replace", cff_bytes({139, 139, 139}), Box{0, 0, 0, 0}, std::nullopt},
        {"no FontBBox", "", Box{0, 0, 1000, 1000}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Charset CIDs 7 and 9 over three glyphs give the ids 0, 7, 9 that the check at the loop's
        // end expects.
        CffFont font = cid_keyed(3, std::string(1, '\0') + cff_card16(7) + cff_card16(9));
        // 0x05 is the FontBBox operator, appended after ROS.
        if (!c.operands.empty()) font.top_dict_tail += c.operands + '\x05';
        const std::string program = build_cff(font);
        const auto replaced = replace_cff_font_bbox(program, c.bbox);
        ASSERT_EQ(replaced.has_value(), c.written.has_value());
        if (!replaced) continue;
        // Equal size is what keeps every later offset valid.
        ASSERT_EQ(replaced->size(), program.size());
        // The old operands are searched for in the source program, so their position is where the
        // new bytes must sit.
        const std::size_t at = program.find(c.operands + '\x05');
        ASSERT_NE(at, std::string::npos);
        const std::string written = replaced->substr(at, c.operands.size());
        EXPECT_EQ(written, *c.written);
        EXPECT_EQ(decode_dict_integers(written), (std::vector<std::int64_t>(c.bbox.begin(), c.bbox.end())));
        // Only the operand bytes may differ: everything before and after must match.
        EXPECT_EQ(replaced->substr(0, at), program.substr(0, at));
        EXPECT_EQ(replaced->substr(at + c.operands.size()), program.substr(at + c.operands.size()));
        // Every offset still lands where it did.
        EXPECT_EQ(read_cff_glyph_cids(*replaced), (std::vector<std::uint32_t>{0, 7, 9}));
    }
}

// Any box of 16-bit values fits the bytes of four three-byte operands, and
// any 32-bit box those of four five-byte ones.
TEST(ReplaceCffFontBbox, EveryBoxFitsWideOldOperands) {
    // These values sit at the edges of each DICT integer form: 107/108 between one and two bytes,
    // 1131/1132 between two and three, and the int16 limits.
    const std::vector<std::int32_t> sixteen_bit = {-32768, -1132, -1131, -108, -107, 0, 107, 108, 1131, 1132, 32767};
    std::vector<std::int32_t> thirty_two_bit = sixteen_bit;
    // Adds the int32 limits and values just outside 16 bits, which only five-byte slots can hold.
    thirty_two_bit.insert(thirty_two_bit.end(), {-2147483647 - 1, -40000, 40000, 2147483647});
    struct Case {
        const char* name;
        std::string operands;
        std::vector<std::int32_t> values;
    };
    const std::vector<Case> cases = {
        {"three-byte operands", cff_bytes({28, 0, 0, 28, 0, 0, 28, 0, 0, 28, 0, 0}), sixteen_bit},
        {"five-byte operands", cff_int(0) + cff_int(0) + cff_int(0) + cff_int(0), thirty_two_bit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CffFont font = cid_keyed(2, std::string(1, '\0') + cff_card16(7));
        font.top_dict_tail += c.operands + '\x05';
        const std::string program = build_cff(font);
        const std::size_t at = program.find(c.operands + '\x05');
        for (const std::int32_t a : c.values) {
            for (const std::int32_t b : c.values) {
                // Every pair is tried as the box {a, b, b, a}, so each slot sees every value.
                const auto replaced = replace_cff_font_bbox(program, {a, b, b, a});
                ASSERT_TRUE(replaced) << a << " " << b;
                EXPECT_EQ(decode_dict_integers(replaced->substr(at, c.operands.size())),
                          (std::vector<std::int64_t>{a, b, b, a}));
            }
        }
    }
}

}  // namespace
}  // namespace zvk::font
