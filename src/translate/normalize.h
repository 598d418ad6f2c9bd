// Post-edits that bring a translated text back in line with its source: the
// word "part" left in Chinese text and the order of part headings, lost
// bullets and list numbers, and short lines that are names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "translate/proper_names.h"

namespace zvk {

// "part" left in Chinese text becomes 部分, a lone "Part 3" becomes 部分 3,
// and a part heading reads 第 3 部分.
std::string normalize_translated_text(std::string_view text);

// The bullet the source starts with, put back in front of a translation that
// lost it.
std::string restore_leading_bullet(std::string_view source, std::string_view translation);

// The list number ("1.", "2)", "3") the source starts with, put back in front
// of a translation that lost it. A translation that ends with it (after
// anything but a digit, a letter, a full stop or a comma, which would make
// it part of another number or word) kept it where it put it.
std::string restore_leading_number(std::string_view source, std::string_view translation);

// The bracketed label that opens a list item, after its bullet if it has
// one ("(3) Machines ...", "(b) ...", "• [D1] Augment ..."), put back in
// front of a translation that does not start with it. A translator may drop
// it or fold its number into the sentence; the item's label is data all the
// same. A translation that starts with the label in any bracket ("（3）",
// "【D1】") or bare ("3）", "D1：") kept it. Labels: one or two digits, one
// lower-case letter or a lower-case roman numeral in parentheses; one to
// three capitals and one or two digits in square brackets (digits alone in
// square brackets are a citation, which travels as a placeholder).
std::string restore_leading_item_label(std::string_view source, std::string_view translation);

// The attribution that closes a quotation ("... worth reading?” – P2"): a
// dash, then a word of one to three capitals and one or two digits, ending
// the source. A translation that holds that word nowhere lost it: the dash
// and the word go back at its end, unless the translation ends with the
// word's number (the translator wrote the code in its own letters, "参与者3";
// a second copy would state the number twice): that rendering stays, or,
// after a dash ("– 译文3"), gives way to the dash and word of the source. A
// source that is the attribution alone is its own translation.
std::string restore_closing_attribution(std::string_view source, std::string_view translation);

// Short lines that are names: one fixed department name, proper-name
// phrases and authors' name lines kept as they stand, name lists introduced
// by "and", and the
// full-width colon after a Chinese label. A phrase whose every word the
// document also writes in lower case (`document_words`) is no name.
std::string fix_proper_name_line(std::string_view source, std::string_view translation,
                                 const LowerCaseWords& document_words);

struct LeadingDigits {
    std::string digits;     // one or two ASCII digits
    std::string_view rest;  // the text after them
};

// At most two digits at the start of the text, full-width ones (U+FF10 to
// U+FF19) read as their ASCII digit; none when the text starts otherwise.
std::optional<LeadingDigits> take_leading_digits(std::string_view text);

// The bytes of the web addresses of the text: from "https://" or "http://"
// (with `www`, also "www.") up to the next white space. The post-edits leave
// them alone.
std::vector<bool> mark_web_addresses(std::string_view text, bool www);

}  // namespace zvk
