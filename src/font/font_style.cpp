#include "font/font_style.h"

#include <array>
#include <string>

#include "base/ascii.h"

namespace zvk {

namespace {

// Names of TeX's Computer Modern faces (CMR, CMTI, CMBX) say their style only
// through these abbreviations, hence their place in the lists.
constexpr std::array<std::string_view, 15> kSerifMarks = {
    "SERIF", "ROMAN", "TIMES", "NIMBUSROM", "CMR",     "CMTI",      "CMBX",       "SONG",
    "MING",  "STIX",  "TINOS", "GEORGIA",   "PLEXSERIF", "NOTOSERIF", "BASKERVILLE",
};
constexpr std::array<std::string_view, 6> kBoldMarks = {"BOLD", "BLACK", "HEAVY", "SEMIBOLD", "DEMIBOLD", "CMBX"};
constexpr std::array<std::string_view, 3> kItalicMarks = {"ITAL", "OBLIQUE", "CMTI"};

template <std::size_t N>
bool contains_any(std::string_view text, const std::array<std::string_view, N>& marks) {
    for (std::string_view mark : marks) {
        if (text.find(mark) != std::string_view::npos) return true;
    }
    return false;
}

// URW's faces (NimbusRomNo9L-Medi, -MediItal) call their bold weight "Medi";
// a true medium weight spells "Medium".
bool names_urw_bold(std::string_view upper) {
    for (std::size_t at = upper.find("MEDI"); at != std::string_view::npos; at = upper.find("MEDI", at + 1)) {
        if (upper.substr(at, 6) != "MEDIUM") return true;
    }
    return false;
}

}  // namespace

FontNameStyle classify_font_name(std::string_view name) {
    // One upper-cased copy on the stack, plain substring searches: this runs
    // for many glyphs and lines, so no patterns and no heap.
    const AsciiUpper upper(name);
    FontNameStyle style = 0;
    if (contains_any(upper.view(), kSerifMarks)) style |= kFontStyleSerif;
    if (contains_any(upper.view(), kBoldMarks)) style |= kFontStyleBold;
    if (contains_any(upper.view(), kItalicMarks)) style |= kFontStyleItalic;
    return style;
}

bool is_bold_face_name(std::string_view name) {
    const AsciiUpper upper(name);
    return contains_any(upper.view(), kBoldMarks) || names_urw_bold(upper.view());
}

}  // namespace zvk
