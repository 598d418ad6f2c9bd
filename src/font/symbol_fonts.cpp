#include "font/symbol_fonts.h"

#include <array>

#include "font/decode.h"

namespace zvk::font {

namespace {

// Words of the names of symbol fonts, upper case, without spaces or hyphens.
// "SYMBOL" covers Adobe's Symbol, SymbolMT and the publishers' symbol cuts
// named after it. TeX's math fonts (CMSY, CMEX, MSAM, MSBM) are not among
// them: their codes are named by TeX's own encodings, whose names read
// right, and formulas are made of those texts.
constexpr std::array<std::string_view, 5> kSymbolFontWords = {"SYMBOL", "MTEXTRA", "WINGDINGS", "WEBDINGS",
                                                              "DINGBATS"};

// A subset's tag: six capital letters and a plus sign before the name.
std::string_view without_subset_tag(std::string_view name) {
    if (name.size() > 7 && name[6] == '+') {
        bool tag = true;
        for (std::size_t i = 0; i < 6; ++i) tag = tag && name[i] >= 'A' && name[i] <= 'Z';
        if (tag) return name.substr(7);
    }
    return name;
}

}  // namespace

bool is_symbol_font_name(std::string_view base_font) {
    std::string folded;
    for (char c : without_subset_tag(base_font)) {
        if (c == ' ' || c == '-' || c == '_') continue;
        folded.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c);
    }
    for (std::string_view word : kSymbolFontWords) {
        if (folded.find(word) != std::string::npos) return true;
    }
    return false;
}

std::shared_ptr<const std::bitset<256>> untrusted_text_codes(
    std::string_view base_font, const ParsedCMap* to_unicode,
    const std::map<std::uint32_t, std::optional<std::string>>& drawn_changes) {
    std::bitset<256> codes;
    auto mapped = [&](std::uint32_t code) {
        return to_unicode ? to_unicode_text(*to_unicode, code) : std::optional<std::string>();
    };
    if (is_symbol_font_name(base_font)) {
        for (std::uint32_t code = 0; code < 256; ++code) codes[code] = !mapped(code).has_value();
    }
    for (const auto& [code, before] : drawn_changes) {
        // A map entry that repeats the name's text was made from the name;
        // one that says something else is the producer's own word.
        const std::optional<std::string> entry = mapped(code);
        if (code < 256 && (!entry || entry == before)) codes[code] = true;
    }
    if (codes.none()) return nullptr;
    return std::make_shared<const std::bitset<256>>(codes);
}

}  // namespace zvk::font
