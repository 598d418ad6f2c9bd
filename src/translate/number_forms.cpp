#include "translate/number_forms.h"

#include <algorithm>
#include <array>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"

namespace zvk {

namespace {

// An identifier of digit groups longer than this is no identifier: the cap
// keeps a text of endless "1-1-1-…" from costing a pass per start.
constexpr std::size_t kIdentifierMaxBytes = 64;

constexpr bool is_word_byte(char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '_'; }

bool word_byte_at(std::string_view text, std::size_t at) { return at < text.size() && is_word_byte(text[at]); }

bool digit_at(std::string_view text, std::size_t at) { return at < text.size() && is_ascii_digit(text[at]); }

std::size_t digits_end(std::string_view text, std::size_t at) {
    while (digit_at(text, at)) ++at;
    return at;
}

// The unit symbols a number is written against without a space: sizes of
// data and counts (K for thousands), frequencies, lengths, masses, times,
// electrical and other measures, and "x" for a factor. A lone "s" is left
// out: "1990s" is a decade, not seconds.
constexpr std::array<std::string_view, 72> kUnits = {
    "B",   "KB",  "kB",  "MB",  "GB",  "TB",   "PB",   "KiB",  "MiB",  "GiB",  "TiB", "Kb",
    "kb",  "Mb",  "Gb",  "Tb",  "bit", "bits", "bps",  "kbps", "Kbps", "Mbps", "Gbps", "K",
    "k",   "M",   "G",   "T",   "Hz",  "kHz",  "KHz",  "MHz",  "GHz",  "THz",  "nm",  "um",
    "mm",  "cm",  "m",   "km",  "pc",  "kpc",  "Mpc",  "mg",   "g",    "kg",   "ug",  "ns",
    "us",  "ms",  "min", "h",   "hr",  "hrs",  "eV",   "keV",  "MeV",  "GeV",  "TeV", "V",
    "mV",  "kV",  "A",   "mA",  "nA",  "W",    "kW",   "MW",   "dB",   "Pa",   "kPa", "x",
};

// The unit symbols written a space after a number: the glued ones above
// that no prose word or variable shares, and those of times, amounts and
// measures rarely glued. "µ" comes as the micro sign or as Greek mu, "Ω" as
// the ohm sign or as Greek omega.
constexpr std::string_view kSpacedUnits[] = {
    "KB",  "kB",   "MB",   "GB",   "TB",   "KiB",  "MiB",  "GiB",  "Kb",   "kb",   "Mb",   "Gb",   "bps", "kbps",
    "Kbps", "Mbps", "Gbps", "K",   "Hz",   "kHz",  "KHz",  "MHz",  "GHz",  "THz",  "nm",   "um",   "mm",  "cm",
    "m",   "km",   "pc",   "kpc",  "Mpc",  "mg",   "g",    "kg",   "ns",   "us",   "ms",   "s",    "h",   "hr",
    "y",   "yr",   "yrs",  "eV",   "keV",  "MeV",  "GeV",  "TeV",  "V",    "mV",   "kV",   "mA",   "nA",  "pA",
    "W",   "kW",   "MW",   "dB",   "Pa",   "kPa",  "pF",   "nF",   "mM",   "nM",   "mL",   "\u00b5m", "\u03bcm",
    "\u00b5s", "\u03bcs", "\u00b5V", "\u03bcV", "\u00b5A", "\u03bcA", "\u00b5M", "\u03bcM", "\u00b5L", "\u03bcL",
    "\u2126", "k\u2126", "M\u2126", "\u03a9", "k\u03a9", "M\u03a9", "\u00b0C",
};

// The raised power of a unit (s⁻¹, m²): a plus or minus and one
// superscript digit. More digits are a note number raised after the unit
// ("mV⁴⁶"), no power of it. The end of the power, or `at`.
std::size_t power_script_end(std::string_view text, std::size_t at) {
    std::size_t i = at;
    Utf8Step step{};
    if (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x80) {
        step = utf8_decode_at(text, i);
        if (step.valid && (step.scalar == 0x207A || step.scalar == 0x207B)) i += step.length;
    }
    if (i >= text.size() || static_cast<unsigned char>(text[i]) < 0x80) return at;
    step = utf8_decode_at(text, i);
    if (!step.valid || digit_of_superscript(step.scalar) == 0) return at;
    i += step.length;
    if (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x80 &&
        digit_of_superscript(utf8_decode_at(text, i).scalar) != 0) {
        return at;
    }
    return i;
}

// "x" and a digit at `at`: the product sign of a size ("300Kx300K").
bool product_at(std::string_view text, std::size_t at) {
    return at + 1 < text.size() && text[at] == 'x' && is_ascii_digit(text[at + 1]);
}

// The end of the longest unit symbol at `at` that no further letter runs
// on from (but for the product sign), or `at` for none.
std::size_t unit_end(std::string_view text, std::size_t at) {
    std::size_t best = at;
    for (std::string_view unit : kUnits) {
        const std::size_t end = at + unit.size();
        if (text.substr(at).starts_with(unit) && end > best &&
            !(end < text.size() && is_ascii_letter(text[end]) && !product_at(text, end))) {
            best = end;
        }
    }
    return best;
}

// Digits and one decimal part at `at`, or `at` when no digit is there.
std::size_t decimal_end(std::string_view text, std::size_t at) {
    std::size_t i = digits_end(text, at);
    if (i > at && i + 1 < text.size() && text[i] == '.' && is_ascii_digit(text[i + 1])) i = digits_end(text, i + 1);
    return i;
}

}  // namespace

std::optional<std::size_t> leading_point_number_end(std::string_view text, std::size_t at) {
    if (at >= text.size() || text[at] != '.' || !digit_at(text, at + 1)) return std::nullopt;
    if (at > 0 && (is_word_byte(text[at - 1]) || text[at - 1] == '.')) return std::nullopt;
    const std::size_t end = digits_end(text, at + 1);
    // ".1.2" is no value; a word glued after the digits makes them a name.
    if (word_byte_at(text, end) || (end + 1 < text.size() && text[end] == '.' && digit_at(text, end + 1))) {
        return std::nullopt;
    }
    return end;
}

std::optional<std::size_t> unit_number_end(std::string_view text, std::size_t at) {
    if (!digit_at(text, at) || (at > 0 && is_word_byte(text[at - 1]))) return std::nullopt;
    std::size_t i = at;
    bool glued = false;
    for (;;) {
        const std::size_t number = decimal_end(text, i);
        if (number == i) return std::nullopt;
        i = number;
        // A size written as a product: the "x" between two numbers, each
        // with or without its unit.
        if (product_at(text, i)) {
            ++i;
            glued = true;
            continue;
        }
        const std::size_t unit = unit_end(text, i);
        if (unit > i) glued = true;
        i = unit;
        if (unit > number && product_at(text, i)) {
            ++i;
            continue;
        }
        break;
    }
    if (!glued || word_byte_at(text, i)) return std::nullopt;
    return i;
}

std::optional<std::size_t> unit_range_end(std::string_view text, std::size_t at) {
    if (!digit_at(text, at) || (at > 0 && (is_word_byte(text[at - 1]) || text[at - 1] == '-'))) return std::nullopt;
    const std::size_t first = unit_number_end(text, at).value_or(decimal_end(text, at));
    if (first >= text.size() || text[first] != '-' || !digit_at(text, first + 1)) return std::nullopt;
    if (const auto glued = unit_number_end(text, first + 1)) return glued;
    const std::size_t second = decimal_end(text, first + 1);
    // "10-20-30" is an identifier's groups or a list, not a range.
    if (second >= text.size() || text[second] != ' ') return std::nullopt;
    return spaced_unit_end(text, second + 1);
}

std::optional<std::size_t> spaced_unit_end(std::string_view text, std::size_t at) {
    std::optional<std::size_t> found;
    std::size_t i = at;
    while (i < text.size() && !(i > 0 && is_word_byte(text[i - 1]))) {
        std::size_t best = i;
        for (std::string_view unit : kSpacedUnits) {
            if (text.substr(i).starts_with(unit) && i + unit.size() > best) best = i + unit.size();
        }
        if (best == i) break;
        best = power_script_end(text, best);
        if (word_byte_at(text, best)) break;
        found = best;
        // "km s⁻¹": the next symbol of a compound unit, one space on.
        if (best + 1 >= text.size() || text[best] != ' ') break;
        i = best + 1;
    }
    return found;
}

std::optional<std::size_t> digit_group_identifier_end(std::string_view text, std::size_t at) {
    if (!digit_at(text, at) || (at > 0 && is_word_byte(text[at - 1]))) return std::nullopt;
    std::size_t i = digits_end(text, at);
    std::size_t hyphens = 0;
    while (i + 1 < text.size() && i - at <= kIdentifierMaxBytes && (text[i] == '-' || text[i] == '/') &&
           is_ascii_digit(text[i + 1])) {
        // The hyphened groups come first; slashes only go on from them.
        if (text[i] == '/' && hyphens < 2) break;
        hyphens += text[i] == '-';
        i = digits_end(text, i + 1);
    }
    if (hyphens < 2 || i - at > kIdentifierMaxBytes || word_byte_at(text, i)) return std::nullopt;
    return i;
}

std::optional<std::size_t> lettered_number_end(std::string_view text, std::size_t at) {
    if (at > 0 && is_word_byte(text[at - 1])) return std::nullopt;
    std::size_t i = at;
    while (i < text.size() && i - at < 4 && text[i] >= 'a' && text[i] <= 'z') ++i;
    if (i == at || i - at > 3) return std::nullopt;
    const std::size_t digits = digits_end(text, i);
    if (digits - i < 2) return std::nullopt;
    i = digits;
    while (i + 1 < text.size() && i - at <= kIdentifierMaxBytes && text[i] == '-' && is_ascii_digit(text[i + 1])) {
        i = digits_end(text, i + 1);
    }
    if (i - at > kIdentifierMaxBytes || word_byte_at(text, i)) return std::nullopt;
    return i;
}

std::optional<std::size_t> opening_list_label_end(std::string_view text, std::size_t at) {
    if (at >= text.size() || text[at] != '(') return std::nullopt;
    // Only white space before it; read backwards, so a text full of "("
    // costs one look at each.
    for (std::size_t i = at; i > 0; --i) {
        if (text[i - 1] != ' ' && text[i - 1] != '\t' && text[i - 1] != '\n') return std::nullopt;
    }
    const std::size_t i = digits_end(text, at + 1);
    if (i == at + 1 || i - at - 1 > 2) return std::nullopt;
    if (i + 1 >= text.size() || text[i] != ')' || text[i + 1] != ' ') return std::nullopt;
    return i + 1;
}

}  // namespace zvk
