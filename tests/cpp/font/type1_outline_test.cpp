#include "font/type1_outline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace zvk::font {
namespace {

// Type 1 operators as charstring bytes (two-byte ones escaped by 12).
enum : int {
    kHstem = 1, kVstem = 3, kVmoveto = 4, kRlineto = 5, kHlineto = 6, kVlineto = 7, kRrcurveto = 8, kClosepath = 9,
    kCallsubr = 10, kReturn = 11, kHsbw = 13, kEndchar = 14, kRmoveto = 21, kHmoveto = 22, kVhcurveto = 30,
    kHvcurveto = 31, kDotsection = 0x0C00, kSeac = 0x0C06, kSbw = 0x0C07, kDiv = 0x0C0C, kCallothersubr = 0x0C10,
    kPop = 0x0C11, kSetcurrentpoint = 0x0C21,
};

// The numbers in their Type 1 forms, then the operator.
std::string t1(std::initializer_list<int> numbers, int op) {
    std::string out;
    for (int v : numbers) {
        if (v >= -107 && v <= 107) {
            out += static_cast<char>(v + 139);
        } else if (v >= 108 && v <= 1131) {
            out += static_cast<char>(247 + (v - 108) / 256);
            out += static_cast<char>((v - 108) % 256);
        } else if (v <= -108 && v >= -1131) {
            out += static_cast<char>(251 + (-v - 108) / 256);
            out += static_cast<char>((-v - 108) % 256);
        } else {
            const auto u = static_cast<std::uint32_t>(v);
            out += static_cast<char>(255);
            for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((u >> shift) & 0xFF);
        }
    }
    if (op >= 0x0C00) {
        out += static_cast<char>(12);
        out += static_cast<char>(op & 0xFF);
    } else if (op >= 0) {
        out += static_cast<char>(op);
    }
    return out;
}

// The encryption both keys use, each piece led by `lead` bytes that the
// reader drops.
std::string encrypt(const std::string& plain, std::uint16_t key, std::size_t lead) {
    std::string cipher;
    std::uint16_t r = key;
    const std::string text = std::string(lead, 'x') + plain;
    for (const char p : text) {
        const auto c = static_cast<std::uint8_t>(static_cast<std::uint8_t>(p) ^ (r >> 8));
        cipher += static_cast<char>(c);
        r = static_cast<std::uint16_t>((c + r) * 52845u + 22719u);
    }
    return cipher;
}

std::string to_hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        out += digits[b >> 4];
        out += digits[b & 15];
        if (i % 32 == 31) out += '\n';
    }
    return out;
}

struct Glyph {
    std::string name;
    std::string charstring;  // clear
};

enum class Form { Binary, Hex, Pfb };

struct ProgramSpec {
    std::vector<Glyph> glyphs;
    std::vector<std::string> subrs;  // clear
    Form form = Form::Binary;
    int len_iv = 4;
    std::string rd = "RD", nd = "ND", np = "NP";
    std::string matrix = "[0.001 0 0 0.001 0 0]";
    std::string encoding = "dup 86 /radical put";
    // The count the Subrs array says it has (empty: its true count).
    std::string subrs_count;
    bool subrs_after_char_strings = false;
};

// The four subroutines every Type 1 font carries: flex's three and hint
// replacement's.
std::vector<std::string> standard_subrs() {
    return {
        t1({3, 0}, kCallothersubr) + t1({}, kPop) + t1({}, kPop) + t1({}, kSetcurrentpoint) + t1({}, kReturn),
        t1({0, 1}, kCallothersubr) + t1({}, kReturn),
        t1({0, 2}, kCallothersubr) + t1({}, kReturn),
        t1({}, kReturn),
    };
}

std::string type1_program(const ProgramSpec& spec) {
    const auto piece = [&](const std::string& clear) {
        return spec.len_iv < 0 ? clear : encrypt(clear, 4330, static_cast<std::size_t>(spec.len_iv));
    };
    std::string priv = "dup /Private 8 dict dup begin\n/RD{string currentfile exch readstring pop}executeonly def\n"
                       "/ND{noaccess def}executeonly def\n/NP{noaccess put}executeonly def\n"
                       "/BlueValues [-22 0 683 705] def\n/OtherSubrs [{}{}{}{}] def\n";
    if (spec.len_iv != 4) priv += "/lenIV " + std::to_string(spec.len_iv) + " def\n";
    std::string subrs;
    if (!spec.subrs.empty()) {
        const std::string count = spec.subrs_count.empty() ? std::to_string(spec.subrs.size()) : spec.subrs_count;
        subrs += "/Subrs " + count + " array\n";
        for (std::size_t i = 0; i < spec.subrs.size(); ++i) {
            const std::string p = piece(spec.subrs[i]);
            subrs += "dup " + std::to_string(i) + " " + std::to_string(p.size()) + " " + spec.rd + " " + p + " " +
                     spec.np + "\n";
        }
        subrs += spec.nd + "\n";
    }
    std::string char_strings = "2 index /CharStrings " + std::to_string(spec.glyphs.size()) + " dict dup begin\n";
    for (const Glyph& g : spec.glyphs) {
        const std::string p = piece(g.charstring);
        char_strings += "/" + g.name + " " + std::to_string(p.size()) + " " + spec.rd + " " + p + " " + spec.nd + "\n";
    }
    char_strings += "end\n";
    priv += spec.subrs_after_char_strings ? char_strings + subrs : subrs + char_strings;
    priv += "end\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\nmark currentfile closefile\n";

    const std::string clear = "%!PS-AdobeFont-1.0: CMEX10 003.002\n12 dict begin\n/FontName /CMEX10 def\n"
                              "/FontMatrix " + spec.matrix + " readonly def\n/Encoding 256 array\n"
                              "0 1 255 {1 index exch /.notdef put} for\n" + spec.encoding + "\nreadonly def\n"
                              "currentdict end\ncurrentfile eexec\n";
    const std::string cipher = encrypt(priv, 55665, 4);
    const std::string trailer = "\n" + std::string(512, '0') + "\ncleartomark\n";
    if (spec.form == Form::Hex) return clear + to_hex(cipher) + trailer;
    if (spec.form == Form::Binary) return clear + cipher + trailer;
    std::string pfb;
    for (const auto& [type, body] : {std::pair{1, clear}, std::pair{2, cipher}, std::pair{1, trailer}}) {
        pfb += static_cast<char>(0x80);
        pfb += static_cast<char>(type);
        for (int shift = 0; shift < 32; shift += 8) pfb += static_cast<char>((body.size() >> shift) & 0xFF);
        pfb += body;
    }
    return pfb + "\x80\x03";
}

// A radical as TeX's extension font draws it: from 40 units over its origin
// down to 960 under it, with a curve, a flex and hint replacement on the
// way.
std::string radical_charstring() {
    return t1({73, 853}, kHsbw) + t1({0, 40}, kRmoveto) + t1({780}, kHlineto) + t1({-40}, kVlineto) +
           t1({-733}, kHlineto) +
           // hint replacement: subroutine 3 by othersubr 3
           t1({3, 1, 3}, kCallothersubr) + t1({}, kPop) + t1({}, kCallsubr) +
           t1({-20, -300, -20, -300, -20, -360}, kRrcurveto) +
           // flex to (40, -960) over (50, -950): reference point (50, -960), then
           // the six points of its two curves
           t1({1}, kCallsubr) + t1({-10, 0}, kRmoveto) + t1({2}, kCallsubr) + t1({7, 5}, kRmoveto) +
           t1({2}, kCallsubr) + t1({-4, 5}, kRmoveto) + t1({2}, kCallsubr) + t1({-3, 0}, kRmoveto) +
           t1({2}, kCallsubr) + t1({-3, 0}, kRmoveto) + t1({2}, kCallsubr) + t1({-4, -5}, kRmoveto) +
           t1({2}, kCallsubr) + t1({-3, -5}, kRmoveto) + t1({2}, kCallsubr) + t1({50, 40, -960}, -1) +
           t1({0}, kCallsubr) +
           t1({-20}, kHlineto) + t1({}, kClosepath) + t1({}, kEndchar);
}

ProgramSpec radical_spec() {
    ProgramSpec spec;
    spec.subrs = standard_subrs();
    spec.glyphs = {{".notdef", t1({0, 500}, kHsbw) + t1({}, kEndchar)}, {"radical", radical_charstring()}};
    return spec;
}

void expect_box(const ProgramGlyphs& glyphs, const std::string& name, GlyphBar want, const std::string& label) {
    auto it = glyphs.boxes.find(name);
    ASSERT_NE(it, glyphs.boxes.end()) << label << ": no box for " << name;
    EXPECT_NEAR(it->second.x0, want.x0, 1e-9) << label;
    EXPECT_NEAR(it->second.y0, want.y0, 1e-9) << label;
    EXPECT_NEAR(it->second.x1, want.x1, 1e-9) << label;
    EXPECT_NEAR(it->second.y1, want.y1, 1e-9) << label;
}

// The radical's ink, whatever form the program is embedded in.
TEST(Type1Outline, HangingGlyphHasItsInkBoxInEveryForm) {
    const struct {
        const char* label;
        Form form;
        int len_iv;
        const char *rd, *nd, *np;
        const char* subrs_count = "";
        bool subrs_last = false;
    } cases[] = {
        {"binary", Form::Binary, 4, "RD", "ND", "NP"},
        {"hex", Form::Hex, 4, "RD", "ND", "NP"},
        {"pfb", Form::Pfb, 4, "RD", "ND", "NP"},
        {"plain charstrings", Form::Binary, -1, "RD", "ND", "NP"},
        {"lenIV 0", Form::Binary, 0, "RD", "ND", "NP"},
        {"bar names", Form::Binary, 4, "-|", "|-", "|"},
        {"subrs count past belief", Form::Binary, 4, "RD", "ND", "NP", "2000000000"},
        {"subrs after the charstrings", Form::Binary, 4, "RD", "ND", "NP", "", true},
    };
    for (const auto& c : cases) {
        ProgramSpec spec = radical_spec();
        spec.form = c.form;
        spec.len_iv = c.len_iv;
        spec.rd = c.rd;
        spec.nd = c.nd;
        spec.np = c.np;
        spec.subrs_count = c.subrs_count;
        spec.subrs_after_char_strings = c.subrs_last;
        const ProgramGlyphs glyphs = read_type1_glyphs(type1_program(spec));
        expect_box(glyphs, "radical", {0.020, -0.960, 0.853, 0.040}, c.label);
        EXPECT_EQ(glyphs.builtin_names[86], "radical") << c.label;
        EXPECT_TRUE(glyphs.by_name.contains(".notdef")) << c.label;
        EXPECT_FALSE(glyphs.boxes.contains(".notdef")) << c.label;  // draws nothing
    }
}

// The flex's curves pass through its points, and end where setcurrentpoint
// puts the pen.
TEST(Type1Outline, FlexIsDrawnAsItsTwoCurves) {
    const ProgramSpec spec = radical_spec();
    const auto program = read_type1_program(type1_program(spec));
    ASSERT_TRUE(program.has_value());
    const auto contours = read_type1_outline(*program, radical_charstring());
    ASSERT_TRUE(contours.has_value());
    ASSERT_EQ(contours->size(), 1u);
    const OutlineContour& c = contours->front();
    // The first flex curve ends at (50, -950), the second at (40, -960);
    // then the line to (20, -960).
    std::vector<std::pair<double, double>> ends = {{50, -950}, {40, -960}, {20, -960}};
    std::size_t at = 0;
    for (const auto& [x, y] : ends) {
        while (at < c.size() && (std::abs(c[at].x - x) > 1e-9 || std::abs(c[at].y - y) > 1e-9)) ++at;
        EXPECT_LT(at, c.size()) << "misses (" << x << ", " << y << ")";
    }
    EXPECT_EQ(at + 1, c.size());
}

// Each operator, from hsbw's point (100, 0) on: the box of what it draws.
TEST(Type1Outline, OperatorsDrawWhereTheyShould) {
    const std::string start = t1({100, 600}, kHsbw);
    const struct {
        const char* label;
        std::string charstring;
        GlyphBar box;  // glyph units
    } cases[] = {
        {"lines", start + t1({0, 10}, kRmoveto) + t1({50}, kHlineto) + t1({-30}, kVlineto) + t1({-50, 0}, kRlineto),
         {100, -20, 150, 10}},
        {"vh and hv curves", start + t1({0}, kHmoveto) + t1({10, 20, 30, 40}, kVhcurveto) +
             t1({5, 5, 5, 5}, kHvcurveto),
         {100, 0, 170, 50}},
        {"sbw", t1({100, 200, 600, 0}, kSbw) + t1({0, 0}, kRmoveto) + t1({10, 10}, kRlineto), {100, 200, 110, 210}},
        {"div", start + t1({0, 0}, kRmoveto) + t1({300, 2}, kDiv) + t1({0}, kRlineto), {100, 0, 250, 0}},
        {"hints and dotsection", start + t1({0, 50}, kHstem) + t1({0, 50}, kVstem) + t1({}, kDotsection) +
             t1({0, 0}, kRmoveto) + t1({0, 70}, kRlineto),
         {100, 0, 100, 70}},
        {"subroutine with return", start + t1({0, 0}, kRmoveto) + t1({4}, kCallsubr) + t1({0, -5}, kRlineto),
         {100, 0, 110, 10}},
        {"setcurrentpoint", start + t1({0, 0}, kRmoveto) + t1({20, 0}, kRlineto) +
             t1({500, 500}, kSetcurrentpoint) + t1({10, 0}, kRlineto),
         {100, 0, 510, 500}},
        {"closepath, then a line", start + t1({0, 0}, kRmoveto) + t1({20, 0}, kRlineto) + t1({}, kClosepath) +
             t1({0, -40}, kRlineto),
         {100, -40, 120, 0}},
        {"vmoveto", start + t1({-30}, kVmoveto) + t1({5, 0}, kRlineto), {100, -30, 105, -30}},
    };
    ProgramSpec spec = radical_spec();
    spec.subrs.push_back(t1({10, 10}, kRlineto) + t1({}, kReturn));  // subroutine 4
    const auto program = read_type1_program(type1_program(spec));
    ASSERT_TRUE(program.has_value());
    for (const auto& c : cases) {
        const auto contours = read_type1_outline(*program, c.charstring + t1({}, kEndchar));
        ASSERT_TRUE(contours.has_value()) << c.label;
        const auto box = outline_box(*contours);
        ASSERT_TRUE(box.has_value()) << c.label;
        EXPECT_NEAR(box->x0, c.box.x0, 1e-9) << c.label;
        EXPECT_NEAR(box->y0, c.box.y0, 1e-9) << c.label;
        EXPECT_NEAR(box->x1, c.box.x1, 1e-9) << c.label;
        EXPECT_NEAR(box->y1, c.box.y1, 1e-9) << c.label;
    }
}

// seac: the base glyph and the accent over it, the accent's origin moved by
// (adx, ady) and its side bearing lined up with the base's.
TEST(Type1Outline, AccentedGlyphComposesBaseAndAccent) {
    ProgramSpec spec = radical_spec();
    const std::string base = t1({20, 500}, kHsbw) + t1({0, 0}, kRmoveto) + t1({400, 0}, kRlineto) +
                             t1({0, 600}, kRlineto) + t1({}, kClosepath) + t1({}, kEndchar);
    const std::string accent = t1({30, 300}, kHsbw) + t1({0, 0}, kRmoveto) + t1({100, 50}, kRlineto) +
                               t1({}, kClosepath) + t1({}, kEndchar);
    spec.glyphs.push_back({"A", base});        // StandardEncoding 65
    spec.glyphs.push_back({"acute", accent});  // StandardEncoding 194
    spec.glyphs.push_back({"Aacute", t1({20, 500}, kHsbw) + t1({30, 150, 700, 65, 194}, kSeac)});
    // An accent that is itself accented is refused.
    spec.glyphs.push_back({"grave", t1({0, 300}, kHsbw) + t1({30, 150, 700, 65, 194}, kSeac)});
    spec.glyphs.push_back({"Agrave", t1({20, 500}, kHsbw) + t1({30, 150, 700, 65, 193}, kSeac)});
    const ProgramGlyphs glyphs = read_type1_glyphs(type1_program(spec));
    // Base from (20, 0) to (420, 600); accent origin at 150 - 30 + 20 = 140,
    // its ink from x 170, y 700 to x 270, y 750.
    expect_box(glyphs, "Aacute", {0.020, 0.0, 0.420, 0.750}, "seac");
    EXPECT_TRUE(glyphs.boxes.contains("grave"));
    EXPECT_FALSE(glyphs.boxes.contains("Agrave"));
}

// Hostile charstrings end, and give no outline rather than a wrong one.
TEST(Type1Outline, MalformedCharstringsGiveNoOutline) {
    const std::string move = t1({0, 500}, kHsbw) + t1({0, 0}, kRmoveto);
    const struct {
        const char* label;
        std::string charstring;
    } cases[] = {
        {"no endchar", move + t1({10, 0}, kRlineto)},
        {"subroutine calls itself", move + t1({4}, kCallsubr) + t1({}, kEndchar)},
        {"subroutine out of range", move + t1({99}, kCallsubr) + t1({}, kEndchar)},
        {"negative subroutine", move + t1({-1}, kCallsubr) + t1({}, kEndchar)},
        {"missing operands", move + t1({10}, kRlineto) + t1({}, kEndchar)},
        {"stack overflow", move + std::string(60, static_cast<char>(140)) + t1({}, kEndchar)},
        {"division by zero", move + t1({1, 0}, kDiv) + t1({0}, kRlineto) + t1({}, kEndchar)},
        {"pop with no result", move + t1({}, kPop) + t1({}, kEndchar)},
        {"othersubr count past the stack", move + t1({1, 5, 3}, kCallothersubr) + t1({}, kEndchar)},
        {"flex end without its points", move + t1({0, 1}, kCallothersubr) + t1({50, 0, 0, 3, 0}, kCallothersubr) +
             t1({}, kEndchar)},
        {"seac of missing glyphs", t1({0, 500}, kHsbw) + t1({0, 0, 0, 200, 201}, kSeac)},
        {"seac inside a subroutine", t1({0, 500}, kHsbw) + t1({5}, kCallsubr)},
        {"cut number", move + std::string(1, static_cast<char>(255)) + "\x01"},
        {"cut escape", move + std::string(1, static_cast<char>(12))},
        {"unknown operator", move + t1({}, 0x0C1F) + t1({}, kEndchar)},
        {"huge loop of calls", move + t1({6}, kCallsubr) + t1({}, kEndchar)},
    };
    ProgramSpec spec = radical_spec();
    spec.subrs.push_back(t1({4}, kCallsubr) + t1({}, kReturn));                                   // 4: itself
    spec.subrs.push_back(t1({0, 0, 0, 65, 194}, kSeac) + t1({}, kReturn));                      // 5: seac
    // 6 to 14 each call the next three times, nine deep: 3^9 calls of the
    // line in 15, within the nesting limit but past any glyph's work.
    for (int i = 6; i < 15; ++i) {
        spec.subrs.push_back(t1({i + 1}, kCallsubr) + t1({i + 1}, kCallsubr) + t1({i + 1}, kCallsubr) +
                             t1({}, kReturn));
    }
    spec.subrs.push_back(t1({1, 0}, kRlineto) + t1({}, kReturn));  // 15
    const auto program = read_type1_program(type1_program(spec));
    ASSERT_TRUE(program.has_value());
    for (const auto& c : cases) {
        EXPECT_FALSE(read_type1_outline(*program, c.charstring).has_value()) << c.label;
    }
}

// A program that cannot be read has no glyphs, and reading it ends.
TEST(Type1Outline, MalformedProgramsHaveNoGlyphs) {
    const std::string good = type1_program(radical_spec());
    const std::size_t eexec = good.find("eexec");
    ProgramSpec slanted = radical_spec();
    slanted.matrix = "[0.001 0 0.0002 0.001 0 0]";
    ProgramSpec bad_matrix = radical_spec();
    bad_matrix.matrix = "[0.001 0 0 zero 0 0]";
    const struct {
        const char* label;
        std::string program;
    } cases[] = {
        {"empty", ""},
        {"clear text only", good.substr(0, eexec + 6)},
        {"cut in the private part", good.substr(0, eexec + 200)},
        {"no eexec", "%!PS-AdobeFont-1.0\n/FontMatrix [0.001 0 0 0.001 0 0] def\n"},
        {"slanted matrix", type1_program(slanted)},
        {"unreadable matrix", type1_program(bad_matrix)},
        {"cut pfb", type1_program([] {
             ProgramSpec s = radical_spec();
             s.form = Form::Pfb;
             return s;
         }()).substr(0, 300)},
    };
    for (const auto& c : cases) {
        const ProgramGlyphs glyphs = read_type1_glyphs(c.program);
        EXPECT_TRUE(glyphs.boxes.empty()) << c.label;
    }
    // Every cut of a whole program reads without fault, and a radical read
    // from a cut program has its whole ink or none.
    for (std::size_t cut = 0; cut < good.size(); cut += 7) {
        const ProgramGlyphs glyphs = read_type1_glyphs(good.substr(0, cut));
        if (glyphs.boxes.contains("radical")) expect_box(glyphs, "radical", {0.020, -0.960, 0.853, 0.040}, "cut");
    }
}

}  // namespace
}  // namespace zvk::font
