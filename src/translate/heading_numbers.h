// A heading's leading section number ("3", "6.1.1", "A.2", "IV.") told from
// its title, so that only the title goes to the translator and the number
// comes back as the source writes it: sent along, a dotted number is cut into
// several number tokens and the dots between them, which an answer may drop
// or translate ("6.1.1" coming back as "6.1…1").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zvk {

struct HeadingNumber {
    std::string_view number;  // as the source writes it
    std::string_view title;   // the rest, trimmed
};

// The text, trimmed, opens with a section number, a space and a short title
// (at most 16 words, with a letter, not starting with a small ASCII letter, a
// digit or punctuation other than an opening quote or bracket). Numbers: a
// section number as split_section_number reads it ("2", "2.", "6.1.1"), a
// capital followed by dotted groups of digits ("A.1", "B.2.3"), or a Roman
// numeral of I, V and X closed by a dot ("IV."). Views into `text`; nothing
// for any other text.
std::optional<HeadingNumber> split_heading_number(std::string_view text);

// The translation of a unit whose title was sent alone: the number, a space
// and the title's answer (less the number where the answer opens with it).
// An answer that is the title unchanged, or empty, gives the source back, so
// that the unit still reads as untranslated. A bracketed item label that opens
// the title and that the answer lost goes back in front of it.
std::string join_heading_number(std::string_view source, const HeadingNumber& split, std::string_view title_answer);

}  // namespace zvk
