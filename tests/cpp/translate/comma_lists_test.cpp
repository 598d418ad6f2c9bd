#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "translate/comma_lists.h"

namespace zvk {
namespace {

// Seven short items without technical terms, and its translations.
constexpr const char* kFruit = "apples, pears, plums, figs, limes, dates, kiwis";
constexpr const char* kFruitSeven = "苹果、梨、李子、无花果、青柠、枣、猕猴桃";
// Seven names that must all stay as they are.
constexpr const char* kNames = "Go, Ada, Nix, Mozilla, PyTorch, GitHub, LaTeX";
// Lists with a compound of a code and a word.
constexpr const char* kFuels = "*Other includes wind, solar, biomass, landfill gas, fuel oil, pet coke, and net DC-tie imports.";
constexpr const char* kParts = "tools, jigs, molds, fixtures, gauges, clamps, and 3D-printed parts";
// Eight sources of energy, the last one after "and".
constexpr const char* kEnergy = "solar, wind, hydro, nuclear, coal, lignite, gas, and oil";

TEST(CommaLists, ItemsLost) {
    struct Case {
        const char* name;
        const char* source;
        const char* translation;
        bool lost;
    };
    const Case cases[] = {
        {"all kept", kFruit, kFruitSeven, false},
        {"one item lost", kFruit, "苹果、梨、李子、无花果、青柠、枣", false},
        {"two items lost", kFruit, "苹果、梨、李子、无花果、青柠", true},
        {"full-width commas", kFruit, "苹果，梨，李子，无花果，青柠", true},
        {"ASCII commas", kFruit, "苹果, 梨, 李子, 无花果, 青柠, 枣", false},
        {"merged into one", kFruit, "各种水果", true},
        {"five commas", "apples, pears, plums, figs, limes, dates", "水果", false},
        {"six commas, five items", "apples, pears, , plums, figs, limes,", "水果", false},
        {"no CJK in the translation", kFruit, "apples and pears", false},
        {"kana counts as CJK", kFruit, "リンゴ", true},
        {"one sentence break", "apples, pears, plums, e.g. figs, limes, dates, kiwis", "水果", true},
        {"two sentence breaks", "apples, pears, e.g. plums, e.g. figs, limes, dates, kiwis", "水果", false},
        {"question and line breaks", "apples? pears, plums, figs.\nlimes, dates, kiwis, melons, lemons", "水果", false},
        {"half the items end in years", "Smith 2019, Lee 2020, Wang 2021, Chen 2018, apples, pears, plums", "文献",
         false},
        {"fewer than half end in years", "Smith 2019, Lee 2020, Wang 2021, apples, pears, plums, figs", "文献",
         true},
        // An author line's raised affiliation numbers are numbers too.
        {"author line with raised notes", "Ann Costas\u00b9,\u00b2,\u2075, Rod Perin\u00b3,\u2075, Henry Mark\u00b3 & "
                                          "Chris Koch\u00b9,\u2074", "\u4f5c\u8005", false},
        // Commas that group the digits of a number are no list commas: a
        // sentence of figures with a few places and states is prose.
        {"thousands commas in a sentence",
         "100,000 population; Rhode Island, 162.4 per 100,000), these states had the lowest stroke rates (New York, "
         "29.7 per 100,000 population; Rhode Island, 31.4 per 100,000). However, certain southern states with high "
         "CHD rates also had high stroke rates (Arkansas, Oklahoma, and Tennessee).",
         "每10万人口；罗得岛州，每10万人162.4），这些州的卒中率最低（纽约州，每10万人口29.7；罗得岛州，"
         "每10万人31.4）。然而，一些CHD发病率高的南部州卒中率也高（阿肯色州、俄克拉荷马州和田纳西州）。",
         false},
        {"a translation's grouped numbers add no items", kFruit, "苹果1,000、梨2,000、李子3,000、无花果、青柠", true},
        {"page ranges are numbers", "12-14, 15-17, 18-20, 21-23, apples, pears, plums", "页",
         false},
        {"two long items of seven", "apples, pears, plums, figs, limes, the dates of the palm tree, the kiwis of "
                                    "the south island", "水果", false},
        // Its six words are as many as those of the short items: still a list.
        {"one long item of seven", "apples, pears, plums, figs, limes, dates, the kiwis of the south island",
         "水果", true},
        // An enumeration inside running sentences: the long pieces hold
        // more words than the short ones and read as prose, so the count no
        // longer decides, only the terms do.
        {"enumeration in a sentence",
         "Additionally, an inline reference is a span in a paper that refers to another part of the paper, for "
         "example, references to figures, tables, equations, proofs, sections, or appendices. These often take on "
         "the form of:",
         "此外，内联引用是指向论文其他部分的片段。", false},
        // Cells of a feature table: long pieces of codes and operators,
        // no prose.
        {"table cells with long pieces",
         "arg, p-lemma, p-lemma - 1, a-pos ⊕ dir ⊕ path-len arg, p-lemma, a-lms-lemma, a-pos ⊕ dir "
         "⊕ path-len arg, p-lemma, path-len ⊕ dir",
         "参数", true},
        {"enumeration in a sentence, a term lost",
         "Additionally, an inline reference in GitHub is a span in a paper that refers to another part of the "
         "paper, for example, references to figures, tables, equations, proofs, sections, or appendices.",
         "此外，内联引用是指向论文其他部分的片段。", true},
        // Terms: the item count is equal, so only the terms decide.
        {"names kept", kNames, "Go、Ada、Nix、Mozilla、PyTorch、GitHub、LaTeX", false},
        {"a name translated", kNames, "Go、Ada、Nix、Mozilla、PyTorch、GitHub、乳胶", true},
        {"one item lost but a term with it", kNames, "Go、Ada、Nix、Mozilla、PyTorch、GitHub", true},
        {"term inside CJK text", kNames, "使用Go开发、Ada、Nix、Mozilla、PyTorch、GitHub、LaTeX", false},
        {"term only inside a longer name", kNames, "GoLand、Ada、Nix、Mozilla、PyTorch、GitHub、LaTeX", true},
        {"term with another case", kNames, "Go、Ada、Nix、Mozilla、PyTorch、Github、LaTeX", true},
        {"possessive gives the name", "apples, pears, plums, figs, limes, dates, GitHub's kiwis",
         "苹果、梨、李子、无花果、青柠、枣、GitHub的猕猴桃", false},
        {"possessive name lost", "apples, pears, plums, figs, limes, dates, GitHub's kiwis",
         "苹果、梨、李子、无花果、青柠、枣、吉特的猕猴桃", true},
        {"parenthesised acronym kept", "apples, pears, plums, figs, limes, dates (CNN), kiwis",
         "苹果、梨、李子、无花果、青柠、枣（CNN）、猕猴桃", false},
        {"parenthesised acronym lost", "apples, pears, plums, figs, limes, dates (CNN), kiwis", kFruitSeven, true},
        {"parenthesised words kept", "apples, pears, plums, figs, limes, dates, kiwis (see below)",
         "苹果、梨、李子、无花果、青柠、枣、猕猴桃（see below）", false},
        // Plain words in parentheses are prose: translated, never a term.
        {"parenthesised words translated", "apples, pears, plums, figs, limes, dates, kiwis (see below)",
         "苹果、梨、李子、无花果、青柠、枣、猕猴桃（见下文）", false},
        {"parenthesised capitalised words translated",
         "Part B Services, (includes physician, laboratory, imaging services), Durable Medical Equipment, "
         "Prosthetics, Orthotics and Supplies, Foreign Travel (including Canada and Mexico) and Shipboard Services",
         "B部分服务，（包括医师、实验室、影像服务），耐用医疗设备，假肢，矫形器和用品，国外旅行（包括加拿大和墨西哥）"
         "及船上服务",
         false},
        {"parenthesised glosses in a sentence translated",
         "This diagram, for instance, has 4 inputs (the little circles), with 4, 2, 4, and 4 strands, respectively; "
         "the output (the large circle) has 8 strands.",
         "例如，这个图有4个输入（小圆圈），分别有4、2、4和4条线；输出（大圆圈）有8条线。", false},
        {"parenthesised acronyms in a sentence lost",
         "The domains are hydrodynamics (HD), magneto hydrodynamics (MHD), gravity study (GRAV), particles "
         "simulation (PAR), shock simulation (SH), diffusion simulation (DIFF), and climate simulation (CLI).",
         "这些领域是流体力学（HD）、磁流体力学（MHD）、引力研究（GRAV）、粒子模拟（PAR）、激波模拟（SH）、扩散模拟、"
         "气候模拟（CLI）。",
         true},
        {"parenthesised word of nine letters", "apples, pears, plums, figs, limes, dates, kiwis (something)",
         kFruitSeven, false},
        {"unclosed parenthesis", "apples, pears, plums, figs, limes, dates, kiwis (CNN", kFruitSeven, true},
        {"ligature in the translation", "apples, pears, plums, figs, limes, dates (ProfileKit), kiwis",
         "苹果、梨、李子、无花果、青柠、枣（Pro\uFB01leKit）、猕猴桃", false},
        {"ligature in the source", "apples, pears, plums, figs, limes, dates (Pro\uFB01leKit), kiwis",
         "苹果、梨、李子、无花果、青柠、枣（ProfileKit）、猕猴桃", false},
        // A note mark after a full stop makes no dotted name of the word.
        {"note mark after the last item",
         "Paclitaxel is also used for the treatment of small cell lung, esophageal, bladder, head and neck, "
         "cervical, endometrial, gastric, and relapsed or refractory testicular cancer.[5]",
         "紫杉醇也用于治疗小细胞肺癌、食管癌、膀胱癌、头颈癌、宫颈癌、子宫内膜癌、胃癌以及复发或难治性睾丸癌。[5]", false},
        {"abbreviated place written out",
         "N. Wiener, “The Extrapolation, Interpolation and Smoothing of Stationary Time Series,” John Wiley & "
         "Sons, Inc., New York, N.Y., 1949.",
         "N. Wiener，《平稳时间序列的外推、内插和平滑》，John Wiley & Sons公司，纽约州纽约，1949。", false},
        {"dotted name lost",
         "apples, pears, plums, figs, limes, dates, kiwis from ClinicalTrials.gov", kFruitSeven, true},
        // The word of a compound of a code and a word is translated, and an
        // acronym of capitals with it may be written out; a number stays.
        {"code and word written out", kFuels, "*其他包括风能、太阳能、生物质、垃圾填埋气、燃料油、石油焦以及直流联络线净进口。",
         false},
        {"code and word kept", kFuels, "*其他包括风能、太阳能、生物质、垃圾填埋气、燃料油、石油焦以及DC-tie净进口。", false},
        {"code and word list, items lost", kFuels, "*其他包括风能、太阳能、生物质以及直流联络线净进口。", true},
        {"number of a compound kept", kParts, "工具、夹具、模具、固定装置、量规、夹钳以及3D打印零件", false},
        {"number of a compound lost", kParts, "工具、夹具、模具、固定装置、量规、夹钳以及打印零件", true},
        // A Chinese list joins items with conjunctions and semicolons too.
        {"items joined by conjunctions", kEnergy, "太阳能、风能、水电、核能、煤炭和褐煤、天然气与石油", false},
        {"items joined by conjunctions, items lost", kEnergy, "太阳能、风能、水电和石油", true},
        {"items parted by semicolons", kFruit, "苹果；梨；李子；无花果；青柠；枣；猕猴桃", false},
        // Items that are all terms are all there when their terms are, set
        // apart or not; an item of ordinary words leaves the count to decide.
        {"terms without separators", kNames, "工具：Go Ada Nix Mozilla PyTorch GitHub LaTeX", false},
        {"terms without separators, one lost", kNames, "工具：Go Ada Nix Mozilla PyTorch GitHub", true},
        {"ordinary items beside a term", "apples, pears, plums, figs, limes, dates, PyTorch", "水果和PyTorch", true},
    };
    for (const Case& c : cases) EXPECT_EQ(list_items_lost(c.source, c.translation), c.lost) << c.name;
}

// One term of each kind in a list; the translation loses each in turn.
TEST(CommaLists, EveryKindOfTermMustStay) {
    const std::vector<std::string> terms = {"Rust", "Node.js", "TCP/IP", "COVID-19", "3D-printed", "GPT4",
                                            "PyTorch"};
    std::string source;
    std::string kept = "工具";
    for (const std::string& term : terms) {
        source += term + ", ";
        kept += "、" + term;
    }
    source += "apples";
    ASSERT_FALSE(list_items_lost(source, kept));
    for (const std::string& term : terms) {
        std::string translation = kept;
        translation.replace(translation.find("、" + term), term.size() + 3, "、某");
        EXPECT_TRUE(list_items_lost(source, translation)) << term;
    }
}

TEST(CommaLists, VerbatimTerms) {
    struct Case {
        const char* token;
        std::optional<std::string> term;
    };
    const Case cases[] = {
        {"Go", "Go"},
        {"go", std::nullopt},
        {"Python,", "Python"},
        {";Mozilla:", "Mozilla"},
        {"Node.js", "Node.js"},
        {"U.S.", std::nullopt},  // letters that abbreviate words
        {"N.Y.", std::nullopt},
        {"e.g.", std::nullopt},
        {"Ph.D.", "Ph.D"},
        {"Qwen1.5", "Qwen1.5"},
        {"cancer.[5", std::nullopt},  // a note mark after a full stop
        {"3.14", std::nullopt},  // a dot, but no letter
        {"TCP/IP", "TCP/IP"},
        {"I/O", std::nullopt},   // the slash at byte 1; then rule of the slash stops it
        {"TCP/ip", std::nullopt},
        {"ABCDEFGHI/IP", std::nullopt},
        {"and/or", std::nullopt},
        {"COVID-19", "COVID-19"},
        {"3-D", "3-D"},
        {"3D-printed", "3D"},    // a code and a word: the code stays
        {"DC-tie", std::nullopt},  // an acronym of capitals and a word
        {"non-IID", std::nullopt},
        {"GPT-4-based", "GPT-4"},
        {"mid-2019", "2019"},
        {"k-NN", "k-NN"},        // a single letter is no word
        {"SARS-CoV-2", "SARS-CoV-2"},
        {"SARS-", std::nullopt},  // a word broken at the line end
        {"X-RAY", "X-RAY"},      // capitals after the hyphen
        {"X-ray", std::nullopt},
        {"well-known", std::nullopt},
        {"GPT4", "GPT4"},
        {"ResNet50", "ResNet50"},
        {"abc1", std::nullopt},  // no capital
        {"V2", std::nullopt},    // too short
        {"PyTorch", "PyTorch"},
        {"iOS", "iOS"},
        {"LaTeX", "LaTeX"},
        {"NASA", std::nullopt},  // no small letter
        {"Hello", std::nullopt},
        {"Ok", std::nullopt},    // fewer than 3 letters
        {"x", std::nullopt},
        {".,", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(verbatim_term_of(c.token), c.term) << c.token;
}

TEST(CommaLists, TermsAsWholeTokens) {
    struct Case {
        const char* text;
        const char* term;
        bool contained;
    };
    const Case cases[] = {
        {"使用Go开发", "Go", true},
        {"GoLand", "Go", false},
        {"Go2", "Go", false},
        {"_Go_", "Go", true},
        {"（GPT4）", "GPT4", true},
        {"github", "GitHub", false},
        {"Node.js", "Node.js", true},
        {"xNode.js", "Node.js", false},
        {"Node.jsx", "Node.js", false},
        {"aNode.js bNode.js Node.js.", "Node.js", true},  // the third occurrence counts
        {"TCP/IP协议", "TCP/IP", true},
        {"Pro\uFB01leKit", "ProfileKit", true},
        {"e\uFB03cient", "efficient", true},
        {"Go", "Go Go", false},
        {"", "", true},
        {"abc", "", true},
        {"", "Go", false},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> terms = {c.term};
        EXPECT_EQ(any_term_missing(terms, c.text), !c.contained) << c.text << " / " << c.term;
    }
}

TEST(CommaLists, AnyTermMissing) {
    const std::vector<std::string> none;
    EXPECT_FALSE(any_term_missing(none, ""));
    const std::vector<std::string> terms = {"Go", "Rust", "Go", "Node.js"};
    EXPECT_FALSE(any_term_missing(terms, "Go、Rust和Node.js"));
    EXPECT_TRUE(any_term_missing(terms, "Go、Rust"));
    EXPECT_TRUE(any_term_missing(terms, "Rust、Node.js"));
}

TEST(CommaLists, SplitTrimmed) {
    struct Case {
        const char* text;
        std::u32string_view separators;
        std::vector<std::string_view> pieces;
    };
    const Case cases[] = {
        {" a, b,,c ,", U",", {"a", "b", "c"}},
        {"  ", U",", {}},
        {" x\u3000", U",", {"x"}},
        {"甲、乙，丙,丁、", U",\u3001\uFF0C", {"甲", "乙", "丙", "丁"}},
        {"甲、乙", U",", {"甲、乙"}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_trimmed(c.text, c.separators), c.pieces) << c.text;
}

TEST(CommaLists, ExpandLigatures) {
    EXPECT_EQ(expand_ligatures("\uFB00\uFB01\uFB02\uFB03\uFB04"), "fffiflffiffl");
    EXPECT_EQ(expand_ligatures("caf\u00e9 \uFB05 ok"), "caf\u00e9 \uFB05 ok");
    EXPECT_EQ(expand_ligatures(std::string("a\xFF\uFB01", 5)), std::string("a\xFF" "fi", 4));
}

// Pairs built to make a careless check slow: every one must come back at once
// (the test run's time limit stops a quadratic search long before it ends).
TEST(CommaLists, HostilePairsEndAtOnce) {
    // Thousands of distinct terms, all kept.
    constexpr int kTerms = 20000;
    std::string source;
    std::string translation = "工具";
    for (int i = 0; i < kTerms; ++i) {
        const std::string term = "Tool" + std::to_string(i) + "X";
        source += term + ", ";
        translation += "、" + term;
    }
    source += "apples";
    EXPECT_FALSE(list_items_lost(source, translation));
    EXPECT_TRUE(list_items_lost(source + ", Tool" + std::to_string(kTerms) + "X", translation + "、某"));

    // A long dotted term against a translation that repeats its beginning:
    // an occurrence of the term's prefix at every third byte.
    std::string term;
    for (int i = 0; i < 50'000; ++i) term += "aA.";
    term += "b";
    std::string periodic = "中、中、中、中、中、中、";
    for (int i = 0; i < 1'000'000; ++i) periodic += "aA.";
    EXPECT_TRUE(list_items_lost("apples, pears, plums, figs, limes, dates, " + term, periodic));
    const std::vector<std::string> terms = {term};
    EXPECT_TRUE(any_term_missing(terms, periodic));
    EXPECT_FALSE(any_term_missing(terms, periodic + "b"));
}

}  // namespace
}  // namespace zvk
