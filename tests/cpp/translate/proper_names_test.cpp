/*
 * Tests the name heuristics used when translating documents. match_proper_name_phrase decides,
 * under a word limit, whether a short text is a phrase of personal names and returns its words as
 * views of the input; is_common_english_word looks up one bare word; is_author_names_line judges a
 * whole line. That last judgement needs a LowerCaseWords value built first by lower_case_words_of
 * from the document's records, since a line is judged partly by the words the document writes in
 * lower case and by which lines head a paragraph. Each test is a table of texts with the verdict
 * expected.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "translate/proper_names.h"

namespace zvk {
namespace {

// Every text is judged under both limits. The rows show a word must be shorter than the letter
// limit: "Abcdefghi" (nine) passes both, "Abcdefghij" (ten) fails only the short limit, and
// "Abcdefghijklm" (thirteen) fails both.
TEST(ProperNames, PhraseAtBothLimits) {
    struct Case {
        const char* name;
        const char* text;
        bool short_phrase;  // with the limit of 5 words
        bool long_phrase;   // with the limit of 24 words
    };
    // A hyphenated word counts its letters across the hyphen. "Abcde-Ghijkl" has eleven, so it
    // fails the short limit and passes the long one, and "Jean-Baptistes" has thirteen and fails
    // both. Six or more letters on each side of the first hyphen fails at any limit. A final stop
    // rejects after a word of three or more letters but not after "J." or "Jo.".
    const Case cases[] = {
        {"two names", "John Smith", true, true},
        {"trimmed first", "  John Smith\u3000", true, true},
        {"one word", "Alice", false, false},
        {"five words", "Ann Bea Cid Dee Eve", true, true},
        {"six words", "Ann Bea Cid Dee Eve Fay", false, true},
        {"24 words", "Ann Bea Cid Dee Eve Fay Ann Bea Cid Dee Eve Fay Ann Bea Cid Dee Eve Fay "
                     "Ann Bea Cid Dee Eve Fay", false, true},
        {"25 words", "Ann Bea Cid Dee Eve Fay Ann Bea Cid Dee Eve Fay Ann Bea Cid Dee Eve Fay "
                     "Ann Bea Cid Dee Eve Fay Gus", false, false},
        // Sentence guard.
        {"final stop after a word", "John Smith.", false, false},
        {"final stops after a word", "John Smith...", false, false},
        {"final stop after an initial", "Smith J.", true, true},
        {"two-letter word before the stop", "Smith Jo.", true, true},
        {"inner stops pass", "J. R. Tolkien", true, true},
        {"comma after a word", "Smith, John", true, true},
        // Organisation words, whatever their case.
        {"inc", "Acme Inc", false, false},
        {"press", "Oxford University Press", false, false},
        {"university", "Stanford University", false, false},
        {"labs", "Bell Labs", false, false},
        {"co with a stop", "Acme Co.", false, false},
        // Common words; the test sees the word with its punctuation.
        {"the", "The Beatles", false, false},
        {"common word with a comma", "Abstract, Smith", true, true},
        {"common title", "Executive Summary", false, false},
        // Acronyms and initials.
        {"acronym", "IBM Research", false, false},
        {"two capitals", "Smith AB", false, false},
        {"an acronym's plural", "Selecting PDFs", false, false},
        {"a longer acronym's plural", "Training LLMs", false, false},
        {"a capital and an s is a name", "Smith Js", true, true},
        {"initial", "J Smith", true, true},
        {"the article a", "A Smith", false, false},
        {"small first letter", "Van der Berg", false, false},
        {"apostrophe", "O'Brien Smith", true, true},
        {"inner capital", "McDonald Smith", true, true},
        {"digit", "Smith R2", false, false},
        {"accented letter", "Jos\u00e9 Smith", false, false},
        {"other punctuation", "Smith (John)", false, false},
        {"stop standing alone", "Smith .", false, false},
        // Hyphenated compounds: six letters on both sides of the first hyphen.
        {"long compound", "Object-Oriented Programming", false, false},
        {"six and six", "Abcdef-Ghijkl Smith", false, false},
        {"five and six", "Abcde-Ghijkl Smith", false, true},
        {"six and five", "Abcdef-Ghijk Smith", false, true},
        {"hyphen at the end", "Abcdefgh- Smith", true, true},
        // Letter limits: 10 for short phrases, 13 for long ones.
        {"twelve letters", "Johannesburg Smith", false, true},
        {"nine letters", "Abcdefghi Smith", true, true},
        {"ten letters", "Abcdefghij Smith", false, true},
        {"thirteen letters", "Abcdefghijklm Smith", false, false},
        {"twelve and ten", "Jean-Baptiste Grenouille", false, true},
        {"thirteen with a hyphen", "Jean-Baptistes Smith", false, false},
        {"empty", "", false, false},
    };
    // is_proper_name_phrase must give the same answer as the long-limit match, so the two entry
    // points are checked together on every row.
    for (const Case& c : cases) {
        EXPECT_EQ(match_proper_name_phrase(c.text, kShortNamePhraseWords).has_value(), c.short_phrase)
            << c.name;
        EXPECT_EQ(match_proper_name_phrase(c.text, kNamePhraseWords).has_value(), c.long_phrase) << c.name;
        EXPECT_EQ(is_proper_name_phrase(c.text), c.long_phrase) << c.name;
    }
}

// The words keep their trailing punctuation ("Smith,"), and leading and inner white space is
// skipped.
TEST(ProperNames, WordsAreViewsOfTheText) {
    const std::string text = " Smith,  J. R.\n";
    const auto words = match_proper_name_phrase(text, kShortNamePhraseWords);
    ASSERT_TRUE(words.has_value());
    const std::vector<std::string_view> expected = {"Smith,", "J.", "R."};
    EXPECT_EQ(*words, expected);
    // Slices of the caller's text, not copies: layout keeps offsets from them.
    EXPECT_EQ((*words)[0].data(), text.data() + 1);
    EXPECT_EQ((*words)[2].data(), text.data() + 12);
}

// The word must match an entry exactly apart from case. Nothing is trimmed, so "the," and " the"
// fail, and inflected forms such as "quantitatively", "introductions", "classifications" and
// "Theorems" are not in the list.
TEST(ProperNames, CommonEnglishWords) {
    struct Case {
        const char* word;
        bool common;
    };
    const Case cases[] = {
        {"a", true},           {"A", true},           {"the", true},         {"THE", true},
        {"Introduction", true}, {"quantitative", true}, {"engineering", true}, {"versus", true},
        {"the,", false},       {" the", false},       {"them", false},       {"", false},
        {"quantitatively", false}, {"introductions", false}, {"b", false},    {"Theorems", false},
        {"Keywords", true},    {"CLASSIFICATION", true}, {"classifications", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_common_english_word(c.word), c.common) << c.word;
}

TEST(ProperNames, AuthorNamesLines) {
    // Record 1 starts as a copy of record 0, and then both sources are replaced.
    // lower_case_words_of therefore sees only the title with its bracketed marks and the calcium
    // sentence.
    std::vector<TranslationRecord> records(1);
    records[0].source = "we read a book and the engine reads, the tables and the results";
    records.push_back(records[0]);
    records[0].source = "Glial \u27E60\u27E7 Waves";
    records[1].source = "the cells show waves of calcium that pass from one cell to the next";
    // Built once and shared by every row, so each verdict below depends on the words of these two
    // records.
    const LowerCaseWords words = lower_case_words_of(records);
    struct Case {
        const char* text;
        bool names;
    };
    // Accepted lines join names with commas, "and" or "&". They may carry superscript digits or
    // symbol marks, initials, surnames in capitals, accents that are precomposed or drawn apart,
    // or an email or web address after the names. Rejected lines include bracketed placeholder
    // marks, addresses, affiliations, headings, digit-only text and a sentence around a name.
    // All-capital lines made of words the calcium sentence writes small, such as "CALCIUM WAVES",
    // "PASS KEY" or "ANDREW PASS", fail, while "Andrew Pass" passes.
    const Case cases[] = {
        {"Doug Downey, Stefan Schoenmackers, and Oren Etzioni", true},
        {"Costas A Anastassiou\u00B9,\u00B2,\u2075, Rodrigo Perin\u00B3,\u2075, Henry Markram\u00B3 & Christof Koch\u00B9,\u2074",
         true},
        {"Josephine Nana Afrakoma Agyeman-Duah\u00B9*, Antje Theurer\u00B2,\u00B3 and Florian Neuhann\u2075", true},
        // Marks that travel as formula placeholders: the line is set anew.
        {"Krzysztof Bolejko\u27E60\u27E7 and Lars Andersson\u27E61\u27E7", false},
        {"Xiaolu Huang,\u00B9,\u00B2 Xinhua Qu,\u00B9,\u00B2 Weili Yan,\u00B2,\u00B3", true},
        {"Martin J. Wainwright", true},
        {"Kyle Lo\u2020\u2217", true},
        {"Jeffrey Dean and Sanjay Ghemawat", true},
        // Addresses, affiliations, headings and sentences are no names.
        {"Seattle, WA 98195, USA", false},
        {"Turing Center, Department of Computer Science and Engineering", false},
        {"University of Washington, Box 352350", false},
        {"Results and Discussion", false},
        {"Author Keywords", false},
        {"ACM Classification Keywords", false},
        {"General Terms", false},
        {"The Engine and the Tables", false},
        {"Alice Smith and the results", false},
        {"Ann Bea Cid Dee Eve", false},
        {"1,2", false},
        {"Received 25 July 2008", false},
        {"Costas Anastassiou1,2,5 and Rodrigo Perin3", true},
        // The end of a list broken over lines is kept with the names before it.
        {"and John Smith", true},
        {"and Tonatiuh Matos Chassin\u2217 \u2021", true},
        {"and the results", false},
        // Names and surnames in capitals, as title blocks set them.
        {"Chris QUIRK, Chris BROCKETT and William DOLAN", true},
        {"ANDREW CHARLES*", true},
        {"JOHN SMITH AND ANN JONES", true},
        {"CALCIUM WAVES", false},
        {"PASS KEY", false},
        {"KEY WORDS", false},
        {"KEY WORDS*", true},
        {"Andrew Pass", true},
        {"ANDREW PASS", false},
        {"RESULTS AND DISCUSSION", false},
        {"INTERCELLULAR CALCIUM WAVES IN GLIA", false},
        {"Training LLMs and Ann Jones", false},
        // Accented letters, precomposed or as TeX draws them apart.
        {"Ivan Rodr\u00EDguez Montoya\u2217 \u2020", true},
        {"Jos\u00E9 M\u00FCller and \u00C9mile Zola", true},
        {"Jose\u0301 Mu\u0308ller, Jose\u00B4 Smith", true},
        {"Jos\u00E9 (M\u00FCller)", false},
        // Addresses set beside the names, one local part broken where its
        // underscore is a rule.
        {"Alekh Agarwal alekh@eecs.berkeley.edu", true},
        {"Sahand Negahban sahand n@eecs.berkeley.edu", true},
        {"Jeffrey Dean http://research.google.com/people/jeff", true},
        {"alekh@eecs.berkeley.edu", false},
        {"Write to John Smith at js@cs.uni.edu", false},
        {"Ann Jones, Head of Results js@cs.uni.edu", false},
        {"A Word Frequency", false},
        {"J. Smith and A. Jones", true},
        {"Glial \u27E60\u27E7 Waves", false},
        {"", false},
    };
    // Every line is judged against the same words value built above.
    for (const Case& c : cases) EXPECT_EQ(is_author_names_line(c.text, words), c.names) << c.text;
}

// A short line set right over a paragraph heads it, and reads as a heading
// when it holds a word the document writes small; the "and" joining two
// names is not such a word.
TEST(ProperNames, NamesLineOverAParagraph) {
    // The paragraph ends in "and back", so "and" is itself a word the document writes small, as
    // are "calcium", "waves" and "cells".
    const char* const paragraph = "the cells show waves of calcium that pass from one cell to the next and back";
    struct Case {
        const char* line;
        bool names;
    };
    const Case cases[] = {
        {"Oliver Kopp and Anita Armbruster", true},
        {"Oliver Kopp AND Anita Armbruster", true},
        {"Calcium Waves and Glia", false},
        {"Cells and Waves", false},
    };
    for (const Case& c : cases) {
        // Records are rebuilt for each row, so the line under test is the only head above the
        // paragraph.
        std::vector<TranslationRecord> records(2);
        records[0].source = c.line;
        records[1].source = paragraph;
        const LowerCaseWords words = lower_case_words_of(records);
        // Checks first that the line was taken as a paragraph head, so a false verdict cannot come
        // from the line being treated as something else.
        ASSERT_TRUE(words.paragraph_heads.contains(c.line)) << c.line;
        EXPECT_EQ(is_author_names_line(c.line, words), c.names) << c.line;
    }
}

}  // namespace
}  // namespace zvk
