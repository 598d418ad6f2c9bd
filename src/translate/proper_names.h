// Tells short capitalised name phrases ("John Smith", "O'Brien Smith") from
// ordinary English, so that an answer which repeats a name in Latin letters is
// not taken for copied English; and the table of common English words that
// the answer judging shares.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "translate/outcome.h"

namespace zvk {

// The word limits of the callers: text layout and the still-English test ask
// for short phrases, the rewrite driver for phrases of a name line.
inline constexpr std::size_t kShortNamePhraseWords = 5;
inline constexpr std::size_t kNamePhraseWords = 24;

// The words of the trimmed text (views into `text`, each with its own
// punctuation) when it is a proper-name phrase of 2 to `word_limit` words;
// nothing otherwise. Organisation names, titles of common words, acronyms,
// long technical compounds and sentences are no names.
std::optional<std::vector<std::string_view>> match_proper_name_phrase(std::string_view text,
                                                                       std::size_t word_limit);

// match_proper_name_phrase with the limit of 24 words gives a result.
bool is_proper_name_phrase(std::string_view text);

// What a document says of its capitalised lines. `small`: the words it
// writes in lower case somewhere (a word starting with an ASCII small
// letter), without the ASCII punctuation around them. A capitalised phrase
// whose every word the document also writes in lower case is ordinary
// English in title case ("Worker Failure" over a paragraph on failed
// workers), not a name. `paragraph_heads`: the trimmed sources of short
// lines that a paragraph follows on their page, the next record a text of
// kParagraphWords words or more, most of them in lower case: a line set
// over a paragraph heads it.
struct LowerCaseWords {
    std::unordered_set<std::string> small;
    std::unordered_set<std::string> paragraph_heads;
};

inline constexpr std::size_t kParagraphWords = 8;

// The lower-case words of every record's source, and the lines of the
// records (in their reading order) that head a paragraph.
LowerCaseWords lower_case_words_of(std::span<const TranslationRecord> records);

// match_proper_name_phrase, except for a phrase whose every word (lowered;
// a possessive "'s" taken off) the document writes small, and a heading: a
// phrase without a comma that heads a paragraph, with a word the document
// writes small ("Hand Wrestling" over the rules of a game, where a name over
// a paragraph has no such word). An initial is never such a word.
std::optional<std::vector<std::string_view>> match_document_name_phrase(std::string_view text, std::size_t word_limit,
                                                                         const LowerCaseWords& document_words);

// The whole text names authors: one name or a list of them joined by commas,
// "and" or "&", each of two to four name words (match_document_name_phrase;
// among names a surname may run longer) with the note marks set after it
// (digits, superscript digits, '*', daggers) left out of the test; a line
// with a formula placeholder is none. Such a line is kept as it stands: names are not translated, and
// kept, each mark stays raised after its own name.
bool is_author_names_line(std::string_view text, const LowerCaseWords& document_words);

// The whole word, lower-cased by the ASCII rule and otherwise untouched, is one
// of the 67 common English words: "the," with its comma is no match.
bool is_common_english_word(std::string_view word);

}  // namespace zvk
