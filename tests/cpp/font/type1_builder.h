// Builds small Type 1 font programs for tests: charstrings from numbers and
// operators, the two encryptions, and a whole program (clear text, then the
// eexec section as binary, hex or PFB segments) around a Private dictionary
// of Subrs and CharStrings.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace zvk::font::test {

// Type 1 operators as charstring bytes (two-byte ones escaped by 12).
enum : int {
    kHstem = 1, kVstem = 3, kVmoveto = 4, kRlineto = 5, kHlineto = 6, kVlineto = 7, kRrcurveto = 8, kClosepath = 9,
    kCallsubr = 10, kReturn = 11, kHsbw = 13, kEndchar = 14, kRmoveto = 21, kHmoveto = 22, kVhcurveto = 30,
    kHvcurveto = 31, kDotsection = 0x0C00, kSeac = 0x0C06, kSbw = 0x0C07, kDiv = 0x0C0C, kCallothersubr = 0x0C10,
    kPop = 0x0C11, kSetcurrentpoint = 0x0C21,
};

// The numbers in their Type 1 forms, then the operator.
inline std::string t1(std::initializer_list<int> numbers, int op) {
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
inline std::string encrypt(const std::string& plain, std::uint16_t key, std::size_t lead) {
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

inline std::string to_hex(const std::string& bytes) {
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

struct Type1Glyph {
    std::string name;
    std::string charstring;  // clear
};

enum class Form { Binary, Hex, Pfb };

struct ProgramSpec {
    std::vector<Type1Glyph> glyphs;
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
inline std::vector<std::string> standard_subrs() {
    return {
        t1({3, 0}, kCallothersubr) + t1({}, kPop) + t1({}, kPop) + t1({}, kSetcurrentpoint) + t1({}, kReturn),
        t1({0, 1}, kCallothersubr) + t1({}, kReturn),
        t1({0, 2}, kCallothersubr) + t1({}, kReturn),
        t1({}, kReturn),
    };
}

inline std::string type1_program(const ProgramSpec& spec) {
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
    for (const Type1Glyph& g : spec.glyphs) {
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
inline std::string radical_charstring() {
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

inline ProgramSpec radical_spec() {
    ProgramSpec spec;
    spec.subrs = standard_subrs();
    spec.glyphs = {{".notdef", t1({0, 500}, kHsbw) + t1({}, kEndchar)}, {"radical", radical_charstring()}};
    return spec;
}

}  // namespace zvk::font::test
