/*
 * Tests for the checks that judge a translated answer against its English source: whether it is
 * still English, whether it went untranslated for a Chinese, Japanese or Korean target, and how
 * many quality problems it shows. The helpers these verdicts rest on are tested one by one:
 * sentence ends, abbreviations, English words, links, volume lines, bullets and words repeated in
 * a row. Nearly every test is a table of cases looped over, with a name or the text streamed into
 * each failure message. The last two tests check a precomputed set of repeated words against its
 * plain scan on random texts, and check that very large inputs still finish promptly.
 */
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "translate/answer_quality.h"

namespace zvk {
namespace {

std::vector<char32_t> decode(std::string_view text) {
    std::vector<char32_t> chars;
    for (Utf8Step step : Utf8Range(text)) chars.push_back(step.scalar);
    return chars;
}

// Reserving the whole length first makes the million-piece strings of HostilePairsEndAtOnce a
// single allocation rather than repeated growth.
std::string repeat(std::string_view piece, int times) {
    std::string out;
    out.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// 40 and 39 ASCII letters.
const std::string kForty = "abcdefghij abcdefghij abcdefghij abcdefghij";
// The last word lacks its j, so this holds 39 letters against kForty's 40. The cases below put the
// two on either side of the letter count that a non-copied answer needs on both sides.
const std::string kThirtyNine = "abcdefghij abcdefghij abcdefghij abcdefghi";

TEST(AnswerQuality, StillEnglish) {
    struct Case {
        const char* name;
        std::string source;
        std::string answer;
        bool still_english;
    };
    // As these cases show, a copy counts regardless of white space. Any kana, full-width mark or
    // ideographic space in either text makes the answer not English. So do a two-word name, a text
    // of links only, a single word, a text of acronyms only and a source under 8 letters. An
    // answer of dots and spaces alone counts only for a source of at least 8 letters: "Outcomes"
    // passes and "Outcome" does not.
    const Case cases[] = {
        {"copied sentence", "Results are shown below", "Results are shown below", true},
        {"copied, other white space", "  Results are shown below\n", "Results are shown below", true},
        {"translated", "Results are shown below", "结果如下所示", false},
        {"kana in the source", "Results are shown below \u30AB", "Results are shown below \u30AB", false},
        {"full-width mark in the answer", "Results are shown below", "Results are shown below\uFF01", false},
        {"ideographic space in the answer", kForty, kForty + "\u3000" + kForty, false},
        {"name of two words", "John Smith", "John Smith", false},
        {"organisation is no name", "Stanford University", "Stanford University", true},
        {"six names exceed the short limit", "Ann Bea Cid Dee Eve Fay", "Ann Bea Cid Dee Eve Fay", true},
        {"links only", "https://example.org me@example.org", "https://example.org me@example.org", false},
        {"a bulleted link", "\u2022 www.example.org", "\u2022 www.example.org", false},
        {"words beside a link", "Visit our website https://example.org", "Visit our website https://example.org",
         true},
        {"40 letters on both sides", kForty, "klmnopqrst klmnopqrst klmnopqrst klmnopqrst", true},
        {"39 letters in the source", kThirtyNine, kForty + " " + kForty, false},
        {"39 letters in the answer", kForty, "klmnopqrst klmnopqrst klmnopqrst klmnopqrs", false},
        {"French answer", "The results of the experiment are shown in the table below.",
         "Les r\u00e9sultats de l'exp\u00e9rience sont pr\u00e9sent\u00e9s dans le tableau ci-dessous.", true},
        {"ellipsis", "Outcomes", "\u2026\u2026", true},
        {"dots and spaces", "Outcomes", ". . .", true},
        {"middle dots", "Outcomes", "\u00B7\u00B7\u00B7", true},
        {"dots for seven letters", "Outcome", "...", false},
        {"dots and a tab", "Outcomes", ".\t.", false},
        {"ideographic full stops", "Outcomes", "\u3002\u3002\u3002", false},
        {"empty answer", "Outcomes", "", false},
        {"bullet dropped by the answer", "\u2022 Results are shown below", "Results are shown below", true},
        {"hyphen bullet", "- Results are shown below", "Results are shown below", true},
        {"one word copied", "Introduction", "Introduction", false},
        {"acronyms copied", "NASA ESA JAXA", "NASA ESA JAXA", false},
        {"acronyms and a word", "NASA ESA Mars", "NASA ESA Mars", true},
        {"fewer than 8 letters", "Go on now", "Go on now", false},
        {"another English text", "Results are shown below", "The results are shown below", false},
    };
    // The case name follows each failure, so one broken row is found without counting rows.
    for (const Case& c : cases) EXPECT_EQ(is_still_english(c.source, c.answer), c.still_english) << c.name;
}

// The target language is read from its code alone.
TEST(AnswerQuality, CjkTargets) {
    // Only zh, ja and ko are accepted, in any case and alone or followed by a "-" or "_" subtag.
    // Three-letter codes, a leading separator and language names all give false.
    const std::pair<const char*, bool> codes[] = {
        {"zh", true},     {"zh-CN", true},  {"zh-TW", true},    {"zh-Hant", true}, {"ZH_hk", true},
        {"ja", true},     {"ja-JP", true},  {"ko", true},       {"KO-kr", true},   {"en", false},
        {"fr", false},    {"de", false},    {"es", false},      {"", false},       {"z", false},
        {"zho", false},   {"jav", false},   {"kor-x", false},   {"-zh", false},    {"Chinese", false},
    };
    // A structured binding splits each pair into the code and its expected answer.
    for (const auto& [code, cjk] : codes) EXPECT_EQ(is_cjk_target(code), cjk) << code;
}

TEST(AnswerQuality, TargetScriptLetters) {
    struct Case {
        const char* text;
        bool zh, ja, ko;
    };
    // Ideographs, including U+20000 from beyond the basic plane, count for all three targets.
    // Kana, full-width or half-width, counts for Japanese alone, and Hangul syllables and jamo for
    // Korean alone. Punctuation counts for none, and an ideograph cut off after two of its three
    // bytes counts for none either.
    const Case cases[] = {
        {"\u7ED3\u679C", true, true, true},                 // ideographs
        {"\U00020000", true, true, true},                   // extension B
        {"\u3053\u3093\u306B\u3061\u306F", false, true, false},  // hiragana
        {"\u30AB\uFF76", false, true, false},               // katakana, half-width
        {"\uAC00\u3131", false, false, true},               // Hangul syllable, compatibility jamo
        {"\u3002\uFF01\u300C", false, false, false},        // CJK punctuation is no letter
        {"Results 3.", false, false, false},
        {"", false, false, false},
        {"\xE7\xBB", false, false, false},                  // a cut-off ideograph
    };
    for (const Case& c : cases) {
        // The region subtag of "zh-CN" must not change the verdict from what bare "zh" would give.
        EXPECT_EQ(holds_target_script_letter(c.text, "zh-CN"), c.zh) << c.text;
        EXPECT_EQ(holds_target_script_letter(c.text, "ja"), c.ja) << c.text;
        EXPECT_EQ(holds_target_script_letter(c.text, "ko"), c.ko) << c.text;
        // No script is a letter of a language these checks cannot read.
        EXPECT_FALSE(holds_target_script_letter(c.text, "fr")) << c.text;
    }
}

// The target decides whether an answer is untranslated: the same answer is
// judged by the script the target writes, never by what other answers hold.
TEST(AnswerQuality, UntranslatedAnswers) {
    using enum UntranslatedAnswer;
    // Each row is judged twice: once for a Chinese target, with the full verdict, and once for
    // French, where only the still-English test can ask again.
    struct Case {
        const char* name;
        std::string source;
        std::string answer;
        UntranslatedAnswer zh;  // for "zh"
        bool again_fr;          // needs_translation_again for "fr"
    };
    // This sentence holds 48 ASCII letters, over the 40 that the StillEnglish cases need on both
    // sides, so its paraphrases stay English for French.
    const std::string long_source = "The results of the experiment are shown in the table below.";
    // Echoes are Unchanged however short they are, and paraphrases and dots are English. Names,
    // links, addresses, acronyms, code words, numbers, blanks and digits come back No, because
    // leaving them as they are is no failure to translate.
    const Case cases[] = {
        {"translated", "Results are shown below", "\u7ED3\u679C\u5982\u4E0B\u6240\u793A", No, false},
        {"echoed paragraph", long_source, long_source, Unchanged, true},
        {"echoed with other white space", "  Results are shown below\n", "Results are shown below", Unchanged, true},
        {"echoed heading of one word", "Introduction", "Introduction", Unchanged, false},
        {"echoed short label", "Fig. 3", "Fig. 3", Unchanged, false},
        {"short paraphrase", "Introduction", "Opening", English, false},
        {"paraphrase under 40 letters", "Results are shown below", "Findings appear underneath", English, false},
        {"long paraphrase", long_source, "The findings of the study appear in the chart underneath.", English, true},
        {"French answer of 40 letters", long_source,
         "Les r\u00E9sultats de l'exp\u00E9rience sont pr\u00E9sent\u00E9s dans le tableau ci-dessous.", English,
         true},
        {"dots only", "Outcomes", "...", English, true},
        {"kana for a Chinese target is no English", "Introduction", "\u306F\u3058\u3081\u306B", No, false},
        {"English beside kana for a Chinese target", "Introduction", "Introduction \u306F\u3058\u3081\u306B",
         English, false},
        {"name kept", "John Smith", "John Smith", No, false},
        {"link kept", "https://example.org/paper", "https://example.org/paper", No, false},
        {"address kept", "alice@example.org", "alice@example.org", No, false},
        {"acronyms kept", "NASA ESA JAXA", "NASA ESA JAXA", No, false},
        {"code word kept", "ResNet-50", "ResNet-50", No, false},
        {"numbers kept", "3.2 (4)", "3.2 (4)", No, false},
        {"a heading of numbers answered in digits", "IV", "4", No, false},
        {"blank answer", "Introduction", " ", No, false},
        {"digits for a word", "Introduction", "1", No, false},
    };
    // For Chinese, needs_translation_again must hold exactly when the verdict is anything but No.
    for (const Case& c : cases) {
        EXPECT_EQ(judge_untranslated_answer(c.source, c.answer, "zh"), c.zh) << c.name;
        EXPECT_EQ(needs_translation_again(c.source, c.answer, "zh"), c.zh != No) << c.name;
        // Another target reads nothing as untranslated, and asks again only
        // for what is still English.
        EXPECT_EQ(judge_untranslated_answer(c.source, c.answer, "fr"), No) << c.name;
        // The expected flag and is_still_english must agree for French, which ties the table to
        // the StillEnglish rules.
        EXPECT_EQ(needs_translation_again(c.source, c.answer, "fr"), c.again_fr) << c.name;
        // Checking against is_still_english directly, not only the table, means a change to either
        // function alone breaks this line.
        EXPECT_EQ(needs_translation_again(c.source, c.answer, "fr"), is_still_english(c.source, c.answer)) << c.name;
    }
    // Korean in Hangul is a translation, even with English terms kept that
    // make both texts hold 40 ASCII letters.
    const std::string terms = "abcdefghij abcdefghij abcdefghij abcdefghij";
    // This first sets up that the pair is still English by letter count alone: 40 letters on each
    // side. The No verdicts below therefore come from the Hangul the Korean target writes.
    ASSERT_TRUE(is_still_english(terms, terms + " \uACB0\uACFC"));
    EXPECT_EQ(judge_untranslated_answer(terms, terms + " \uACB0\uACFC", "ko"), No);
    // A region subtag leaves the Korean verdict as it is.
    EXPECT_EQ(judge_untranslated_answer(terms, terms + " \uACB0\uACFC", "ko-KR"), No);
}

// Each row shows one indicator alone, so the count is 0 or 1; the last rows
// add several.
TEST(AnswerQuality, ProblemCount) {
    // The count is compared as a number, because has_quality_problem returns how many kinds of
    // defect it found, not a flag.
    struct Case {
        const char* name;
        std::string source;
        std::string answer;
        unsigned count;
    };
    // The runs of English in the fourth group are cut from this sentence, so whether a run is left
    // over depends on its length and its words, not on being absent from the source.
    const std::string long_source = "We study the results of the model here";
    // Each group pairs a row that trips one indicator with near-misses that must not. An example
    // is a doubled word that the source doubles too, or a label such as "第 3 章" whose spaces are
    // normal.
    const Case cases[] = {
        // 1: doubled word.
        {"doubled English word", "A source", "the the", 1},
        {"doubled digits", "A source", "2 2", 0},
        {"the source doubles it too", "the the end", "the the", 0},
        {"doubled CJK word", "Data. Data.", "数据。 数据。", 1},
        {"doubled dashes", "x", "- - -", 1},
        {"dashes the source doubles", "- - x", "- - -", 0},
        {"digits first, then a word", "y", "2 2 x3 x3", 1},
        {"one word", "y", "x3", 0},
        // 2: CJK gap.
        {"gap in a word", "Data", "数 据", 1},
        {"chapter label", "Chapter 3", "第 3 章", 0},
        {"figure label", "Figure table", "图 表格", 0},
        // 3: more sentence ends.
        {"three ends for two", "One end. Two ends.", "一。二。三。", 1},
        {"ASCII ends are not counted", "One end. Two ends.", "一. 二. 三.", 0},
        {"figure abbreviation", "See Fig. 3.", "见图3。", 0},
        {"figure abbreviation, two ends", "See Fig. 3.", "见图3。。", 1},
        {"e.g. at the end", "for example e.g.", "例如。", 1},
        {"question and final stop", "Why? Because.", "为什么？因为。", 0},
        {"question and final stop, three ends", "Why? Because.", "为什么？因为。好的！", 1},
        {"stop before a closing quote at the end", "He said \"Stop.\"", "他说“停。”", 1},
        {"stop before a closing quote and a capital", "He said \"Stop.\" Then left", "他说“停。”然后离开", 0},
        {"title abbreviation", "Dr. Smith arrived", "史密斯博士到了。", 1},
        {"exclamation anywhere", "wow! and so on", "哇！", 0},
        // 4: English words left.
        {"run of five", long_source, "学习 the results of the model", 0},
        {"run of three with common words", long_source, "使用 of the model 方法", 1},
        {"run of four", long_source, "使用 of the big model 方法", 1},
        {"ideographs never in a row", long_source, "使 of the model 法", 0},
        {"no ideograph at all", long_source, "results of the model", 1},
        {"run without a common word", long_source, "使用 results model table 方法", 0},
        {"punctuation around the run", long_source, "使用 (of the model) 方法", 1},
        {"a number ends the run", long_source, "使用 of the 2 model 方法", 0},
        // 5: half-kept phrase.
        {"one word kept, one lost", "Deep Learning", "Deep 学习", 1},
        {"kept word lower-cased", "Deep Learning", "deep 学习", 1},
        {"common word kept", "The Model", "the 模型", 1},
        {"nothing kept", "Deep Learning", "深度学习", 0},
        {"both kept", "Deep Learning", "Deep Learning 深度学习", 0},
        {"kept word not in the source", "Deep Learning", "Model 学习", 0},
        {"other word found beside CJK", "Graph Learning", "Graph 学习（learning）", 0},
        {"source of seven words", "Deep learning for analysis of large graphs", "Deep 学习", 0},
        // 6: lost list items.
        {"term of a list translated", "Go, Ada, Nix, Mozilla, PyTorch, GitHub, LaTeX",
         "Go、Ada、Nix、Mozilla、PyTorch、GitHub、乳胶", 1},
        {"list kept", "Go, Ada, Nix, Mozilla, PyTorch, GitHub, LaTeX", "Go、Ada、Nix、Mozilla、PyTorch、GitHub、LaTeX", 0},
        // Several at once.
        {"three defects", "Deep Learning", "the the 数 据。。", 3},
        {"four defects", "Deep Learning", "the the 数 据。。 使用 of the model 方法", 4},
    };
    // Every row passes through the same call, so the counts in the last two rows show that
    // indicators add up, one per kind of defect.
    for (const Case& c : cases) EXPECT_EQ(has_quality_problem(c.source, c.answer), c.count) << c.name;
}

// Each gap is a byte range [begin, end) of white space between two ideographs. In "数 据" the first
// ideograph takes bytes 0 to 2, so the space is {3, 4}. An ideographic space is three bytes wide,
// giving {3, 6}.
TEST(AnswerQuality, CjkSpaceGaps) {
    struct Case {
        const char* text;
        std::vector<CjkSpaceGap> gaps;
    };
    // Kana, digits, Latin letters and punctuation beside the space give no gap, and neither does a
    // trailing space. Some pairs of ideographs, such as "部分 结果", give none either, as the rows
    // show.
    const Case cases[] = {
        {"数 据", {{3, 4}}},
        {"数据 分析", {{6, 7}}},
        {"第 3 章", {}},
        {"图 表格", {}},
        {"部分 结果", {}},
        {"附录 结果", {}},
        {"数据分析 方法", {}},
        {"数\u3000据", {{3, 6}}},
        {"数 \t 据", {{3, 6}}},
        {"a数 据 库", {{4, 5}, {8, 9}}},
        {"数据 分 析", {{6, 7}, {10, 11}}},
        {"数 ", {}},
        {"数", {}},
        {"数 x据", {}},
        {"数 \uFF0C据", {}},
        {"\u30AB \u30CA", {}},                 // kana is no ideograph
        {"\u3400 \u9FFF", {{3, 4}}},           // extension A and the last unified ideograph
        {"\uF900 \uFAFF", {{3, 4}}},           // compatibility ideographs
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(find_cjk_space_gaps(c.text), c.gaps) << c.text;
}

// The position is the code point index of the mark being asked about. A position holding no mark
// gives false.
TEST(AnswerQuality, SentenceEnds) {
    struct Case {
        const char* text;
        std::size_t position;
        bool end;
    };
    // As the rows show, no end is found at the text's end or before only trailing white space,
    // before a lower-case word or a digit, after an abbreviation, or before a closing parenthesis.
    // Closing quotes of several scripts may stand between the mark and the next word. An
    // ideographic full stop is not handled here at all.
    const Case cases[] = {
        {"End. Next", 3, true},
        {"End. Next", 0, false},             // no mark there
        {"End.", 3, false},                  // the end of the text
        {"End.  ", 3, false},
        {"End. next", 3, false},
        {"End. 3", 3, false},
        {"Fig. Next", 3, false},
        {"FIG. Next", 3, false},
        {"e.g. The", 3, false},              // the run before is the single letter g
        {"I. Then", 1, false},
        {"Mr. Smith", 2, false},
        {"Approx. Ten", 6, false},
        {"Approxi. Ten", 7, true},
        {"End.\" Next", 3, true},
        {"End.' Next", 3, true},
        {"End.\u00BB Next", 3, true},
        {"End.\u2019 Next", 3, true},
        {"End.\u201D Next", 3, true},
        {"End.\u300D Next", 3, true},
        {"End.\u300F Next", 3, true},
        {"End.\u201D", 3, false},            // a closing quote, then the end
        {"End.) Next", 3, false},
        {"End.\u00A0Next", 3, true},
        {"End! Next", 3, true},
        {"End? Next", 3, true},
        {"End\u3002 Next", 3, false},
        {".Next", 0, true},                  // no word before: no abbreviation
        {"3. Next", 1, true},
    };
    // Decoding first lets the rows give code point positions even when curly quotes or no-break
    // spaces follow the mark.
    for (const Case& c : cases) {
        const std::vector<char32_t> chars = decode(c.text);
        EXPECT_EQ(is_sentence_end_at(chars, c.position), c.end) << c.text << " @" << c.position;
    }
}

TEST(AnswerQuality, Abbreviations) {
    struct Case {
        const char* word;
        bool abbreviation;
    };
    // A single letter, even an accented one, is an abbreviation. Listed words match in any case,
    // but a plural or a lengthened form ("figs", "approxx") does not.
    const Case cases[] = {
        {"", false},     {"a", true},      {"\u00e9", true},  {"Fig", true},    {"FIG", true},
        {"approx", true}, {"approxx", false}, {"figs", false}, {"ab", false},   {"etc", true},
        {"Prof", true},  {"al", true},     {"vs", true},      {"no", true},     {"ok", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_abbreviation(c.word), c.abbreviation) << c.word;
}

TEST(AnswerQuality, EnglishWords) {
    struct Case {
        const char* word;
        std::optional<std::string> english;
    };
    // A word maps to its lower-case form with surrounding punctuation, dashes and double quotes
    // stripped and inner apostrophes and hyphens dropped. Camel case, all capitals, digits and
    // non-ASCII letters give none, and single curly quotes are not stripped.
    const Case cases[] = {
        {"Don't,", "dont"},
        {"the,", "the"},
        {"The", "the"},
        {"a", "a"},
        {"ox", std::nullopt},
        {"iPhone", std::nullopt},
        {"JavaScript", std::nullopt},
        {"McDonald", std::nullopt},
        {"NASA", std::nullopt},
        {"COVID-19", std::nullopt},
        {"X-ray", std::nullopt},
        {"well-known", "wellknown"},
        {"\u2014results\u2014", "results"},
        {"\u201Cquoted\u201D", "quoted"},
        {"(model).", "model"},
        {"caf\u00e9", std::nullopt},
        {"...", std::nullopt},
        {"x2", std::nullopt},
        {"\u2018results\u2019", std::nullopt},  // single curly quotes are not trimmed
        {"Results", "results"},
    };
    for (const Case& c : cases) EXPECT_EQ(english_word_of(c.word), c.english) << c.word;
    // The number, "iPhone" and nothing else are dropped; the words that map keep their order.
    const std::vector<std::string> words = {"the", "dont", "model"};
    EXPECT_EQ(english_words_of("The 2 Don't iPhone (model)."), words);
}

TEST(AnswerQuality, WordsIgnoringCase) {
    struct Case {
        const char* text;
        const char* word;
        bool contained;
    };
    // A match must stand as a whole word, where digits, hyphens and ideographs count as
    // boundaries. The word asked for is trimmed of white space first, and a blank word matches
    // nothing.
    const Case cases[] = {
        {"Deep Learning", "learning", true},
        {"Deep Learnings", "learning", false},
        {"\u5B66\u4E60learning", "learning", true},
        {"", "x", false},
        {"abc", "  ", false},
        {"Go go", " GO ", true},
        {"xgo go", "go", true},      // the second occurrence counts
        {"gogo", "go", false},
        {"a-b", "a", true},
        {"a1", "a", true},           // a digit is no letter
    };
    for (const Case& c : cases) {
        EXPECT_EQ(contains_word_ignoring_case(c.text, c.word), c.contained) << c.text << " / " << c.word;
    }
    // A camel case step is a lower-case letter directly before an upper-case one, as in "iPhone"
    // and "McDonald". A space between them, as in "a B", breaks the step.
    EXPECT_TRUE(has_camel_case_step("iPhone"));
    EXPECT_TRUE(has_camel_case_step("McDonald"));
    EXPECT_FALSE(has_camel_case_step("NASA"));
    EXPECT_FALSE(has_camel_case_step("Hello World"));
    EXPECT_FALSE(has_camel_case_step("a B"));
}

TEST(AnswerQuality, LinksAndTranslatableWords) {
    struct LinkCase {
        const char* text;
        bool links_only;
    };
    const LinkCase links[] = {
        {"https://x.org me@x.org", true}, {"\u2022 https://x.org", true}, {"see https://x.org", false},
        {"", false},                      {"HTTP://X.ORG", false},        {"www.x.org", true},
        {"WWW.X.ORG", false},             {"http:/x.org", false},
    };
    for (const LinkCase& c : links) EXPECT_EQ(is_link_only_text(c.text), c.links_only) << c.text;

    // Links, mail addresses (even with a trailing comma), hosts and bare numbers are dropped,
    // leaving the words that would be translated in their order.
    const std::vector<std::string_view> words = {"Visit", "or", "ok"};
    EXPECT_EQ(translatable_words("Visit https://x.org or me@x.org, www.y.com 42 3.5 ok"), words);
    // An ftp link is dropped like the web links above.
    EXPECT_EQ(translatable_words("ftp://a b"), std::vector<std::string_view>{"b"});

    struct WordsCase {
        const char* text;
        bool translatable;
    };
    // A single word, a text of acronyms, a text of too few letters, a text of letter-digit codes
    // and a link with one word beside it all count as nothing to translate.
    const WordsCase texts[] = {
        {"Introduction", false}, {"NASA ESA JAXA", false}, {"Go on", false},     {"NASA ESA Mars", true},
        {"ABCDEF GH", true},     {"AB CD EF GH", false},   {"Results are", true}, {"A1 B2 C3 D4 E5 F6 G7 H8", false},
        {"see https://a.b/c", false},
    };
    for (const WordsCase& c : texts) EXPECT_EQ(has_translatable_words(c.text), c.translatable) << c.text;
}

TEST(AnswerQuality, VolumeLines) {
    struct Case {
        const char* text;
        bool volume_line;
    };
    // A line passes with a name of up to three upper-case words followed by volume:page numbers.
    // Small letters, a missing volume or page, a name of four words or no name at all rejects it.
    const Case cases[] = {
        {"GLIA 24:39\u201349 (1998)", true},
        {"JAMA 2014;311:485", true},
        {"J CELL BIOL 12:7", true},
        {"GLIA 24: 39", false},                      // no volume and page
        {"GLIA (1998)", false},                      // a year alone
        {"Glia 24:39\u201349 (1998)", false},        // a word in small letters may be translated
        {"CALCIUM WAVES IN GLIA", false},             // a title in capitals, no numbers
        {"CA1 AND CA3 IN RAT 2:3", false},            // four names
        {"Ratio 3:2", false},
        {"24:39", false},                            // no name: holds_no_letter's case
        {"BMC Health Services Research 2014, 14:1", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_volume_line_text(c.text), c.volume_line) << c.text;
}

TEST(AnswerQuality, LeadingBullets) {
    struct Case {
        const char* text;
        const char* stripped;
    };
    // One leading bullet is removed, and a hyphen only when a space follows it; then the text is
    // trimmed. A second bullet stays, and a bullet alone leaves an empty text.
    const Case cases[] = {
        {"  \u2022 Results  ", "Results"}, {"- item", "item"},   {"-item", "-item"}, {"\u2013", ""},
        {"  plain ", "plain"},             {"\u2022", ""},       {"\uE000 x", "x"},  {"\u2022\u2022 x", "\u2022 x"},
    };
    for (const Case& c : cases) EXPECT_EQ(strip_leading_bullet_copy(c.text), c.stripped) << c.text;
}

TEST(AnswerQuality, WordsRepeatedInARow) {
    struct Case {
        const char* text;
        const char* word;
        bool repeated;
    };
    // Words are split at any white space, including the ideographic space, and compared with case
    // kept, so "The the" is no repeat. A word must repeat directly after itself.
    const Case cases[] = {
        {"the the end", "the", true},  {"the end the", "the", false}, {"- - x", "-", true},
        {"the", "the", false},         {"", "", false},               {"a\u3000a", "a", true},
        {"The the", "the", false},     {"x y y", "y", true},          {"x y y", "x", false},
    };
    // Every row asks both the single scan and the precomputed set, so the two cannot drift apart
    // on these texts.
    for (const Case& c : cases) {
        EXPECT_EQ(repeats_word_in_a_row(c.text, c.word), c.repeated) << c.text << " / " << c.word;
        // The collected set answers as the scan does.
        EXPECT_EQ(WordsRepeatedInARow(c.text).contains(c.word), c.repeated) << c.text << " / " << c.word;
    }
}

// The collected set against the plain scan, on texts where words double,
// nearly double (one differs, or a case), and stand apart by every kind of
// white space: every word of the text and a few it lacks are asked.
TEST(AnswerQuality, WordsRepeatedInARowAgreesWithTheScan) {
    // The pieces mix near-duplicate words, a case change, a non-ASCII letter and several kinds of
    // white space, so random joins produce doubles, near-doubles and words glued together.
    const std::vector<std::string> pieces = {"a", "b", "ab", "A", "-", "\u00e9", " ", " ", "  ", "\t", "\u3000"};
    // These words are also asked. The empty word and words holding a space can never come out of a
    // white-space split, so both answers must be false for them.
    const std::vector<std::string> absent = {"", "x", "a b", "aa", " "};
    // A fixed seed makes the 5000 rounds the same on every run, so a failure can be reproduced
    // from the text it prints.
    std::mt19937 random(5);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    // A length of zero produces the empty text, which is checked as well.
    std::uniform_int_distribution<int> length(0, 24);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        for (int n = length(random); n > 0; --n) text += pieces[pick(random)];
        const WordsRepeatedInARow doubles(text);
        std::vector<std::string> asked(absent);
        // Every word the text itself holds is asked, so any repeat the set misses or invents shows
        // up.
        for (std::string_view word : split_white_space_words(text)) asked.emplace_back(word);
        for (const std::string& word : asked) {
            ASSERT_EQ(doubles.contains(word), repeats_word_in_a_row(text, word)) << text << " / " << word;
        }
    }
}

// Pairs built to make a careless check slow: every one must come back at once
// (the test run's time limit stops a quadratic check long before it ends).
TEST(AnswerQuality, HostilePairsEndAtOnce) {
    // A million doubled dashes against a long source that doubles the dash
    // too: asking the source once per pair would scan it a million times.
    const std::string dash_source = "- -" + repeat(" word", 200'000);
    // The source also doubles the dash, so a million dash pairs are no defect. They must be judged
    // without searching the source once per pair.
    EXPECT_EQ(has_quality_problem(dash_source, repeat("- ", 1'000'000)), 0u);
    // One real doubled word after the dashes must still be counted.
    EXPECT_EQ(has_quality_problem(dash_source, repeat("- ", 1'000'000) + "x x"), 1u);

    // A million sentence ends: decoding the source per position is quadratic.
    const std::string ends_source = repeat("Ab. ", 1'000'000);
    // Each "Ab. " is a sentence end except the last, which only a space follows, so the source
    // holds 999,999 ends. A million ideographic stops still give no problem, which matches the
    // allowance the ProblemCount rows show.
    EXPECT_EQ(has_quality_problem(ends_source, repeat("\u3002", 1'000'000)), 0u);
    // One more stop tips the count into a problem, so the limit is checked exactly at its edge.
    EXPECT_EQ(has_quality_problem(ends_source, repeat("\u3002", 1'000'001)), 1u);

    // A long source word looked for in an answer where it occurs at every
    // other byte, never as a whole word.
    const std::string long_word = repeat("ab", 50'000);
    // The 100,000-byte source word matches the answer's "abab…" tail at every other byte, but
    // never as a whole word, since "x" is glued before it. So it counts as lost while "learning"
    // is kept, and that half-kept phrase gives the 1.
    EXPECT_EQ(has_quality_problem(long_word + " Learning", "learning \u5B66\u4E60x" + repeat("ab", 500'000)), 1u);

    // A comma list of thousands of terms, all kept.
    std::string list;
    // The answer keeps each "Tool<i>X" term in order after "工具", joined by ideographic commas.
    std::string kept = "\u5DE5\u5177";
    for (int i = 0; i < 20'000; ++i) {
        const std::string term = "Tool" + std::to_string(i) + "X";
        list += term + ", ";
        kept += "\u3001" + term;
    }
    list += "apples";
    // The list has 20,001 entries, and the check must report nothing and finish well within the
    // run's time limit.
    EXPECT_EQ(has_quality_problem(list, kept), 0u);
}

}  // namespace
}  // namespace zvk
