// The Greek letters as formulas and their scripts use them, classed once for
// segmentation and the formula passes alike.
#pragma once

namespace zvk {

// One of the Greek letters U+0391..U+03A9 (not the unassigned U+03A2),
// U+03B1..U+03C9, or the variant forms ϑ ϕ ϖ ϰ ϱ ϵ.
constexpr bool is_greek_letter(char32_t c) {
    return (c >= 0x0391 && c <= 0x03A9 && c != 0x03A2) || (c >= 0x03B1 && c <= 0x03C9) || c == 0x03D1 ||
           c == 0x03D5 || c == 0x03D6 || c == 0x03F0 || c == 0x03F1 || c == 0x03F5;
}

}  // namespace zvk
