// The text tests behind reference-section detection: headings in many
// languages, section numbers, years, entry shapes, author lists and prose,
// each as a table of texts and what the test must say of them.
#include "translate/reference_lines.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zvk {
namespace {

// A row for a yes-or-no test. The text is a std::string so that length-limit rows can be built
// with std::string(n, c).
struct BoolCase {
    std::string text;
    bool expected;
};

// A row for a function that returns text: the input and the exact output expected.
struct TextCase {
    std::string text;
    std::string expected;
};

// White space here is Unicode White_Space, not just ASCII. The text is trimmed at both ends, and
// each inner run, whatever its mix, becomes one ASCII space, so text of white space alone becomes
// empty.
TEST(CollapseWhitespace, Table) {
    const TextCase cases[] = {
        {"  a \t b\n\nc  ", "a b c"},
        {"Journal\u00a0of\u2003Examples", "Journal of Examples"},  // any White_Space
        {"one", "one"},
        {" \u3000 ", ""},
        {"", ""},
        {"a\u200bb", "a\u200bb"},  // zero-width space is no White_Space
    };
    for (const TextCase& c : cases) EXPECT_EQ(collapse_whitespace(c.text), c.expected) << c.text;
}

// Lowercasing works on code points with full and context mappings, not byte by byte. A capital
// sigma at a word's end becomes the final small sigma, İ becomes two code points, and a four-byte
// letter outside the BMP is lowered too, so the output may be longer than the input. CJK passes
// through unchanged.
TEST(UnicodeLowercase, Table) {
    const TextCase cases[] = {
        {"REFERENCES", "references"},
        {"Références", "références"},
        {"СПИСОК ЛИТЕРАТУРЫ", "список литературы"},
        {"\u039f\u0394\u039f\u03a3", "\u03bf\u03b4\u03bf\u03c2"},          // final sigma by context
        {"\u0130stanbul", "i\u0307stanbul"},  // a full mapping: one character becomes two
        {"参考文献", "参考文献"},
        {"ÀB\xF0\x90\x90\x80", "àb\xF0\x90\x90\xA8"},  // Deseret, outside the BMP
    };
    for (const TextCase& c : cases) EXPECT_EQ(unicode_lowercase(c.text), c.expected) << c.text;
}

// A leading section number goes, whether Arabic, Roman or a single letter with a stop. Trailing
// colons and stops go even with a space before them, and so do full-width marks; then the text is
// trimmed and lowercased. An inner colon stays, as in "appendix a: proofs", and a number with
// nothing after it is kept as it is.
TEST(NormalizeHeadingText, Table) {
    const TextCase cases[] = {
        {"5 References", "references"},
        {"REFERENCES", "references"},
        {"References:", "references"},
        {"References .", "references"},
        {"7. REFERENCES", "references"},
        {"VII. References:", "references"},
        {" References ", "references"},
        {"References and Notes", "references and notes"},
        {"参考文献", "参考文献"},
        {"Список литературы", "список литературы"},
        {"．参考文献：", "参考文献"},
        {"A. Appendix", "appendix"},
        {"Appendix A: Proofs", "appendix a: proofs"},
        {"..: . References", ". references"},  // marks go, the space they uncover stays
        {"12", "12"},                              // nothing to strip: a lone number
        {"", ""},
    };
    for (const TextCase& c : cases) EXPECT_EQ(normalize_heading_text(c.text), c.expected) << c.text;
}

// The whole normalized heading must equal one of a fixed set of headings in several languages and
// scripts. A section number and any case still match ("3. Literature Cited"), while near misses,
// extra words or a sentence that opens with "References" do not.
TEST(IsReferenceHeading, Table) {
    const BoolCase cases[] = {
        {"References", true},
        {"Bibliography", true},
        {"Literaturverzeichnis", true},
        {"Références bibliographiques", true},
        {"参考文献", true},
        {"參考文獻", true},
        {"Список литературы", true},
        {"Pi\u015bmiennictwo", true},
        {"Referências", true},
        {"3. Literature Cited", true},
        {"REFERENCES AND NOTES", true},
        {"Reference List", false},
        {"Further Reading", false},
        {"References to prior work are given in the text", false},
        {"Referencess", false},
        {"", false},
    };
    for (const BoolCase& c : cases) EXPECT_EQ(is_reference_heading(c.text), c.expected) << c.text;
}

// The heading must start with a table word that ends at a space or at the end of the text.
// "Appendixes" and "Methods" alone fail, while "ONLINE METHODS" passes. Worked limit:
// "Acknowledgments " is 16 characters, plus 32 x's makes 48 and passes, and 33 make 49 and fail.
// Outer spaces are trimmed before counting, but inner runs are not collapsed.
TEST(IsBackMatterHeading, Table) {
    const BoolCase cases[] = {
        {"Acknowledgements.", true},
        {"A. Appendix", true},
        {"Appendix A: Proofs", true},
        {"Appendices", true},
        {"Appendixes", false},
        {"Appendix", true},
        {"ONLINE METHODS", true},
        {"Online Methods", true},
        {"Methods", false},
        {"Conflicts of Interest", true},
        {"致谢", true},
        {"Danksagung", true},
        {"Приложение Б", true},
        {"Supplementary", true},
        {"Supplementary-material", false},  // the table word must end at a space
        // 48 characters after trimming may still be one; 49 never.
        {"Acknowledgments " + std::string(32, 'x'), true},
        {"Acknowledgments " + std::string(33, 'x'), false},
        {"  Acknowledgments " + std::string(32, 'x') + "  ", true},
        {"Funding" + std::string(40, ' ') + "x", true},  // inner spaces count: 48 characters
        {"Funding" + std::string(41, ' ') + "x", false},
        {"", false},
    };
    for (const BoolCase& c : cases) EXPECT_EQ(is_back_matter_heading(c.text), c.expected) << c.text;
}

// The number may be digits with dots, or one to six Roman letters, or one letter closed by '.' or
// ')'. It is followed by '.', ')', ASCII white space, or an uppercase letter glued to it, as
// "12Title" and "3D" show; "Mix" counts as a Roman number. The result is nullopt when there is no
// number, when nothing but white space follows it, or when a lowercase letter is glued to it.
TEST(StripLeadingNumbering, Table) {
    struct Case {
        std::string text;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"12) Title", "Title"},
        {"12 Title", "Title"},
        {"1.2.3 Title", "Title"},
        {"A. Title", "Title"},
        {"IV. Title", "Title"},
        {"IV Title", "Title"},
        {"12Title", "Title"},
        {"3D reconstruction", "D reconstruction"},
        {"Mix of results", "of results"},
        {"12 title", "title"},          // after white space any character will do
        {"1.\u00c9tude", "\u00c9tude"}, // an Uppercase letter past ASCII
        {"Z) Zeta", "Zeta"},            // one letter with '.' or ')' is any letter
        {"xii) Items", "Items"},
        {"12", std::nullopt},
        {"12)", std::nullopt},
        {"12.", std::nullopt},
        {"1.2.", std::nullopt},
        {"12 \t ", std::nullopt},
        {"12title", std::nullopt},
        {"1.\u00e9tude", std::nullopt},
        {"A Survey", std::nullopt},
        {"Introduction", std::nullopt},
        {"(1) Title", std::nullopt},
        {"MMMMMMM Title", std::nullopt},  // seven Roman letters is no number
        {"", std::nullopt},
        {"12\vTitle", std::nullopt},  // vertical tab is no ASCII white space
    };
    for (const Case& c : cases) {
        // got views c.text, which lives in the array for the whole loop, so the end-pointer check
        // below compares addresses in the same string.
        auto got = strip_leading_numbering(c.text);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
        if (!got) continue;
        EXPECT_EQ(std::string(*got), *c.expected) << c.text;
        // A view into the argument, ending where it ends.
        EXPECT_EQ(got->data() + got->size(), c.text.data() + c.text.size()) << c.text;
    }
}

// A number is followed by at most eight words, of which the first starts with a capital and does
// not end in a comma. No year may appear anywhere, and the whole text is at most 60 characters: "1
// " plus 58 A's passes, and 59 A's makes 61 and fails. Entry shapes with names after the number
// are rejected.
TEST(IsNumberedSectionTitle, Table) {
    const BoolCase cases[] = {
        {"5 Conclusion", true},
        {"2.1 Related Work", true},
        {"IV. Results", true},
        {"A. Smith", true},
        {"3 the results", false},
        {"Introduction", false},
        {"1. Smith, J. (2019)", false},          // holds a year
        {"2 Results from 1999", false},
        {"1 One Two Three Four Five Six Seven Eight", true},
        {"1 One Two Three Four Five Six Seven Eight Nine", false},
        {"3 Results and Discussion", true},
        {"3 Results, discussion", false},  // the first word ends in a comma
        {"3 Results,", false},                   // the first word ends in a comma
        {"4 ", false},
        {"1 X", true},
        {"12. Smith, J. Title.", false},         // an entry
        {"379. [astro-ph/0603494].", false},     // the end of an entry: no word after the number
        {"1 " + std::string(59, 'A'), false},    // 61 characters
        {"1 " + std::string(58, 'A'), true},
    };
    for (const BoolCase& c : cases) EXPECT_EQ(is_numbered_section_title(c.text), c.expected) << c.text;
}

// True for a line that can open the section after the references. That means a back-matter
// heading, a numbered title, or one capital letter with optional dotted numbers and a stop, then
// ASCII white space and a capitalised word. A lone letter, a lower-case word after the letter, a
// no-break space, and pieces of broken author lists ("A. S.", "A. Smith and B. Jones") stay false.
TEST(EndsReferenceSection, Table) {
    const BoolCase cases[] = {
        {"References", false},
        {"[3] A. Author, Title, 2019", false},
        {"Appendix A", true},
        {"5 Conclusion", true},
        {"A Proofs", true},
        {"A. Smith", true},
        {"B.2 Additional Results", true},
        {"C.1.3 Setup", true},
        {"ONLINE METHODS", true},
        {"Ab Initio", false},
        {"A-B testing", false},
        {"A. proofs", false},
        {"A.", false},
        {"B. ", false},
        {"A proofs", false},
        {"A\u00a0Proofs", false},  // no-break space is no ASCII white space
        {"Smith, J. and Doe, A. (2019) Title.", false},
        {"Proceedings of the ACL", false},
        {"", false},
        // Pieces of entries broken over lines, which a lettered or numbered
        // title would otherwise match.
        {"A. S.", false},
        {"S. E. Robertson, S. Walker, M. Hancock-Beaulieu,", false},
        {"A. Smith and B. Jones", false},
        {"379. [astro-ph/0603494].", false},
        {"Alexandr Andoni and Piotr Indyk. 2008. Near-optimal", false},
    };
    for (const BoolCase& c : cases) EXPECT_EQ(ends_reference_section(c.text), c.expected) << c.text;
}

// Returns the byte offset of the first run of four digits that reads 1900 to 2099 and has no digit
// on either side; a letter may follow ("2019a"). Worked: "Müller 2019" gives 8, because ü is two
// bytes. "12345 then 2001" skips the five-digit run and gives 11, and "x19999 and 1999" also gives
// 11.
TEST(FindYear, Table) {
    struct Case {
        std::string text;
        std::optional<std::size_t> expected;
    };
    const Case cases[] = {
        {"(2019)", 1},
        {"Smith 2019a", 6},
        {"Müller 2019", 8},  // bytes, not characters
        {"1900", 0},
        {"2099", 0},
        {"12019", std::nullopt},
        {"1899", std::nullopt},
        {"2100", std::nullopt},
        {"19", std::nullopt},
        {"12345 then 2001", 11},
        {"x19999 and 1999", 11},
        {"199", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(find_year(c.text), c.expected) << c.text;
}

// The entry opens with an ASCII or full-width bracket holding one to three digits and nothing
// else, closed by a bracket. Ranges, lists, four digits, letters, a missing closer or a ')' closer
// all fail.
TEST(IsBracketedNumberEntry, Table) {
    const BoolCase cases[] = {
        {"[12] A. Author", true},
        {"［7］", true},
        {"[123]", true},
        // Several numbers or a range are citations inside a sentence.
        {"[3–5]", false},
        {"  [1, 2]", false},
        {"[1-3] x", false},
        {"[9，10]", false},
        {"[1234]", false},
        {"[a]", false},
        {"[", false},
        {"[12", false},
        {"[12)", false},
        {"(12) A. Author", false},
        {"", false},
    };
    for (const BoolCase& c : cases) EXPECT_EQ(is_bracketed_number_entry(c.text), c.expected) << c.text;
}

// The key starts with a letter and ends with a digit inside ASCII or full-width brackets. Twelve
// characters inside is the longest that passes, so "[Abcdefghijk1]" passes and one letter more
// fails. Keys with no digit, with a four-digit year, with one letter or with one trailing digit
// after a space fail, and so does a key without both brackets.
TEST(IsBracketedKeyEntry, Table) {
    const BoolCase cases[] = {
        {"[Smi20]", true},
        {"[ABC+19]", true},
        {"[AB 20]", true},
        {"［Smi20］ Smith, J.", true},
        {"[Abcdefghijk1]", true},   // 12 characters
        {"[Abcdefghijkl1]", false}, // 13
        {"[A1]", false},
        {"[Smith]", false},
        {"[Smith 2020]", false},
        {"[AB 2]", false},
        {"[AB 20", false},
        {"[Smi20", false},
        {"[Smi20)", false},
        {"[1Smi]", false},
        {"[]", false},
        {"[", false},
        {"Smi20]", false},
    };
    for (const BoolCase& c : cases) EXPECT_EQ(is_bracketed_key_entry(c.text), c.expected) << c.text;
}

// A capitalised surname of more than one letter is followed by a comma, which may be full-width or
// have a space before it, and then more text. The surname may have accents, an apostrophe of
// either form, or a hyphen. A lower-case particle first fails. "Figures, 3" passing shows the text
// after the comma need not be an initial.
TEST(MatchesAuthorYearEntry, Table) {
    const BoolCase cases[] = {
        {"Smith, J.", true},
        {"O’Neil , K.", true},
        {"Müller，A.", true},
        {"Ölmez, B.", true},
        {"Smith-Jones, A.", true},
        {"D'Arcy, P.", true},
        {"  Lee, K.", true},
        {"van Dijk, A.", false},
        {"Figure, 3", false},
        {"Appendix, A", false},
        {"Figures, 3", true},   // the exclusions are whole words
        {"J, Smith", false},
        {"Smith J.", false},
        {"Smith", false},
        {"Smith  ", false},
        {"", false},
    };
    for (const BoolCase& c : cases) EXPECT_EQ(matches_author_year_entry(c.text), c.expected) << c.text;
}

// Rows mix entry starts, such as a number, a bracketed number or key, or a surname with initials,
// with a year or names after them. "Smith, J. Title." fails while "2. Smith, J. Title." passes,
// and a number of five digits is not an entry number. Prose that cites, citation strings and
// organisation names before a year are all rejected.
TEST(LooksLikeBibliographyEntry, Table) {
    const BoolCase cases[] = {
        {"1. Smith, J. (2019). Title.", true},
        {"Smith, J., 2019. Title.", true},
        {"2. Smith, J. Title.", true},
        {"Smith, J. Title.", false},
        {"[1]", false},
        {"[12] Ab", false},           // seven characters
        {"[12] Abc, D.", true},
        {"[Smi20] Smith, J.", true},
        {"12) A study 2005", true},
        {"12345. A study 2005", false},  // five digits are no entry number
        {"3. A study of things", false},
        {"Figure, 3 shows 2019", false},
        {"Introduction to 2019 methods", false},
        {"1995) and by 18-", false},       // the number is the only year
        {"1995) Smith, J. A study", true}, // a surname after the number will do
        {"2019. A study of 2019 data", true},
        // The common styles, as the first line of an entry shows them.
        {"Alexandr Andoni and Piotr Indyk. 2008. Near-optimal", true},
        {"E. Agichtein. 2005. Extracting Relations From Large", true},
        {"O. Etzioni, M. Cafarella, D. Downey, S. Kok, A. Popescu, T. Shaked, S. Soderland, D. Weld, and A. Yates. "
         "2005. Unsupervised named-entity extraction",
         true},
        {"Kyle Lo, Lucy Lu Wang, Mark Neumann, Rodney Kinney, and Daniel Weld. 2020a. S2ORC", true},
        {"[1] Hu W., Barkana, R., & Gruzinov A. Phys. Rev. Lett. 85, 1158 -", true},
        {"[6] Jae-Weon Lee and In-gyu Koh. Phys. Rev. D 53, 2236 - 2239", true},
        {"[1] 2019. CHI '19: Proceedings of the 2019 CHI Conference", true},
        {"[12] Dodelson S. Modern Cosmology (Academic Press, 2003).", true},
        {"1. Koch, C. Biophysics of Computation (Oxford University Press, 1999).", true},
        {"Boitano, S., Dirksen, E.R., and Sanderson, M.J. (1992) Intercellular", true},
        {"Smith, J., & Doe, A. (2019). A study of things. Journal, 3, 1-10.", true},
        {"Cornell-Bell, A.H., Finkbeiner, S.M., 1991. Glutamate induces calcium waves.", true},
        {"Agarwal, A., Negahban, S. N., and Wainwright, M. J. Noisy matrix decomposition. 2011. URL", true},
        {"Smith JM, Doe A. Title of the article. Lancet 2019;3:1-5.", true},
        // Body text that cites, or a citation string as tables and slides
        // write it, is no entry.
        {"[3] showed that the hashing scheme works well in 2019", false},
        {"[3], [12] and [14] extend the approach to dense vectors", false},
        {"[3] The authors showed in 2019 that hashing works", false},
        {"3. we then compare the two methods of 2019", false},
        {"3. In 2019, we collected data from the field study", false},
        {"Smith and Jones (2008) showed that hashing works", false},
        {"Smith and Jones (2008), building on earlier work", false},
        {"Smith, for instance, argued in 2004 that", false},
        {"Cornell-Bell and Finkbeiner, 1991 Hippocampal astrocytes", false},
        {"Charikar, 2002, used random hyperplanes", false},
        {"(Smith and Jones, 1991; Lee, 2000) found the same", false},
        {"In 2008, Andoni and Indyk gave an algorithm", false},
        {"During May 2008, we collected data", false},
        {"The Bank of England. 2008. Annual report", false},
    };
    for (const BoolCase& c : cases) EXPECT_EQ(looks_like_bibliography_entry(c.text), c.expected) << c.text;
}

// A surname and a comma must come before initials with full stops, which may be hyphenated as in
// "K.-H.". The other accepted form is capitals without stops followed by a comma, as in "Smith
// JM,". A year, a word or nothing after the comma fails.
TEST(StartsWithSurnameAndInitials, Table) {
    const BoolCase cases[] = {
        {"Agarwal, A., Negahban, S. N., and Wainwright, M. J.", true},
        {"Davidson, K. R. and Szarek, S. J. Local operator theory", true},
        {"Smith, J. Title.", true},
        {"Müller, K.-H. Titel", true},
        {"Smith JM, Doe A. Title of the article.", true},
        {"Smith J. Title", false},          // initials with full stops need the comma
        {"Smith, for instance, argued", false},
        {"However, we show", false},
        {"Brown, 2018", false},
        {"Figure, A. shows", false},
        {"J, Smith", false},
        {"Smith,", false},
    };
    for (const BoolCase& c : cases) EXPECT_EQ(starts_with_surname_and_initials(c.text), c.expected) << c.text;
}

// The names must be closed by a full stop, a year in parentheses, or a year with punctuation after
// it. "Smith, J., 2008" fails while "Smith, J., 2019a. Title" passes. Surnames alone, "et al." or
// names not closed before the year read as a citation, and a lower-case word or a comma after the
// year rejects.
TEST(IsAuthorYearEntry, Table) {
    const BoolCase cases[] = {
        {"Alexandr Andoni and Piotr Indyk. 2008.", true},
        {"Ralph Grishman. 2004. The nombank project", true},
        {"OpenAI. 2023. GPT-4 technical report.", true},  // one name closed by a full stop
        {"Smith J (2019) Title of the work", true},
        {"Smith, J. (2019). Title", true},
        {"Smith, J., 2019a. Title", true},
        {"van der Berg, A., and de la Cruz, B. 2015. Title", true},
        {"Smith, J. (2019)", true},
        {"Smith, J. (2019", false},           // no closing parenthesis
        {"Smith, J. 2019 showed", false},     // a lower-case word after the year
        {"Smith, J. (2019), who", false},     // a comma after a parenthesised year
        {"Indeed, 2008 was", false},
        {"Smith, J., 2008", false},           // after a comma the year needs punctuation
        {"Smith and Jones, 2008.", false},    // surnames alone: a citation
        {"Smith and Jones (2008)", false},
        {"Smith et al. (2008)", false},
        {"Smith et al. 2008.", false},
        {"Smith and Jones 2008.", false},     // nothing closes the names
        {"2008. A study", false},             // no authors
        {"Smith, J. and the others. 2008.", false},
        {"", false},
    };
    for (const BoolCase& c : cases) EXPECT_EQ(is_author_year_entry(c.text), c.expected) << c.text;
}

// The rows need a comma (ASCII or full-width), some ASCII letters, more than two words, more than
// seven characters and more than one capitalised word.
TEST(LooksLikeAuthorList, Table) {
    const BoolCase cases[] = {
        {"Smith J., Doe A., Lee K.", true},
        {"A. Smith, B. Jones and C. Lee", true},
        {"J. Smith, A. Doe et al.", true},
        {"李明, Smith J., Lee K.", true},
        {"Smith and Jones", false},        // no comma
        {"Smith, results of Jones", false},
        {"李明, 王芳, 张伟", false},         // no ASCII letters at all
        {"Smith, Jones", false},           // two words
        {"A, B, C", false},                // seven characters
        {"Smith，Jones Lee Wu", true},
        {"Smith, 3, 4", false},            // one capitalised word
    };
    for (const BoolCase& c : cases) EXPECT_EQ(looks_like_author_list(c.text), c.expected) << c.text;
}

// The rows show that word count alone does not decide. A line of six ordinary words fails while a
// capitalised line of six words passes, and a list of names with initials fails.
TEST(ReadsLikeProse, Table) {
    const BoolCase cases[] = {
        {"This section describes the data that we used", true},
        {"the the the the the", false},  // five words, whatever they are
        {"Smith J., Doe A., Lee K., Wu B.", false},
        {"Results (using) two new kinds of cells", true},
        {"ALSO ONE TWO THREE FOUR FIVE", true},
        {"One two three four five six", false},
        {"", false},
    };
    for (const BoolCase& c : cases) EXPECT_EQ(reads_like_prose(c.text), c.expected) << c.text;
}

TEST(ReadsAsBodyParagraph, Table) {
    // Bracketed citations inside sentences do not stop a paragraph from reading as body text.
    const std::string body =
        "The most promising and physically interesting feature of the model resides on its condensate state "
        "[16], [17], [18]. We have shown that the change in the type of statistics in the distribution function "
        "has non negligible effects in the spectrum, and it remains to include the information of a condensate "
        "in the dynamical equations.";
    const std::string entry =
        "Kyle Lo, Tyler Murray, Hsu-Han Ooi, Matthew Peters, Joanna Power, Sam Skjonsberg, Lucy Wang, Chris "
        "Wilhelm, Zheng Yuan, Madeleine van Zuylen, and Oren Etzioni. 2020. The semantic reader project: "
        "Augmenting scholarly documents through AI-powered interactive reading interfaces. In Proceedings of "
        "the Conference on Empirical Methods in Natural Language Processing, pages 1-10, Online. Association for "
        "Computational Linguistics.";
    const BoolCase cases[] = {
        {body, true},
        {entry, false},                    // names and a venue, however long
        {body.substr(0, 180), false},      // fewer than forty words
        {std::string(40 * 4, 'x'), false}, // one word
    };
    // Each row is judged on its own by the same function.
    for (const BoolCase& c : cases) EXPECT_EQ(reads_as_body_paragraph(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace zvk
