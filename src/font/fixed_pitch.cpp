/*
 * Decides from a font's explicit widths whether it is set in one advance. explicit_letter_widths
 * walks the stored widths of one-byte codes, or of CIDs for an Identity Type0 font. It decodes
 * each code through decode_char_code, keeps every positive advance, and keeps once per letter the
 * advance of each code whose text is one ASCII letter. reads_fixed_pitch then requires the
 * letters' advances to agree. Without the descriptor flag it also requires enough letters of mixed
 * kinds and nearly every width matching theirs.
 */
#include "font/fixed_pitch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "font/decode.h"

namespace zvk::font {

namespace {

// The widths proportional faces give far from a lower-case 'n': a set of
// equal widths that holds one of these and a letter of another kind can
// only come from a fixed-pitch face.
enum class LetterKind : std::uint8_t { Narrow, Regular, Wide };

LetterKind letter_kind(char c) {
    static constexpr std::string_view kNarrow = "iljftrIJ";
    static constexpr std::string_view kWide = "mwMW";
    if (kNarrow.find(c) != std::string_view::npos) return LetterKind::Narrow;
    if (kWide.find(c) != std::string_view::npos) return LetterKind::Wide;
    return LetterKind::Regular;
}

struct LetterWidths {
    // Every positive explicit width of the font, letters or not.
    std::vector<float> all;
    std::array<bool, 128> seen{};
    std::size_t letters = 0;
    float min = 0.0f;
    float max = 0.0f;

    // Only the first width seen for a letter moves min and max; later codes with the same letter
    // add to `all` only.
    void add(char c, float width) {
        const auto index = static_cast<unsigned char>(c);
        if (seen[index]) return;
        seen[index] = true;
        min = letters == 0 ? width : std::min(min, width);
        max = letters == 0 ? width : std::max(max, width);
        ++letters;
    }

    // The share of all explicit widths equal to the letters' one.
    float share_of_letter_width() const {
        if (all.empty()) return 0.0f;
        std::size_t equal = 0;
        // With 100 widths of which 98 lie within tolerance of `max`, the share is 0.98, which
        // passes kFixedPitchWidthShare.
        for (float w : all) equal += std::fabs(w - max) <= kFixedPitchWidthTolerance * std::fabs(max) ? 1 : 0;
        return static_cast<float>(equal) / static_cast<float>(all.size());
    }

    // With no letters, min and max are both 0 and this holds, so a flagged font with no letter
    // widths reads as fixed pitch. Example: 598 and 600 differ by 2, within 0.005 × 600 = 3.
    bool all_equal() const { return max - min <= kFixedPitchWidthTolerance * std::max(std::abs(max), std::abs(min)); }

    bool kinds_differ() const {
        std::array<bool, 3> kinds{};
        for (std::size_t c = 0; c < seen.size(); ++c) {
            if (seen[c]) kinds[static_cast<std::size_t>(letter_kind(static_cast<char>(c)))] = true;
        }
        // A narrow or wide letter plus one of another kind is needed: 'i' beside 'n' passes, but
        // 'a' to 'e' alone do not.
        return (kinds[0] || kinds[2]) && (kinds[0] + kinds[1] + kinds[2]) >= 2;
    }
};

bool is_ascii_letter_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Adds the width of the code if its text is one ASCII letter.
void add_code(const PdfFont& font, std::uint32_t code, std::string bytes, LetterWidths& out) {
    const DecodedChar decoded = decode_char_code(font, code, std::move(bytes));
    // Non-letter widths enter `all` before the letter test, so they weigh in the share.
    if (decoded.advance > 0.0f) out.all.push_back(decoded.advance);
    if (!decoded.unicode || decoded.unicode->size() != 1 || !is_ascii_letter_char(decoded.unicode->front())) return;
    if (!(decoded.advance > 0.0f)) return;
    out.add(decoded.unicode->front(), decoded.advance);
}

std::string two_bytes(std::uint32_t cid) {
    return std::string{static_cast<char>((cid >> 8) & 0xFF), static_cast<char>(cid & 0xFF)};
}

LetterWidths explicit_letter_widths(const PdfFont& font) {
    LetterWidths out;
    if (font.cid_keyed) {
        // Without Identity the code is not the CID, so nothing is collected and the result is just
        // the flag.
        if (!font.identity) return out;
        std::size_t budget = kFixedPitchMaxCids;
        for (const auto& [cid, width] : font.widths->map) {
            // One budget covers both `map` and `ranges`; CIDs above 0xFFFF cannot be two-byte
            // Identity codes.
            if (cid > 0xFFFF || budget == 0) continue;
            --budget;
            add_code(font, cid, two_bytes(cid), out);
        }
        for (const WidthRange& range : font.widths->ranges) {
            for (std::uint32_t cid = range.lo; cid <= range.hi && cid <= 0xFFFF && budget > 0; ++cid, --budget) {
                add_code(font, cid, two_bytes(cid), out);
            }
        }
        return out;
    }
    for (const auto& [code, width] : font.widths->map) {
        if (code > 0xFF) continue;
        add_code(font, code, std::string(1, static_cast<char>(code)), out);
    }
    return out;
}

}  // namespace

bool reads_fixed_pitch(const PdfFont& font, bool flagged) {
    const LetterWidths widths = explicit_letter_widths(font);
    if (!widths.all_equal()) return false;
    if (flagged) return true;
    return widths.letters >= kFixedPitchMinLetters && widths.kinds_differ() &&
           widths.share_of_letter_width() >= kFixedPitchWidthShare;
}

}  // namespace zvk::font
