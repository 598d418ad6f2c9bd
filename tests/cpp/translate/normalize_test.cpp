// Normalisation of translated texts and restoring the list markers their
// sources start with.
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "translate/normalize.h"
#include "translate/proper_names.h"

namespace zvk {
namespace {

// Each row is one input to normalize_translated_text. A "part" word or 部分 followed by one or two
// digits becomes 第 N 部分, with any outer white space or leading bullet kept. Full-width digits come
// out as ASCII digits. The rows further down show when the digits are not taken as a part number:
// three digits, or digits that go on as a letter, a percent sign, a decimal point or a thousands
// comma. In those rows the text around the digits is left as written. For example, "部分 3.5倍" stays
// as it is, while "部分 3." becomes "第 3 部分.".
TEST(Normalize, TranslatedTextTable) {
    struct Row {
        const char* name;
        const char* in;
        const char* want;
    } rows[] = {
        {"lone part number", "Part 3", "第 3 部分"},
        {"lone part number keeps outer white space", "  PART12 ", "  第 12 部分 "},
        {"letter after part", "Party 3", "Party 3"},
        {"part word in Chinese", "这是 part 的一个", "这是 部分 的一个"},
        {"partial, apart and URL part stay",
         "partial 与 apart 见 https://x.org/part 和 www.part.cn", "partial 与 apart 见 https://x.org/part 和 www.part.cn"},
        {"part before a digit", "见part2节", "见部分2节"},
        {"part in capitals", "见 PART 二", "见 部分 二"},
        {"part glued to a URL", "parthttp://a 中", "parthttp://a 中"},
        {"part then heading order", "Part 3 概述", "第 3 部分 概述"},
        {"ordinal heading spaced", "第3部分：方法", "第 3 部分：方法"},
        {"ordinal heading loose spaces", "第  7   部分", "第 7 部分"},
        {"bullet stays in front", "• 部分 2", "• 第 2 部分"},
        {"hyphen bullet stays in front", "  -  部分2 综述", "  -  第 2 部分 综述"},
        {"full-width digit", "部分 ３", "第 3 部分"},
        {"ideograph after the digits", "部分3概述", "第 3 部分概述"},
        {"no CJK, no part number", "  Plain English text. ", "  Plain English text. "},
        // A number longer than two digits is no part number.
        {"three digits after part", "Part 123", "部分 123"},
        {"three full-width digits", "部分 １２３", "部分 １２３"},
        {"three digits in an ordinal heading", "第 123 部分", "第 123 部分"},
        // The digits begin a measure or a name, not a heading.
        {"digits then a letter", "部分3D模型", "部分3D模型"},
        {"digits then a percent sign", "部分 30%的用户", "部分 30%的用户"},
        {"digits then a full-width percent sign", "部分 30％的用户", "部分 30％的用户"},
        {"digits then a decimal point", "部分 3.5倍", "部分 3.5倍"},
        {"digits then a thousands comma", "部分 1,000人", "部分 1,000人"},
        {"third digit of mixed widths", "部分 1２3", "部分 1２3"},
        {"mixed widths read as one number", "部分 1２", "第 12 部分"},
        {"point that ends a sentence", "部分 3.", "第 3 部分."},
        {"comma after the number", "部分 3，见下", "第 3 部分，见下"},
        {"no digits after part", "部分内容", "部分内容"},
        {"ordinal without part", "第3章", "第3章"},
        {"empty", "", ""},
    };
    // Rows are independent of each other, and streaming the row's name makes a failed expectation
    // point to its row.
    for (const Row& r : rows) EXPECT_EQ(normalize_translated_text(r.in), r.want) << r.name;
}

// take_leading_digits reads at most two leading digits, which may be ASCII or full-width, and
// returns them as ASCII with the rest of the input untouched. For example, "123" splits into "12"
// and "3". An input with no leading digit gives nullopt, and so does the empty input.
TEST(Normalize, LeadingDigits) {
    struct Row {
        const char* in;
        bool found;
        const char* digits;
        const char* rest;
    } rows[] = {
        {"12 x", true, "12", " x"},   {"123", true, "12", "3"},  {"１２３", true, "12", "３"},
        {"7部分", true, "7", "部分"}, {"x1", false, "", ""},     {"", false, "", ""},
        {"9１", true, "91", ""},
    };
    for (const Row& r : rows) {
        const auto got = take_leading_digits(r.in);
        // ASSERT returns from the test when presence disagrees, so got is never dereferenced below
        // when it holds nullopt.
        ASSERT_EQ(got.has_value(), r.found) << r.in;
        if (!got) continue;
        EXPECT_EQ(got->digits, r.digits) << r.in;
        EXPECT_EQ(got->rest, r.rest) << r.in;
    }
}

// Only a bullet from the source is put back: "•", a U+F0B7 bullet shown as U+25A0, or a hyphen
// with a space after it. The source's indentation is dropped. A bullet the translation already has
// is kept, with its leading white space trimmed.
TEST(Normalize, RestoreLeadingBullet) {
    struct Row {
        const char* name;
        const char* source;
        const char* translation;
        const char* want;
    } rows[] = {
        {"bullet put back", "• Item", "项目", "• 项目"},
        {"private-use bullet becomes a square", "\uf0b7 Item", "项目", "\u25a0 项目"},
        {"hyphen bullet", "  - Item", "项目", "- 项目"},
        {"translation keeps its bullet, loses its white space", "• Item", "  ◦ 项目", "◦ 项目"},
        {"empty translation", "• Item", "", "• "},
        {"source without bullet", "Item", "  项目", "  项目"},
        {"hyphen glued to a word is no bullet", "-Item", "项目", "项目"},
    };
    // A source with no bullet, including "-Item" where the hyphen touches the word, returns the
    // translation exactly, white space included.
    for (const Row& r : rows) EXPECT_EQ(restore_leading_bullet(r.source, r.translation), r.want) << r.name;
}

// A one- or two-digit label ending in ".", ")" or a space goes in front of the translation, after
// the translation's own leading white space. A translation that already starts with a digit is
// left as it is, as is a decimal such as "1.5" or a three-digit number. A label moved to the end
// of the translation is not added a second time. A trailing digit that ends a longer number, a
// version or a word is not the label, so in those rows the label still goes in front.
TEST(Normalize, RestoreLeadingNumber) {
    struct Row {
        const char* name;
        const char* source;
        const char* translation;
        const char* want;
    } rows[] = {
        {"number put back", "1. Introduction", "引言", "1. 引言"},
        {"parenthesis label", " 12) Setup ", "设置", "12) 设置"},
        {"bare number label", "3 Methods", "方法", "3 方法"},
        {"translation has the label", "1. Introduction", "1. 引言", "1. 引言"},
        {"translation starts with another digit", "1. Introduction", "2 引言", "2 引言"},
        {"decimal number is no label", "1.5 million", "150万", "150万"},
        {"white space kept in front", "1. Introduction", "  引言", "  1. 引言"},
        {"empty translation", "2) Results", "", "2) "},
        {"three digits", "123 Main", "主要", "主要"},
        // Not lost but moved: put back, it would read twice.
        {"label at the end", "2 Constructing the corpus", "构建语料库2", "构建语料库2"},
        {"label at the end, spaces around", "2) Results", " 结果 2) ", " 结果 2) "},
        {"dotted label at the end", "1. Introduction", "引言1.", "引言1."},
        {"the end of another number stays", "2 Results", "共12", "2 共12"},
        {"the end of a version stays", "2 Setup", "版本1.2", "2 版本1.2"},
        {"the end of a word stays", "2 Setup", "使用Python2", "2 使用Python2"},
        {"a translation that is only the label", "2 Results", "2", "2"},
    };
    // The empty-translation row shows the label and its space are added even when there is no text
    // after them: "2) ".
    for (const Row& r : rows) EXPECT_EQ(restore_leading_number(r.source, r.translation), r.want) << r.name;
}

// Item labels are "(1)", "(b)", "(iv)", "[D1]" or "[RQ2]" at the start of the source, optionally
// after a bullet, and followed by a word space. The label is inserted after the bullet and any
// leading white space of the translation. The translation counts as already holding the label in
// these cases: the same label in full-width or lenticular brackets, the label bare before a
// closing bracket, or a short non-empty bracket at the start such as "（一）". Empty brackets, a long
// bracket, another number or another code do not count.
TEST(Normalize, RestoreLeadingItemLabel) {
    struct Row {
        const char* name;
        const char* source;
        const char* translation;
        const char* want;
    } rows[] = {
        {"parenthesised number put back", "(1) Machines are typically", "机器通常", "(1) 机器通常"},
        {"number folded into the sentence", "(2) Commodity hardware", "商品2硬件", "(2) 商品2硬件"},
        {"after the bullet", "• [D1] Augment citations", "• 增强引用", "• [D1] 增强引用"},
        {"bullet glued to the translation", "• [D1] Augment citations", "•增强引用", "• [D1] 增强引用"},
        {"coded label alone", "[RQ2] How do readers", "读者如何", "[RQ2] 读者如何"},
        {"letter label", "(b) the second case", "第二种情况", "(b) 第二种情况"},
        {"roman label", "(iv) Results hold", "结果成立", "(iv) 结果成立"},
        {"item quoting its example", "(ii) \u201CChicago, Illinois\u201D", "\u201C芝加哥\u201D",
         "(ii) \u201C芝加哥\u201D"},
        {"white space kept in front", "(3) A cluster", "  集群", "  (3) 集群"},
        {"kept as it was", "(1) Machines", "(1) 机器", "(1) 机器"},
        {"kept in full-width parentheses", "(1) Machines", "（1）机器", "（1）机器"},
        {"kept in lenticular brackets", "• [D1] Augment", "• 【D1】增强", "• 【D1】增强"},
        {"kept bare", "(3) A cluster", "3）集群", "3）集群"},
        {"translated in its brackets", "(i) Models 1 and 2", "（一）模型1和2", "（一）模型1和2"},
        {"empty brackets are no label", "(1) Machines", "()机器", "(1) ()机器"},
        {"a long bracket is no label", "(1) Machines", "（通常的双处理器机器）", "(1) （通常的双处理器机器）"},
        {"another number is no copy", "(1) Machines", "12台机器", "(1) 12台机器"},
        {"other code is no copy", "[D1] Discover", "D12 发现", "[D1] D12 发现"},
        // Not item labels: left to the translator.
        {"digits in square brackets are a citation", "[4] showed that", "文献显示", "文献显示"},
        {"three digits", "(123) Main", "主要", "主要"},
        {"capital letter in parentheses", "(A) Main", "主要", "主要"},
        {"lower-case code in square brackets", "[d1] Main", "主要", "主要"},
        {"no word space after the label", "(1)Machines", "机器", "机器"},
        {"a number after the label", "(1) 2 machines", "两台机器", "两台机器"},
        {"a quoted number after the label", "(1) \u201C2\u201D machines", "两台机器", "两台机器"},
        {"a word in parentheses", "(mix) of both", "两者", "两者"},
        {"label mid-sentence", "Machines (1) fail", "机器失败", "机器失败"},
    };
    // The rows after the "Not item labels" comment show what the test expects to be left alone:
    // digit-only square brackets (read as citations), three digits, a capital letter, a lower-case
    // code, a label with no space after it, a label followed by a number, and a label in
    // mid-sentence. In all of these the translation comes back unchanged.
    for (const Row& r : rows) EXPECT_EQ(restore_leading_item_label(r.source, r.translation), r.want) << r.name;
}

// A source that ends in an en or em dash followed by a code such as "P2" has that ending appended
// to the translation. The translation's trailing white space is trimmed first, then one space, the
// dash and the code are added, with the spacing between dash and code as the source wrote it. If
// the translation ends with dashes and a translated code carrying the same number, that ending is
// replaced by the source's form. For example, "——参与者12" becomes " – P12".
TEST(Normalize, RestoreClosingAttribution) {
    struct Row {
        const char* name;
        const char* source;
        const char* translation;
        const char* want;
    } rows[] = {
        {"attribution put back", "\u201cIs it related?\u201d \u2013 P2", "\u201c有关吗？\u201d", "\u201c有关吗？\u201d \u2013 P2"},
        {"em dash, trailing white space", "\u201cIt helps.\u201d \u2014 P12 ", "有帮助。  ", "有帮助。 \u2014 P12"},
        {"no space after the dash", "it helps. \u2013P3", "有帮助。", "有帮助。 \u2013P3"},
        {"kept by the translation", "it helps.\u201d \u2013 P3", "有帮助。\u201d\u2014\u2014P3", "有帮助。\u201d\u2014\u2014P3"},
        {"another code is no copy", "it helps. \u2013 P3", "P31有帮助", "P31有帮助 \u2013 P3"},
        {"the attribution alone is its own translation", " \u2013 P5 ", "\u2013 译文", "\u2013 P5"},
        // The code written in the translator's letters keeps its number
        // once: after a dash the source's code takes its place.
        {"code translated after a dash", "\u201cIt helps.\u201d \u2013 P3", "\u201c有帮助。\u201d \u2013 译文3 ",
         "\u201c有帮助。\u201d \u2013 P3"},
        {"code translated after em dashes", "it helps. \u2013 P12", "有帮助。\u2014\u2014参与者12",
         "有帮助。 \u2013 P12"},
        {"code's number closing the sentence", "it helps. \u2013 P3", "有帮助3", "有帮助3"},
        {"a longer number is no copy", "it helps. \u2013 P3", "增长了13", "增长了13 \u2013 P3"},
        {"a decimal is no copy", "it helps. \u2013 P3", "增长了1.3", "增长了1.3 \u2013 P3"},
        // Not attributions: left to the translator.
        {"a range of codes", "pages 1\u2013P3", "页", "页"},
        {"a name", "it helps. \u2013 Smith", "有帮助", "有帮助"},
        {"no dash", "participant P3", "参与者", "参与者"},
        {"hyphen-minus", "it helps - P3", "有帮助", "有帮助"},
    };
    // The attribution is left out when the translation already has the same code after its dashes
    // or simply ends with the code's number, as in "有帮助3". It is also left out when the source's
    // dash begins a range, is followed by a name, is missing, or is a hyphen-minus.
    for (const Row& r : rows) EXPECT_EQ(restore_closing_attribution(r.source, r.translation), r.want) << r.name;
}

TEST(Normalize, FixProperNameLine) {
    // label25 and label24 count characters, not bytes: each 编 takes three UTF-8 bytes, so label24
    // is 72 bytes long. At 24 characters the label's colon becomes U+FF1A, while at 25 it stays
    // ":".
    std::string label25;
    for (int i = 0; i < 25; ++i) label25 += "编";
    std::string label24;
    for (int i = 0; i < 24; ++i) label24 += "编";
    struct Row {
        std::string name;
        std::string source;
        std::string translation;
        // A source of capitalised name words comes back trimmed, whatever the translation says.
        // With "Label: Name", the part after the translation's last colon is replaced by the
        // source's name. The colon becomes full-width unless the label ends in a digit, is Latin,
        // or is 25 or more characters long. The space after the colon is dropped, except where the
        // name is already present.
        std::string want;
    } rows[] = {
        {"department name whatever the translation", "  Special Sales Department ", "特别销售部门", "特别销售部"},
        {"name phrase returned trimmed", " John Smith ", "约翰·史密斯", "John Smith"},
        {"label colon and name after it", "Editor: John Smith", "编辑: 约翰·史密斯", "编辑：John Smith"},
        {"full-width colon in the translation", "Editor: John Smith", "编辑：约翰", "编辑：John Smith"},
        {"name already in the translation", "Editor: John Smith", "编辑: John Smith", "编辑： John Smith"},
        {"last colon of the translation taken", "Editor: John Smith", "甲：乙: 约翰", "甲：乙:John Smith"},
        {"and list of author names kept", "and John Smith", "  和约翰", "and John Smith"},
        // A phrase of five name words is no author's name (four at most).
        {"and list", "and Ann Bea Cid Dee Eve", "  和安", "  和 Ann Bea Cid Dee Eve"},
        {"and list without 和", "and Ann Bea Cid Dee Eve", "与安", "与安"},
        {"and list name already there", "and Ann Bea Cid Dee Eve", "和 Ann Bea Cid Dee Eve 等",
         "和 Ann Bea Cid Dee Eve 等"},
        {"no colon, no and", "Hello there", "你好", "你好"},
        {"name part is no name", "Editor: the team", "编辑: 团队", "编辑: 团队"},
        {"name part too long", "Editor: Ann Bea Cid Dan Eve Fay", "编辑: 六人", "编辑: 六人"},
        {"label ending in a digit keeps its colon", "Room 12: John Smith", "房间12: 约翰", "房间12:John Smith"},
        {"label of 25 characters keeps its colon", "Editor: John Smith", label25 + ": 约翰",
         label25 + ":John Smith"},
        {"label of 24 characters", "Editor: John Smith", label24 + ": 约翰", label24 + "\uFF1AJohn Smith"},
        {"Latin label keeps its colon", "Editor: John Smith", "Ed: Jon", "Ed:John Smith"},
        {"no colon in the candidate", "Editor: John Smith", "约翰", "约翰"},
    };
    // Passing an empty LowerCaseWords means the document supplies no lower-case words, so no
    // capitalised word can be ruled out as a name.
    for (const Row& r : rows) EXPECT_EQ(fix_proper_name_line(r.source, r.translation, {}), r.want) << r.name;
}

// A capitalised line is a name only while the document does not write all
// its words in lower case elsewhere: a heading such as "Worker Failure" over
// a paragraph on failed workers is English to translate.
TEST(Normalize, FixProperNameLineAgainstDocumentWords) {
    // Only the source fields are filled in. The first record writes "worker", "failure" and
    // "master" in lower case, which makes "Worker Failure" and "Master Failure" headings to
    // translate. "Smith" is never written small, so any line holding it stays a name.
    std::vector<TranslationRecord> records(2);
    records[0].source = "If a worker fails, (failure, master) the master resets its tasks, s of a.";
    records[1].source = "John Smith";
    // The lone "s" and "a" put single letters into the word set, yet the row "A. S." still expects
    // the name to be kept: initials are not checked against the words.
    const LowerCaseWords words = lower_case_words_of(records);
    struct Row {
        const char* name;
        const char* source;
        const char* translation;
        const char* want;
    } rows[] = {
        {"every word written small: a heading", "Worker Failure", "工作节点故障", "工作节点故障"},
        {"punctuation around the words", "Master Failure", "主节点故障", "主节点故障"},
        {"one word never written small: a name", "Worker Smith", "沃克·史密斯", "Worker Smith"},
        {"a name the document never writes small", "John Smith", "约翰·史密斯", "John Smith"},
        {"initials are no words", "A. S.", "阿·斯", "A. S."},
        {"name part after a label", "Editor: Master Failure", "编辑: 主节点故障", "编辑: 主节点故障"},
        {"name part after a label that is a name", "Editor: John Smith", "编辑: 约翰", "编辑：John Smith"},
        {"and list of ordinary words", "and Master Failure", "和主节点故障", "和主节点故障"},
    };
    for (const Row& r : rows) EXPECT_EQ(fix_proper_name_line(r.source, r.translation, words), r.want) << r.name;
}

// A title-case line over a paragraph is its heading when some of its words
// are ordinary words of the document, though others never appear in lower
// case ("Wrestling"); a name over a paragraph has no such word, and a line
// over another short line (an author over the next) heads nothing.
TEST(Normalize, FixProperNameLineOverAParagraph) {
    // The paragraph writes "hand", "right" and "life" in lower case. Each line is recorded with
    // the page it stands on, so the test can set lines over a paragraph, over another short line,
    // or at the end of a page.
    const std::string paragraph = "Take hold of each other's right hand and the life of the game begins.";
    const std::vector<std::pair<std::uint32_t, std::string>> lines = {
        {0, "Hand Wrestling"}, {0, paragraph},     {0, "Thomas Jefferson"}, {0, paragraph},
        {1, "Andrew Head"},    {1, "Kyle Lo"},     {1, "Hospital, Malawi"}, {1, paragraph},
        {1, "Right Wrestling"}, {2, paragraph},    {2, "Life's Mirror"},    {2, "by Madeline Bridges"},
        {2, "Mirror Smith's"}, {3, "Sahand Negahban"},
        {3, "Department of EECS, University of California, Berkeley, CA 94720, USA"}};
    std::vector<TranslationRecord> records;
    // The aggregate fills id, page index, glyph ids, source and translated text, in that order, as
    // the record comparison in the outcome tests also uses.
    for (const auto& [page, source] : lines) records.push_back({0, page, {}, source, source});
    // This page-4 record writes "mirror", "head" and "sahand" in lower case. That makes "Life's
    // Mirror" a line of ordinary words, while "Andrew Head" and "Sahand Negahban" are still
    // expected to stay names: the first stands over "Kyle Lo" and the second over an affiliation
    // line.
    records.push_back({0, 4, {}, "a mirror of the head, sahand n@eecs.berkeley.edu", ""});
    const LowerCaseWords words = lower_case_words_of(records);
    struct Row {
        const char* name;
        const char* source;
        const char* translation;
        const char* want;
    } rows[] = {
        {"a heading with an ordinary word", "Hand Wrestling", "掰手腕", "掰手腕"},
        {"a name over a paragraph", "Thomas Jefferson", "托马斯", "Thomas Jefferson"},
        {"a name over a name", "Andrew Head", "安德鲁", "Andrew Head"},
        {"a place with its country", "Hospital, Malawi", "医院", "Hospital, Malawi"},
        {"the paragraph on the next page", "Right Wrestling", "右", "Right Wrestling"},
        {"a possessive of an ordinary word", "Life's Mirror", "人生之镜", "人生之镜"},
        {"a possessive of a name", "Mirror Smith's", "镜", "Mirror Smith's"},
        {"a name over an affiliation", "Sahand Negahban", "萨汉德", "Sahand Negahban"},
    };
    for (const Row& r : rows) EXPECT_EQ(fix_proper_name_line(r.source, r.translation, words), r.want) << r.name;
}

// Words are split on spaces, tabs and the no-break space U+00A0. Brackets, commas and full stops
// around a word are stripped, but inner hyphens and apostrophes are kept. Capitalised words such
// as "The" and "Master" do not enter the set, so "master" is absent.
TEST(Normalize, LowerCaseWordsOfRecords) {
    std::vector<TranslationRecord> records(2);
    records[0].source = "The (worker, failed\u00A0and) re-executes it's";
    records[1].source = "  Master\tfailure.  ";
    const LowerCaseWords words = lower_case_words_of(records);
    const std::unordered_set<std::string> want = {"worker", "failed", "and", "re-executes", "it's", "failure"};
    EXPECT_EQ(words.small, want);
}

}  // namespace
}  // namespace zvk
