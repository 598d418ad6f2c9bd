// Listings and algorithm boxes keep their lines whatever they read like; a
// contents page in a typewriter face, typewriter prose and a paragraph that
// cites a function name are translated. End to end through segment_glyphs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf8.h"
#include "segment/glyph_fixture.h"
#include "segment/segmentation.h"

namespace zvk {
namespace {

// The three faces the fixture lines are set in; Piece defaults to kSerif, and the mono() and
// serif() helpers pick kMono or kSerif.
constexpr const char* kSerif = "Times-Roman";
constexpr const char* kBold = "Times-Bold";
constexpr const char* kMono = "Courier";

// A piece of a line in one face.
struct Piece {
    std::string text;
    const char* font = kSerif;
};

// What becomes of a line: translated (no glyph kept as "code"), kept as
// "code" (every glyph), or kept for any reason (every glyph: a line of
// symbols may go as recognition noise first).
enum class Fate { translated, code, kept };

// A line of the fixture page.
struct Line {
    std::vector<Piece> pieces;
    // Origin of the line's first glyph; y is the baseline shared by every glyph of the line.
    float x = 0;
    float y = 0;
    // What expect_fates demands of this line's glyphs; lines built without a fate must be
    // translated.
    Fate fate = Fate::translated;
};

// Glyphs 5 units wide at size 10, a space a gap of 4 units; each line gets the
// glyph ids it made.
struct Page {
    std::vector<Glyph> glyphs;
    // line_ids[l] lists the ids of the glyphs of lines[l] in reading order; spaces make no glyph,
    // so they have no id.
    std::vector<std::vector<std::uint32_t>> line_ids;

    // Lays each line out left to right from its x: "ab c" at x 60 gives a at 60–65, b at 65–70,
    // the space moves x to 74, and c lands at 74–79.
    explicit Page(const std::vector<Line>& lines) {
        for (const Line& line : lines) {
            std::vector<std::uint32_t> ids;
            float x = line.x;
            for (const Piece& piece : line.pieces) {
                for (Utf8Step step : Utf8Range(piece.text)) {
                    // A space only widens the gap, so pieces that end or start with a space (such
                    // as "for each " then "v ") stay apart by 4 units.
                    if (step.scalar == U' ') {
                        x += 4;
                        continue;
                    }
                    // The id is the glyph's index in glyphs, so a glyph_id reported by
                    // segmentation can index per-glyph vectors directly.
                    const auto id = static_cast<std::uint32_t>(glyphs.size());
                    glyphs.push_back(test::make_glyph(
                        {piece.text.substr(step.offset, step.length), x, x + 5, 10, line.y, piece.font}, id));
                    ids.push_back(id);
                    x += 5;
                }
            }
            // Pushed even when empty, so line_ids stays aligned index by index with the input
            // lines.
            line_ids.push_back(std::move(ids));
        }
    }
};

// Joins the pieces' texts; used only to name the failing line in assertion messages.
std::string line_text(const Line& line) {
    std::string out;
    for (const Piece& p : line.pieces) out += p.text;
    return out;
}

// Checks the fate of every line of the page.
void expect_fates(const std::vector<Line>& lines, const char* what) {
    const Page page(lines);
    // Runs the whole segmentation on the page, with both flags false and the last two arguments
    // default-constructed.
    const SegmentationResult result = segment_glyphs(page.glyphs, false, false, {}, {});
    std::vector<char> code(page.glyphs.size(), 0);
    std::vector<char> kept(page.glyphs.size(), 0);
    // A glyph may be skipped more than once. code[] is sticky through ||, so a later skip for
    // another reason never clears an earlier "code". kept[] records a skip for any reason.
    for (const SkippedGlyph& s : result.skipped) {
        code[s.glyph_id] = code[s.glyph_id] || s.reason == "code";
        kept[s.glyph_id] = 1;
    }
    for (std::size_t l = 0; l < lines.size(); ++l) {
        std::size_t n_code = 0;
        std::size_t n_kept = 0;
        for (std::uint32_t id : page.line_ids[l]) {
            n_code += code[id] ? 1 : 0;
            n_kept += kept[id] ? 1 : 0;
        }
        // all counts non-space glyphs only; for a line of nothing but spaces it is 0, so every
        // fate passes trivially.
        const std::size_t all = page.line_ids[l].size();
        switch (lines[l].fate) {
        // translated allows skips for other reasons and only forbids "code". code needs every
        // glyph skipped as "code". kept needs every glyph skipped for some reason, which suits
        // symbol lines that may go as recognition noise first.
        case Fate::translated: EXPECT_EQ(n_code, 0u) << what << ": " << line_text(lines[l]); break;
        case Fate::code: EXPECT_EQ(n_code, all) << what << ": " << line_text(lines[l]); break;
        case Fate::kept: EXPECT_EQ(n_kept, all) << what << ": " << line_text(lines[l]); break;
        }
    }
}

// mono lines default to code and serif lines to translated; any other fate must be passed
// explicitly.
Line mono(const char* text, float x, float y, Fate fate = Fate::code) { return Line{{{text, kMono}}, x, y, fate}; }
Line serif(const char* text, float x, float y, Fate fate = Fate::translated) {
    return Line{{{text, kSerif}}, x, y, fate};
}

TEST(ListingLines, SqlListingInCapitalsStaysCode) {
    // Long lines of words in capitals: each reads like a sentence by its
    // letters and words, four of them aligned.
    expect_fates(
        {
            serif("The query below finds every pair of nodes on one path.", 60, 700),
            mono("SELECT DISTINCT N1.NAME AS SOURCE, N2.NAME AS TARGET", 60, 680),
            mono("FROM NODES N1 JOIN NODES N2 ON N1.PATH_ID = N2.PATH_ID", 60, 668),
            mono("WHERE N1.DEPTH < N2.DEPTH AND N2.LABEL LIKE 'PATH%'", 60, 656),
            mono("ORDER BY SOURCE ASC, TARGET DESC, N2.DEPTH ASC", 60, 644),
            serif("It runs in a single pass over the table of nodes.", 60, 620),
        },
        "sql");
    // The same listing in lower case and without surrounding prose must still be kept as code.
    expect_fates(
        {
            mono("select distinct n1.name as source, n2.name as target", 60, 680),
            mono("from nodes n1 join nodes n2 on n1.path_id = n2.path_id", 60, 668),
            mono("where n1.depth < n2.depth and n2.label like 'path%'", 60, 656),
        },
        "sql in lower case");
}

// Keywords in bold and operands in the text face. Lines made of arrows and symbols only are marked
// kept, because they may be dropped as noise rather than as code.
TEST(ListingLines, AlgorithmBoxInTextFaceStaysCode) {
    expect_fates(
        {
            // The box's header stays with it.
            Line{{{"Algorithm 1", kBold}, {" Largest distance from the source", kSerif}}, 60, 720, Fate::code},
            Line{{{"for each ", kBold}, {"v ", kSerif}, {"in ", kBold}, {"V ", kSerif}, {"do", kBold}}, 60, 700, Fate::code},
            serif("d[v] \u2190 \u221e", 75, 688, Fate::kept),
            Line{{{"if ", kBold}, {"d[v] > k ", kSerif}, {"then", kBold}}, 75, 676, Fate::code},
            serif("k \u2190 d[v]", 90, 664, Fate::kept),
            // Words between statements: a line of the box all the same.
            serif("w = update w according to the vertex", 75, 652, Fate::code),
            Line{{{"end if", kBold}}, 75, 640, Fate::code},
            Line{{{"end for", kBold}}, 60, 628, Fate::code},
            Line{{{"return ", kBold}, {"k", kSerif}}, 60, 616, Fate::code},
            serif("The loop visits every vertex once and keeps the largest", 60, 590),
            serif("distance it has seen so far in the variable k.", 60, 578),
        },
        "keywords in bold");
    expect_fates(
        {
            serif("1: for i = 1 to n", 60, 700, Fate::code),
            serif("2: s = s + a[i]", 60, 688, Fate::code),
            serif("3: average the sum over all the items seen", 60, 676, Fate::code),
            serif("4: return s", 60, 664, Fate::code),
        },
        "numbered lines");
}

// A box's header ("Algorithm 2: ...", "Input:", a procedure's signature)
// and the lines of its body stay with its pseudo-code, statements in words
// too; the caption and the text around the box are translated, and so is a
// line that only starts with the words of a header.
TEST(ListingLines, AlgorithmHeadersStayWithTheirBox) {
    // A header with Input/Output lines sits above a body whose assignment lines hold symbols; the
    // paragraphs on either side must come out translated.
    expect_fates(
        {
            serif("The weights are trained over the whole set of sentences.", 60, 740),
            Line{{{"Algorithm 2:", kBold}, {" Perceptron", kSerif}}, 60, 712, Fate::code},
            Line{{{"Input:", kBold}, {" training sentences S and their trees T", kSerif}}, 65, 700, Fate::code},
            Line{{{"Output:", kBold}, {" the averaged weight vector", kSerif}}, 65, 688, Fate::code},
            serif("w \u2190 0", 65, 676, Fate::kept),
            Line{{{"for ", kBold}, {"n = 1 ", kSerif}, {"to ", kBold}, {"N", kSerif}}, 65, 664, Fate::code},
            serif("w \u2190 w + f(x) \u2212 f(y)", 75, 652, Fate::kept),
            Line{{{"end for", kBold}}, 65, 640, Fate::code},
            serif("The inner loop visits each sentence of the set once.", 60, 610),
            serif("It stops when the weights no longer change at all.", 60, 598),
        },
        "a box with its contract");
    // A signature heads the box at x 320, with statements indented to 329 and 338. The caption at
    // 313 starts with "Figure 1:" but is translated, as is the text after it.
    expect_fates(
        {
            serif("Realm(Extractions E = {e1, ..., em})", 320, 709, Fate::code),
            serif("S = the h most frequent extractions in E", 329, 695, Fate::code),
            serif("U = E - S", 329, 682, Fate::code),
            serif("TypeRankings(U) \u2190 Hmm(S, U)", 329, 668, Fate::code),
            serif("RelationRankings(U) \u2190 Rel(S, U)", 329, 655, Fate::code),
            serif("return a ranking of E with the elements of S at the", 329, 641, Fate::code),
            serif("top (ranked by frequency) followed by the", 338, 628, Fate::code),
            serif("elements of U ranked in ascending order.", 338, 614, Fate::code),
            serif("Figure 1: Pseudocode for Realm at run-time.", 313, 586),
            serif("The language models used by the two components", 313, 574),
        },
        "a procedure's signature heading statements in words");
    // A caption below a box starts with "Algorithm 1:" yet is translated. The two boxes around the
    // paragraph must both stay code.
    expect_fates(
        {
            Line{{{"for ", kBold}, {"n = 1 ", kSerif}, {"to ", kBold}, {"N", kSerif}}, 65, 700, Fate::code},
            serif("w \u2190 w + x", 75, 688, Fate::kept),
            Line{{{"end for", kBold}}, 65, 676, Fate::code},
            serif("Algorithm 1: The loop trains the weights on every sentence.", 60, 650),
            serif("The weights are averaged once the loop has ended.", 60, 638),
            serif("The averaged weights are used to parse new text,", 60, 626),
            serif("which the second algorithm does in the same way:", 60, 614),
            Line{{{"for ", kBold}, {"n = 1 ", kSerif}, {"to ", kBold}, {"N", kSerif}}, 65, 598, Fate::code},
            serif("w \u2190 w + x", 75, 586, Fate::kept),
            Line{{{"end for", kBold}}, 65, 574, Fate::code},
        },
        "a caption below the box, a paragraph and the next box");
    // "Algorithm 3:" starts the middle line of a paragraph, not a box header, so all three lines
    // stay translated.
    expect_fates(
        {
            serif("The training is written out in the steps below, which", 60, 712),
            serif("Algorithm 3: Training is what the steps are called,", 60, 700),
            serif("and they run as follows on the set of sentences.", 60, 688),
            Line{{{"for ", kBold}, {"n = 1 ", kSerif}, {"to ", kBold}, {"N", kSerif}}, 65, 670, Fate::code},
            serif("w \u2190 w + x", 75, 658, Fate::kept),
            Line{{{"end for", kBold}}, 65, 646, Fate::code},
        },
        "header words inside a paragraph");
    // A sentence beginning "Algorithm 1" that ends with a colon right above the box is still
    // prose.
    expect_fates(
        {
            serif("Algorithm 1 shows how the steps run on the set of", 60, 712),
            serif("sentences of the training data that we use here:", 60, 700),
            Line{{{"for ", kBold}, {"n = 1 ", kSerif}, {"to ", kBold}, {"N", kSerif}}, 65, 684, Fate::code},
            serif("w \u2190 w + x", 75, 672, Fate::kept),
            Line{{{"end for", kBold}}, 65, 660, Fate::code},
        },
        "a sentence about an algorithm right above it");
}

// Loops over the members of a set keep their bodies, lines in words too;
// the text after the box is translated.
TEST(ListingLines, QuantifierLinesKeepTheirBodies) {
    // The two ∀ lines nest by indent (324, 333). The body at 342 is words and hyphenated names,
    // and is code all the same.
    expect_fates(
        {
            serif("Selected morphologic parsing features.", 318, 217),
            serif("\u2200 h-morpheme \u2208 head-morphologic-feature-set do", 324, 202, Fate::code),
            serif("\u2200 d-morpheme \u2208 dependent-morphologic-feature-set do", 333, 191, Fate::code),
            serif("build-feature: h-pos, d-pos, h-morpheme, d-morpheme", 342, 180, Fate::code),
            serif("In this section, we give the details of the parser", 313, 150),
        },
        "two quantifiers and a body in words");
    // A "for each ... do" loop in the text face; its body lines in words are indented 10 units
    // deeper.
    expect_fates(
        {
            serif("for each sentence x of the training set do", 65, 700, Fate::code),
            serif("parse the sentence with the current weights", 75, 688, Fate::code),
            serif("and compare the tree with the gold tree", 75, 676, Fate::code),
            serif("The loop above is run ten times over the data.", 60, 660),
        },
        "one quantifier and its body");
    // The leading spaces move the first glyph to x 72, and the lines that follow are not indented
    // deeper; the whole paragraph stays translated.
    expect_fates(
        {
            serif("   For each field configuration we do", 60, 700),
            serif("the same steps as before, at 1, 8 and 30 Hz.", 60, 688),
            serif("The fields are applied for twenty seconds each.", 60, 676),
        },
        "a paragraph that starts like a loop");
}

// A display of signatures: each named in the text face, its types in a
// monospace one. The names stay with their types, whether the row is cut
// into pieces or read as one line; the sentences around it are translated.
TEST(ListingLines, NamesBeforeListingLinesStayCode) {
    // The "map" row is cut into three Lines on baseline 636 at x 331, 369 and 459; "reduce" is one
    // line mixing faces. The names in the text face must still go as code.
    expect_fates(
        {
            serif("conceptually the map and reduce functions have types:", 315, 660),
            serif("map", 331, 636, Fate::code),
            mono("(k1,v1)", 369, 636),
            Line{{{"\u2192 ", kSerif}, {"list(k2,v2)", kMono}}, 459, 636, Fate::code},
            Line{{{"reduce ", kSerif}, {"(k2,list(v2)) ", kMono}, {"\u2192 ", kSerif}, {"list(v2)", kMono}},
                 331, 624, Fate::code},
            serif("That is, the input keys and values are drawn from", 315, 600),
            serif("another domain than the output keys and values.", 315, 588),
        },
        "types of two functions");
    // A monospace name inside serif prose, even at the end of a sentence over a listing, leaves
    // the prose translated, while the mono line between them is code.
    expect_fates(
        {
            serif("The options are read from the command line by the", 60, 700),
            Line{{{"call ", kSerif}, {"parse_args(argv).", kMono}}, 60, 688},
            mono("opts = parse_args(argv)", 70, 670),
            Line{{{"the ", kSerif}, {"opts", kMono}, {" value then holds every option", kSerif}}, 60, 652},
        },
        "a sentence that ends with a name, over a listing");
}

TEST(ListingLines, ContentsInTypewriterFaceAreTranslated) {
    // Built directly instead of through expect_fates, because besides the fates the test checks
    // that the titles reach the segments' sources.
    const Page page({
        mono("Contents", 60, 740, Fate::translated),
        mono("1 Introduction ........................ 1", 60, 710, Fate::translated),
        mono("2 Getting started ..................... 5", 60, 698, Fate::translated),
        mono("2.1 Installing the tools .............. 7", 60, 686, Fate::translated),
        mono("3 Program listings ................... 12", 60, 674, Fate::translated),
        mono("Index ................................ 40", 60, 662, Fate::translated),
    });
    const SegmentationResult result = segment_glyphs(page.glyphs, false, false, {}, {});
    for (const SkippedGlyph& s : result.skipped) {
        // Any skip is allowed except one with reason "code"; the failure message prints the
        // glyph's text.
        EXPECT_NE(s.reason, "code") << page.glyphs[s.glyph_id].unicode;
    }
    std::string sources;
    // The "|" after each source keeps a title split across two segments from matching as one
    // string.
    for (const Segment& s : result.segments) sources += s.source + "|";
    for (const char* title : {"Introduction", "Getting started", "Installing the tools", "Program listings"}) {
        EXPECT_NE(sources.find(title), std::string::npos) << title << " in " << sources;
    }
}

// A lone mono call is code, but the serif lines that cite parse_args() or read like a loop ("for
// all v in V.") stay translated.
TEST(ListingLines, ProseStaysTranslated) {
    expect_fates(
        {
            mono("parse_args(argv)", 60, 712, Fate::code),
            Line{{{"The call ", kSerif}, {"parse_args()", kMono}, {" reads the options and then", kSerif}}, 60, 700},
            serif("returns them in a table, for each name in the list", 60, 688),
            serif("for all v in V.", 60, 676),
        },
        "a paragraph citing a function");
    // Whole lines of prose in a typewriter face, with no serif text near them, are translated.
    expect_fates(
        {
            mono("this note was written in a plain text editor and it", 60, 700, Fate::translated),
            mono("reads the settings from config.txt when the program", 60, 688, Fate::translated),
            mono("starts, so there is nothing else to set up by hand", 60, 676, Fate::translated),
            mono("before the first run.", 60, 664, Fate::translated),
        },
        "typewriter prose");
}

}  // namespace
}  // namespace zvk
