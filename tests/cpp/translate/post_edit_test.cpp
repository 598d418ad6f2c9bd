// The last post-edit of a translated segment: each step on the faults it
// mends, and the steps that end the edit early.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "translate/normalize.h"
#include "translate/post_edit.h"
#include "translate/section_labels.h"

namespace zvk {
namespace {

// One row for post_edit_translation: a label printed when the row fails, the source segment, the
// translation handed in, and the exact text expected back.
struct Row {
    const char* name;
    const char* source;
    const char* translation;
    const char* want;
};

// Each row goes through post_edit_translation on its own. EXPECT_EQ, not ASSERT, so a failing row
// prints its name and the rows after it still run.
void expect_rows(std::initializer_list<Row> rows) {
    for (const Row& r : rows) EXPECT_EQ(post_edit_translation(r.source, r.translation), r.want) << r.name;
}

// starts_with_word ignores case, and in these rows only a following ASCII letter stops a match:
// "Notes" and "not" fail, while a digit ("NOTE2"), a non-ASCII letter ("Noteé"), a colon or the
// end of the text all count as the word's end.
TEST(PostEdit, StartsWithWord) {
    struct Case {
        const char* text;
        const char* word;
        bool want;
    } cases[] = {
        {"Note: x", "note", true}, {"Notes", "note", false}, {"note", "note", true},
        {"not", "note", false},    {"NOTE2", "note", true},  {"Note\u00e9", "note", true},
    };
    for (const Case& c : cases) EXPECT_EQ(starts_with_word(c.text, c.word), c.want) << c.text;
}

// The source comes back when it is a bare Part or Chapter word with an optional number on either
// side, and the translation is empty or one CJK character with white space around it. For example,
// "CHAPTER 12" with " 章 " gives "CHAPTER 12". A Roman numeral, a third word, a Latin character or
// a fuller translation such as "第3章" lets the translation through.
TEST(PostEdit, PartAndChapterHeadings) {
    expect_rows({
        {"word alone keeps the source", "Part", "第部分", "Part"},
        {"empty translation of a word alone", "Part", "", "Part"},
        {"one CJK character", "Chapter 3", "章", "Chapter 3"},
        {"one CJK character among white space", "CHAPTER 12", " 章 ", "CHAPTER 12"},
        {"number first", "3 Part", "部", "3 Part"},
        {"full translation goes on", "Chapter 3", "第3章", "第3章"},
        {"roman numeral is no heading", "Part IV", "部", "部"},
        {"three words are no heading", "Part 3 Overview", "部", "部"},
        {"one Latin character goes on", "Part 3", "x", "x"},
    });
}

// Tags are renamed only when the source holds nothing but tags. They are matched ignoring case,
// opening and closing alike. After a rename nothing else runs, so "（attention）" survives in the
// second row but is stripped in the "<foo>" row, where no table tag matched. A tag with an inner
// space is not matched.
TEST(PostEdit, PromptTags) {
    expect_rows({
        {"tag named in Chinese", "<instruction>", "<instruction>", "<指令>"},
        {"case ignored, nothing later runs", "<instruction>", "<Instruction> 注意力（attention）",
         "<指令> 注意力（attention）"},
        {"closing tag", "</instruction>", "</Instruction>", "</指令>"},
        {"several tags", " <persona> <outputformat> ", "<PERSONA>角色<OutputFormat>", "<角色>角色<输出格式>"},
        {"source with words leaves tags alone", "<instruction> Summarise", "<instruction> 总结",
         "<instruction> 总结"},
        {"no table tag: the other steps run", "<instruction>", "<foo>注意力（attention）", "<foo>注意力"},
        {"tag with a space is no tag", "<instruction>", "< instruction>", "< instruction>"},
    });
}

// A translation with no Chinese characters, such as kana or English only, comes back untouched.
// The other rows pin fixed phrases. "高 stakes" becomes "高风险" only when the source has lower-case
// "high stakes" or "high-stakes". A figure number is moved behind "图" only when it has two parts
// and no spaces: "如12.34图" becomes "如图12.34". "属性和属性" becomes "属性和特性" only when the source names
// properties too. A formula that the source also puts in parentheses is kept.
TEST(PostEdit, ChineseGateAndFixedPhrases) {
    expect_rows({
        {"kana only comes back unchanged", "Note: high stakes attributes and properties", "Note: カナ 42",
         "Note: カナ 42"},
        {"English only comes back unchanged", "Note: keep", "Note: keep (the answer short)",
         "Note: keep (the answer short)"},
        {"gloss reduced", "the LLM", "大型语言模型（Large Language Model, LLM）", "大型语言模型（LLM）"},
        {"a formula the source holds in parentheses stays", "one can get acceleration (\u00e4 > 0) without",
         "得到加速 (\u00e4 > 0) 而不", "得到加速 (\u00e4 > 0) 而不"},
        {"medium", "Medium article", "中篇（Medium）文章", "Medium文章"},
        {"medium, ASCII parentheses", "Medium article", "中篇(Medium)文章", "Medium文章"},
        {"name dropped", "x", "链（莱格链）与(莱格链)", "链与"},
        {"high stakes with trailing space", "high-stakes decisions", "高 stakes 决策", "高风险决策"},
        {"high stakes glued", "high stakes", "高stakes决策", "高风险决策"},
        {"High stakes is another case", "High stakes", "高 stakes 决策", "高 stakes 决策"},
        {"figure reference reordered", "x", "如1.2图所示", "如图1.2所示"},
        {"long figure numbers", "x", "如12.34图", "如图12.34"},
        {"figure reference with spaces stays", "x", "如 1.2 图", "如 1.2 图"},
        {"figure reference without point stays", "x", "如1图", "如1图"},
        {"figure reference without second number stays", "x", "如1.图", "如1.图"},
        {"attributes and properties", "Attributes and Properties", "属性和属性", "属性和特性"},
        {"attributes without properties", "attributes", "属性和属性", "属性和属性"},
    });
}

// These rows start the source with a callout word such as "Note:", "Warning", "TIP" or
// "Definition:". A polite "请注意，", a leftover "Note: ", a plain space or an ASCII colon after the
// label turns into the label plus "：". For example, "警告 小心" becomes "警告：小心". A label standing
// alone, a translation without the label, or a source starting "Notes" is left as it is.
TEST(PostEdit, CalloutLabels) {
    expect_rows({
        {"polite form", "Note: keep the answer short.", "请注意，保持简短。", "注意：保持简短。"},
        {"English word left", "Note: keep the answer short.", "Note: 保持简短。", "注意：保持简短。"},
        {"label alone stays", "Note: keep the answer short.", "注意", "注意"},
        {"Notes triggers nothing", "Notes: keep it short.", "请注意，保持简短。", "请注意，保持简短。"},
        {"warning with space", "  Warning: hot", "警告 小心", "警告：小心"},
        {"tip already in form", "TIP 1", "提示：试试", "提示：试试"},
        {"definition first in table order", "Definition: x", "定义:一个", "定义：一个"},
        {"translation without the label stays", "Note: x", "保持简短", "保持简短"},
    });
}

// "INSTRUCTION:" already opens with an alias ("说明："), so the text stays, while "OUTPUT:" gets
// "输出：" put in front. "股票 N ：" closes up to "股票N：" with any of the three colon forms, but only
// with digits and a colon. A final "请求" after "用户" goes unless the source has "Request" or the
// pair is not at the end. A dangling " at" goes only when the source ends in "at"; the spaces
// after it stay.
TEST(PostEdit, SectionLabelStockUserAndAt) {
    expect_rows({
        {"section label alias", "INSTRUCTION: Summarise", "说明：总结", "说明：总结"},
        {"section label put in front", "OUTPUT: JSON", "输出结果为JSON", "输出：输出结果为JSON"},
        {"stock label", "x", "股票 3 ：", "股票3："},
        {"stock label in a sentence", "x", "股票 12 : 上涨", "股票12：上涨"},
        {"stock label with the other colon", "x", "股票7\ufe55 跌", "股票7：跌"},
        {"stock without colon stays", "x", "见股票3", "见股票3"},
        {"stock without digits stays", "x", "股票：涨", "股票：涨"},
        {"user request", "Send it to the user", "发给用户请求", "发给用户"},
        {"request in the source", "Request: send it to the user", "发给用户请求", "发给用户请求"},
        {"user not at the end", "user guide", "用户请求指南", "用户请求指南"},
        {"dangling at", "available at", "可在 at  ", "可在  "},
        {"at without space before", "available at", "可在at", "可在at"},
        {"source not ending in at", "look at it", "看 at", "看 at"},
    });
}

TEST(PostEdit, WholeChainKeepsTextValid) {
    // The rewriter's chain on texts made of the pieces the edits look for:
    // edits that cut or copy by bytes must never split a character.
    const std::vector<std::string> pieces = {
        "Part", "part", " ", "\u3000", "3", "\uff13", "部分", "第", "•", "\uf0b7", "- ", "1. ", "(", ")",
        "\uff08", "\uff09", "LLM", "attention", "如", "1.2", "图", "股票", ":", "\uff1a", "<", ">", "/",
        "instruction", "Note", "注意", "请", "高 stakes", "\u201c", "\u201d", "\"", "-", "中", "文",
        "John Smith", "and ", "INSTRUCTION", "说明", "https://a.cn/x", "at", "user", "\xff"};
    // The fixed seed makes the 20000 pairs the same on every run, so a failure can be replayed
    // from the source and translation it prints.
    std::mt19937 random(112);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    // Zero to fourteen pieces, so an empty source or translation comes up too.
    std::uniform_int_distribution<int> length(0, 14);
    for (int round = 0; round < 20000; ++round) {
        std::string source;
        std::string translation;
        for (int n = length(random); n > 0; --n) source += pieces[pick(random)];
        for (int n = length(random); n > 0; --n) translation += pieces[pick(random)];
        // A lone 0xFF byte stands for broken input: the output may hold it
        // only where the input did.
        const bool valid = is_valid_utf8(source) && is_valid_utf8(translation);
        // Each step's output feeds the next, so a byte-level cut in any step still reaches the
        // final check.
        std::string text = normalize_translated_text(remove_cjk_hyphens(translation));
        text = restore_leading_bullet(source, text);
        text = restore_leading_number(source, text);
        text = fix_proper_name_line(source, text, {});
        text = post_edit_translation(source, text);
        text = post_edit_section_label(source, text);
        // These two steps take the raw translation, and their results are appended so that their
        // output is checked as well.
        text += drop_long_english_runs(translation) + tidy_quotes_and_spaces(translation);
        // A 0xFF piece in either input skips the check; with two valid inputs the output must be
        // valid UTF-8.
        if (valid) {
            ASSERT_TRUE(is_valid_utf8(text)) << source << " | " << translation;
        }
    }
}

}  // namespace
}  // namespace zvk
