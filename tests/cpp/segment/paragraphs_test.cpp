// Paragraphs from line groups and their chaining across column and page
// breaks: the small layouts where a sentence runs on, or must not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "segment/line_fixture.h"
#include "segment/paragraph_merge.h"
#include "segment/paragraphs.h"

namespace zvk {
namespace {

// Body lines of a column 45 characters wide (size 10: about 215 units).
const std::vector<std::string> kBody = {
    "the cells of the culture were loaded with dye",
    "and imaged at a rate of one frame per second",
    "while the medium was kept at room temperature",
    "so that the waves could be followed for hours",
};

float text_width(const std::string& text, float size = 10) {
    float w = 0;
    for (char c : text) w += c == ' ' ? 0.3f * size : 0.5f * size;
    return w;
}

// Lines laid out page by page, each paragraph in a group of its own (so the
// tests below decide paragraphs, not the merge test).
class Layout {
public:
    // Lines from baseline y down, 12 apart; the first line at first_x0 when
    // given (an indented paragraph).
    Layout& para(const std::vector<std::string>& texts, float x0, float y, std::uint32_t page = 0,
                 float first_x0 = NAN) {
        LineGroup group;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const float x = i == 0 && !std::isnan(first_x0) ? first_x0 : x0;
            group.lines.push_back(pool_.line(texts[i], x, y - 12.0f * static_cast<float>(i), 10, page));
        }
        group.caption_targets.assign(group.lines.size(), {});
        groups_.push_back(std::move(group));
        return *this;
    }
    // Lines of `size` from baseline y down, 1.1 sizes apart.
    Layout& sized(const std::vector<std::string>& texts, float x0, float y, float size, std::uint32_t page = 0) {
        LineGroup group;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            group.lines.push_back(pool_.line(texts[i], x0, y - 1.1f * size * static_cast<float>(i), size, page));
        }
        group.caption_targets.assign(group.lines.size(), {});
        groups_.push_back(std::move(group));
        return *this;
    }
    Layout& line(const std::string& text, float x0, float y, std::uint32_t page = 0) {
        return para({text}, x0, y, page);
    }
    // A line of pieces in their own fonts (a formula in a math face), in a
    // group of its own.
    Layout& styled(const std::vector<test::LinePool::Piece>& pieces, float x0, float y, std::uint32_t page = 0) {
        return group({pool_.styled_line(pieces, x0, y, 10, page)});
    }
    // A line put at the end of the last group, such as a page number that
    // line grouping took into the column above it.
    Layout& under(const std::string& text, float x0, float y, std::uint32_t page = 0) {
        LineGroup& group = groups_.back();
        group.lines.push_back(pool_.line(text, x0, y, 10, page));
        group.caption_targets.push_back({});
        return *this;
    }
    Layout& group(std::vector<TextLine> lines) {
        LineGroup group;
        group.lines = std::move(lines);
        group.caption_targets.assign(group.lines.size(), {});
        groups_.push_back(std::move(group));
        return *this;
    }
    // The paragraphs the groups assemble into: the layouts expect one per
    // group, so a failing merge test shows here first.
    std::size_t paragraph_count() const {
        std::vector<std::vector<TextLine>> lines;
        for (const LineGroup& g : groups_) lines.push_back(g.lines);
        return assemble_paragraphs(lines, {}).size();
    }
    std::size_t group_count() const { return groups_.size(); }

    std::vector<ChainedBlock> blocks(PageScan scan = PageScan::buckets) const {
        return build_chained_blocks(groups_, {}, scan);
    }
    // Each block as its line texts joined by " / ", in the blocks' order.
    std::vector<std::string> rendered() const {
        std::vector<std::string> out;
        for (const ChainedBlock& block : blocks()) {
            std::string text;
            for (const TextLine& line : block) text += (text.empty() ? "" : " / ") + line.text;
            out.push_back(text);
        }
        return out;
    }

private:
    test::LinePool pool_;
    std::vector<LineGroup> groups_;
};

std::vector<std::string> with_last(std::vector<std::string> texts, const std::string& last) {
    texts.back() = last;
    return texts;
}

std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) out += (out.empty() ? "" : " / ") + t;
    return out;
}

// The foot of the left column and the top of the right one: chained when
// the sentence runs on into a lower-case word (or any word after a hyphen),
// never after a sentence end.
TEST(ChainParagraphs, NextColumnOnOnePage) {
    const std::vector<std::string> right = {"obtained with the same settings in all runs",
                                            "and the records were kept for later study"};
    struct Case {
        std::string last;
        std::string right_first;
        bool chained;
    };
    const Case cases[] = {
        {"so that the waves could be followed for", right[0], true},
        {"so that the waves could be followed for hours.", right[0], false},
        {"so that the waves could be followed for hours?", right[0], false},
        {"so that the waves could be followed for", "Obtained with the same settings in all runs", false},
        {"so that the waves could be fol-", "Lowed with the same settings in all runs", true},
    };
    for (const Case& c : cases) {
        Layout layout;
        const std::vector<std::string> left = with_last(kBody, c.last);
        const std::vector<std::string> right_texts = {c.right_first, right[1]};
        layout.para(left, 50, 400).para(right_texts, 300, 700);
        ASSERT_EQ(layout.paragraph_count(), 2u);
        std::vector<std::string> expected;
        if (c.chained) {
            expected = {joined(left) + " / " + joined(right_texts)};
        } else {
            expected = {joined(right_texts), joined(left)};
        }
        EXPECT_EQ(layout.rendered(), expected) << c.last << " | " << c.right_first;
    }
}

// A first page: centred title and author lines start between the columns.
// They are no next column for the foot of the left one, which goes on at the
// top of the right column.
TEST(ChainParagraphs, CentredTitleLinesAreNoNextColumn) {
    Layout layout;
    const char* titles[] = {"Sparse Information Extraction", "Unsupervised Language Models",
                            "Doug Downey and Oren Etzioni", "University of Washington Seattle",
                            "Department of Computer Science"};
    float y = 760;
    float x = 160;
    for (const char* title : titles) {
        layout.line(title, x, y);
        y -= 14;
        x += 10;
    }
    const std::vector<std::string> left = with_last(kBody, "so that the waves could be followed for");
    const std::vector<std::string> right = {"obtained with the same settings in all runs",
                                            "and the records were kept for later study."};
    const std::vector<std::string> right2 = {"However the cells were loaded with dye and",
                                             "imaged at a rate of one frame per second."};
    layout.para(left, 50, 400).para(right, 300, 600).para(right2, 310, 500, 0, 300);
    const std::vector<std::string> blocks = layout.rendered();
    EXPECT_NE(std::find(blocks.begin(), blocks.end(), joined(left) + " / " + joined(right)), blocks.end())
        << "the left column's foot does not run on into the right column";
}

// A single-column first page whose author line was cut in two: the right
// piece is a group of its own at the top, right of where the short last
// paragraph of the column ends ("ArXiv ePrint: 0807.3577"), and it starts
// with a lower-case word. The column's own lines between the two reach past
// that piece's left edge, so it stands inside the column, not in a next
// one, and the column's foot does not run on into it. Where the column's
// lines end short of it, it is laid out as a next column would be, and the
// foot runs on into it as before.
TEST(ChainParagraphs, PieceOfALineInsideTheColumnIsNoNextColumn) {
    const std::string piece = "and Lars Andersson3,4";
    const std::string foot = "ArXiv ePrint: 0807.3577";
    const std::vector<std::string> body = with_last(kBody, "so that the waves could be followed for hours.");
    struct Case {
        float piece_x0;
        bool chained;
    };
    // The body lines from x0 = 130 end at 326 to 341.
    const Case cases[] = {{260, false}, {335, false}, {350, true}};
    for (const Case& c : cases) {
        Layout layout;
        layout.line("Krzysztof Bolejko1,2", 130, 550)
            .line(piece, c.piece_x0, 550)
            .para(body, 130, 500)
            .para(body, 130, 420)
            .line(foot, 130, 366);  // its paragraph's next line, not a footer
        ASSERT_EQ(layout.paragraph_count(), 5u);
        std::vector<ChainedBlock> blocks = layout.blocks();
        float body_x1 = 0;
        for (const ChainedBlock& b : blocks) {
            for (const TextLine& line : b) {
                if (line.x0 < 131 && line.y < 510 && line.y > 150) body_x1 = std::max(body_x1, line.x1);
            }
        }
        ASSERT_EQ(body_x1 > c.piece_x0, !c.chained) << "the column's lines end at " << body_x1;
        const std::vector<std::string> out = layout.rendered();
        const bool chained = std::find(out.begin(), out.end(), foot + " / " + piece) != out.end();
        EXPECT_EQ(chained, c.chained) << c.piece_x0;
        if (!c.chained) {
            EXPECT_NE(std::find(out.begin(), out.end(), foot), out.end()) << c.piece_x0;
            EXPECT_NE(std::find(out.begin(), out.end(), piece), out.end()) << c.piece_x0;
        }
    }
}

// A paragraph that ends a sentence may itself continue an earlier one, but
// nothing continues it.
TEST(ChainParagraphs, SentenceEndClosesTheChain) {
    const std::string first = "so that the waves could be followed by keep-";
    const std::vector<std::string> last = {"and the text that follows on the next page", "in the same column as before"};
    struct Case {
        std::string middle;
        std::size_t blocks;
    };
    const Case cases[] = {{"ing the cells for an hour before imaging them.", 2},
                          {"ing the cells for an hour before imaging them!", 2},
                          {"ing the cells for an hour before imaging them", 1}};
    for (const Case& c : cases) {
        Layout layout;
        layout.para(with_last(kBody, first), 50, 100, 0).line(c.middle, 50, 700, 1).para(last, 50, 700, 2);
        ASSERT_EQ(layout.paragraph_count(), 3u);
        const std::vector<std::string> out = layout.rendered();
        ASSERT_EQ(out.size(), c.blocks) << c.middle;
        EXPECT_TRUE(out[0].starts_with(joined(with_last(kBody, first)) + " / " + c.middle)) << out[0];
    }
}

// Each page holds one paragraph that runs on to the next: a chained block
// takes at most five paragraphs, the sixth starts a block of its own.
TEST(ChainParagraphs, AtMostFiveParagraphsPerBlock) {
    Layout layout;
    for (std::uint32_t page = 0; page < 7; ++page) {
        layout.para({"and the cells of the culture were loaded with", "so that the waves could be followed for"}, 50,
                    600, page);
    }
    std::vector<ChainedBlock> blocks = layout.blocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].size(), 10u);
    EXPECT_EQ(blocks[0].front().page_index, 0u);
    EXPECT_EQ(blocks[0].back().page_index, 4u);
    EXPECT_EQ(blocks[1].size(), 4u);
    EXPECT_EQ(blocks[1].front().page_index, 5u);
    EXPECT_EQ(blocks[1].back().page_index, 6u);
}

// A paragraph that stops more than two sizes above the lowest body baseline
// of its page (here set by a paragraph far to the right, which neither
// continues it nor vetoes the search) does not go on at the next page.
TEST(ChainParagraphs, BlockAboveTheBodyBottomStaysOnItsPage) {
    const std::vector<std::string> far_right = {"and a column of text at the far right edge.",
                                                "with its own lines that end far lower down."};
    struct Case {
        float far_right_top;  // its last line is 12 lower
        bool chained;
    };
    const Case cases[] = {{112, false}, {655, false}, {656, true}, {682, true}};
    for (const Case& c : cases) {
        Layout layout;
        layout.para(with_last(kBody, "so that the waves could be followed for"), 50, 700, 0)
            .para(far_right, 420, c.far_right_top, 0)
            .para({"hours after the start of the recording of", "the cells in the dish with the new dye"}, 50, 700, 1);
        ASSERT_EQ(layout.paragraph_count(), 3u);
        std::vector<ChainedBlock> blocks = layout.blocks();
        const bool chained = std::any_of(blocks.begin(), blocks.end(), [](const ChainedBlock& b) {
            return b.front().page_index == 0 && b.back().page_index == 1;
        });
        EXPECT_EQ(chained, c.chained) << c.far_right_top;
    }
}

// One- and two-line running heads at the top of the next page are passed
// over on the way to the paragraph below; other short lines end the search.
TEST(ChainParagraphs, RunningHeadsOnTheNextPagePassedOver) {
    const std::vector<std::string> next = {"hours after the start of the recording of", "the cells in the dish with dye"};
    struct Case {
        std::vector<std::string> head;
        bool chained;
    };
    const Case cases[] = {
        {{"2.3 Results of the study"}, true},
        {{"2.3 Results of the study 12"}, true},
        {{"4.1.2 Calcium waves in glia", "and neurons"}, true},
        {{"Proceedings of the Annual Meeting 2009"}, true},
        {{"3 Chapter"}, true},
        {{"Chapters of the book"}, false},
        {{"Chapter 3"}, true},
        {{"3.1"}, true},
        {{"2.3 Results, methods and data"}, false},
        {{"2.3 Results: methods and data"}, false},
        {{"3 Results of the study"}, false},
        {{"An ordinary short heading"}, false},
        {{"2.3 Results of the study with a very long title that runs on well past ninety characters all told"}, false},
        {{"2.3 Results of the study.", }, false},
        {{"2.3 Results of the study", "and more", "and more"}, false},
    };
    for (const Case& c : cases) {
        Layout layout;
        layout.para(with_last(kBody, "so that the waves could be followed for"), 50, 100, 0)
            .para(c.head, 50, 760, 1)
            .para(next, 50, 700, 1);
        ASSERT_EQ(layout.paragraph_count(), 3u) << c.head.front();
        std::vector<ChainedBlock> blocks = layout.blocks();
        const bool chained = std::any_of(blocks.begin(), blocks.end(), [&](const ChainedBlock& b) {
            return b.front().page_index == 0 && b.back().text == next.back();
        });
        EXPECT_EQ(chained, c.chained) << c.head.front();
    }
}

// A page without body text: a figure under its running head, a caption
// under the figure, the page number. The head stands far above the page's
// lowest text and does not run on into the lower-case note that opens the
// next page; a short line at the foot of such a page still does, and a page
// number under it is no text that stops it.
TEST(ChainParagraphs, HeadOverAFigureRunsOnIntoNothing) {
    const std::vector<std::string> next = {"aall preparations are dissociated cultures unless",
                                           "otherwise stated in the table above"};
    struct Case {
        const char* name;
        float line_y;
        const char* below;  // another line of the page, or none
        float below_y;
        bool chained;
    };
    const Case cases[] = {
        {"head over a caption", 760, "Fig. 1.", 60, false},
        {"head over a note", 760, "the cells were imaged at", 60, false},
        {"line at the foot under a caption", 100, "Fig. 1.", 300, true},
        {"line at the foot over a page number", 100, "41", 40, true},
        {"line just over a caption at the foot", 100, "Fig. 1.", 82, true},
    };
    const std::string line = "calcium waves in glia";
    for (const Case& c : cases) {
        Layout layout;
        layout.line(line, 250, c.line_y, 0).line(c.below, 290, c.below_y, 0).para(next, 60, 700, 1);
        ASSERT_EQ(layout.paragraph_count(), 3u) << c.name;
        const std::vector<std::string> out = layout.rendered();
        const bool chained = std::find(out.begin(), out.end(), line + " / " + joined(next)) != out.end();
        EXPECT_EQ(chained, c.chained) << c.name;
    }
}

// Author lines centred on one axis: the merge test turns the third line
// away (it starts further right and follows a line with one comma), the
// centred-block exception keeps it.
TEST(AssembleParagraphs, CentredAuthorBlockKept) {
    test::LinePool pool;
    auto centred = [&](const std::string& text, float y, float size = 10) {
        return pool.line(text, 300 - text_width(text, size) / 2, y, size);
    };
    const std::vector<TextLine> lines = {
        centred("Alice Smith, Bob Jones, Carol White, Dan Brown", 700),
        centred("Eve Black, Frank Green and Harry Blue", 688),
        centred("University of Nowhere", 676),
        centred("Department of Somewhere", 664),
    };
    ASSERT_FALSE(should_merge_lines(lines[1], lines[2], 0));
    EXPECT_EQ(assemble_paragraphs({lines}, {}).size(), 1u);

    struct Case {
        const char* name;
        TextLine line;
        std::size_t paragraphs;
    };
    const Case cases[] = {
        {"off the centre", pool.line("University of Nowhere", 400, 676), 2},
        {"two lines below", centred("University of Nowhere", 652), 2},
        {"larger type", centred("University of Nowhere", 676, 14), 2},
        {"no letter", centred("12345 67890", 676), 2},
        {"on the next page", pool.line("University of Nowhere", 300 - text_width("University of Nowhere") / 2, 676,
                                       10, 1), 2},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(should_merge_lines(lines[1], c.line, 0)) << c.name;
        EXPECT_EQ(assemble_paragraphs({{lines[0], lines[1], c.line}}, {}).size(), c.paragraphs) << c.name;
    }
    // Fewer than four commas: no centred block, so no exception.
    const std::vector<TextLine> few = {centred("Alice Smith, Bob Jones, Carol White", 700),
                                       centred("Eve Black and Frank Green", 688),
                                       centred("University of Nowhere", 676)};
    ASSERT_FALSE(should_merge_lines(few[1], few[2], 0));
    EXPECT_EQ(assemble_paragraphs({few}, {}).size(), 2u);
}

// A column of short lines beside the body, with a page whose typical line is
// 400 wide: in a narrow block a capitalised line goes on the line above, and
// a digit, an address or a URL still opens an entry. Short lines that are no
// such block (too few, set centred, or among one wide line) keep the capital
// as an item's start.
TEST(AssembleParagraphs, NarrowBlockOfShortLines) {
    test::LinePool pool;
    const std::map<std::uint32_t, float> typical = {{0, 400.0f}};
    const auto column = [&](const std::vector<std::string>& texts, float x0 = 70) {
        std::vector<TextLine> lines;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // Centred on x 150 when x0 is negative.
            const float x = x0 < 0 ? 150 - text_width(texts[i]) / 2 : x0;
            lines.push_back(pool.line(texts[i], x, 700 - 12.0f * static_cast<float>(i)));
        }
        return lines;
    };
    const std::vector<std::string> affiliations = {
        "1Renji Hospital of the", "University School of", "Medicine, Shanghai",
        "2Institute of Clinical", "Nuclear Medicine of the", "Jiaotong University"};
    struct Case {
        const char* name;
        std::vector<TextLine> lines;
        std::size_t paragraphs;
    };
    std::vector<Case> cases = {
        {"affiliations of a narrow column", column(affiliations), 2},
        {"a short last line", column({"1Renji Hospital of the", "University School of", "Medicine, Shanghai,", "China",
                                      "2Institute of Clinical", "Nuclear Medicine of the"}),
         2},
        {"an address opens an entry", column({"1Renji Hospital of the", "University School of", "Medicine, Shanghai",
                                               "renji@hospital.org", "Nuclear Medicine of the", "Jiaotong University"}),
         2},
        {"five lines are no column", column({"1Renji Hospital of the", "University School of", "Medicine, Shanghai",
                                             "2Institute of Clinical", "Nuclear Medicine of the"}),
         5},
        {"a stack of centred names", column({"Alice Smith", "Bob Jones", "Caroline Whitehead", "Dan Brown",
                                             "Evangeline Black", "Frank Green"}, -1),
         6},
    };
    std::vector<TextLine> wide = column(affiliations);
    wide.push_back(pool.line("a line of the body that runs on over the width of the page", 70, 628));
    cases.push_back({"among a wide line", wide, 7});
    for (const Case& c : cases) {
        EXPECT_EQ(assemble_paragraphs({c.lines}, typical).size(), c.paragraphs) << c.name;
    }
}

// Empty groups and groups of furniture only: nothing chains and nothing
// fails; furniture between two paragraphs is no obstacle.
TEST(ChainParagraphs, EmptyAndFurnitureGroups) {
    EXPECT_TRUE(build_chained_blocks({}, {}).empty());
    EXPECT_TRUE(build_chained_blocks({LineGroup{}, LineGroup{}}, {}).empty());

    Layout furniture;
    furniture.line("12", 300, 40, 0).line("Licensed to Some Reader", 50, 30, 0).line("iv", 300, 760, 1);
    EXPECT_EQ(furniture.rendered(), (std::vector<std::string>{"12", "Licensed to Some Reader", "iv"}));

    Layout layout;
    const std::vector<std::string> next = {"hours after the start of the recording of", "the cells in the dish with dye"};
    layout.para(with_last(kBody, "so that the waves could be followed for"), 50, 100, 0)
        .line("12", 300, 40, 0)
        .line("Licensed to Some Reader", 50, 770, 1)
        .line("13", 50, 760, 1)
        .para(next, 50, 700, 1);
    EXPECT_EQ(layout.rendered(),
              (std::vector<std::string>{joined(with_last(kBody, "so that the waves could be followed for")) + " / " +
                                            joined(next),
                                        "12", "Licensed to Some Reader", "13"}));
}

// The foot of a right column goes on at the top of the next page's left
// column, also without a hyphen; the next page's right column, which starts
// lower-case too, is not taken, not even when the left column does not
// continue the sentence.
TEST(ChainParagraphs, RightColumnFootContinuesNextPageLeftColumn) {
    const std::vector<std::string> foot = {"that calcium waves in the cortex of the young",
                                           "animal show that the waves are involved"};
    const std::vector<std::string> right_top = {"in the same way as the cells of the adult",
                                                "brain in the earlier study of this group"};
    struct Case {
        std::string left_top;
        bool to_left;
    };
    const Case cases[] = {{"groups of neurons in the developing cortex", true},
                          {"Groups of neurons in the developing cortex", false}};
    for (const Case& c : cases) {
        const std::vector<std::string> left_top = {c.left_top, "and the cells that surround them in the dish"};
        Layout layout;
        layout.para(with_last(kBody, "so that the waves could be followed all day."), 50, 136, 0)
            .para(foot, 300, 112, 0)
            .para(left_top, 50, 700, 1)
            .para(right_top, 300, 700, 1);
        ASSERT_EQ(layout.paragraph_count(), 4u);
        std::vector<std::string> out = layout.rendered();
        const std::string foot_block = joined(foot) + (c.to_left ? " / " + joined(left_top) : "");
        EXPECT_NE(std::find(out.begin(), out.end(), foot_block), out.end()) << c.left_top;
        EXPECT_NE(std::find(out.begin(), out.end(), joined(right_top)), out.end()) << c.left_top;
    }
}

// The foot of a page goes on at the top of the next page's first column,
// not at a line further down that page that merely starts further left: on
// a page set flush right, a long address in a list under the text starts
// left of the text above it. A short running head over the column does not
// keep the column's top paragraph from heading it.
TEST(ChainParagraphs, ContinuationIsTheTopOfItsColumn) {
    const std::vector<std::string> top = {"wing drooping at his side, and gazing sadly out of his one eye over",
                                          "the town and the fields that lay beyond its walls"};
    const std::string address = "http://upload.example.org/wikipedia/en/thumb/4/4f/Oliver_twist.gif/170px-Oliver";
    struct Case {
        const char* name;
        float top_x0;
        std::vector<std::pair<std::string, float>> lines;  // one-line paragraphs on page 1, with their x0
        std::vector<float> ys;
    };
    const float right = 550;
    const Case cases[] = {
        {"flush right, a longer address lower down", right - text_width(top.front()),
         {{"Image sources:", right - text_width("Image sources:")}, {address, right - text_width(address)}},
         {600, 588}},
        {"left column under a short running head", 50, {{"Tales for the young reader", 250}}, {760}},
    };
    for (const Case& c : cases) {
        Layout layout;
        layout.para(with_last(kBody, "and there stands the little bird with his one"), 50, 136, 0);
        layout.para(top, c.top_x0, 700, 1);
        for (std::size_t i = 0; i < c.lines.size(); ++i) layout.line(c.lines[i].first, c.lines[i].second, c.ys[i], 1);
        ASSERT_EQ(layout.paragraph_count(), 2 + c.lines.size()) << c.name;
        const std::vector<std::string> out = layout.rendered();
        const std::string foot = joined(with_last(kBody, "and there stands the little bird with his one"));
        EXPECT_NE(std::find(out.begin(), out.end(), foot + " / " + joined(top)), out.end()) << c.name;
        for (const auto& [text, x0] : c.lines) {
            EXPECT_NE(std::find(out.begin(), out.end(), text), out.end()) << c.name << ": " << text;
        }
    }
}

// A paragraph indented inside the foot's own column (a table of examples at
// the column's top) is no body text of a next column: the foot still runs on
// at the top of the next page.
TEST(ChainParagraphs, IndentedParagraphInTheFootsColumnIsNoNextColumn) {
    const std::vector<std::string> foot = {"we would like to experiment with more complex models",
                                           "in order to improve them on the tasks used here, and we"};
    const std::vector<std::string> left_top = {"would like to extend the framework to handle phrases",
                                               "of any length in the same way as the pairs above"};
    Layout layout;
    layout.para(with_last(kBody, "so that the waves could be followed all day."), 50, 136, 0)
        .para({"killer pericoloso dangerous murderer of the examples"}, 340, 700, 0)
        .para(foot, 300, 112, 0)
        .para(left_top, 50, 700, 1);
    ASSERT_EQ(layout.paragraph_count(), 4u);
    const std::vector<std::string> out = layout.rendered();
    EXPECT_NE(std::find(out.begin(), out.end(), joined(foot) + " / " + joined(left_top)), out.end());
}

// A caption set over two columns: its second column stands level with the
// caption's first line, at its size. The foot of the body column before it
// does not run on into it, though it starts in lower case after a hyphen,
// but into the body text below it.
TEST(ChainParagraphs, CaptionsSecondColumnIsNoNextColumn) {
    struct Case {
        const char* name;
        const char* left_head;  // the first line of the paragraph level with the right column's top
        bool chained;
    };
    const Case cases[] = {
        {"beside a caption", "Fig. 3. Schematic model of waves in the glia of the", false},
        {"beside body text", "The schematic model of the waves in the glia of the", true},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> foot = {"there are multiple messengers involved in the waves",
                                               "that spread through the culture of mixed glial-"};
        const std::vector<std::string> right = {"ger by calcium, the inability of the ion itself to",
                                                "mediate the waves between the cells of the dish"};
        const std::vector<std::string> below = {"neuronal cultures show the same waves in the dish",
                                                "as the slices of the brain of the young animal"};
        Layout layout;
        layout.para({c.left_head, "model shows the forming of the messenger in cells"}, 50, 700, 0)
            .para(foot, 50, 136, 0)
            .para(right, 300, 700, 0)
            .para(below, 300, 500, 0);
        ASSERT_EQ(layout.paragraph_count(), 4u) << c.name;
        const std::vector<std::string> out = layout.rendered();
        const bool chained = std::find(out.begin(), out.end(), joined(foot) + " / " + joined(right)) != out.end();
        EXPECT_EQ(chained, c.chained) << c.name;
        const bool below_chained =
            std::find(out.begin(), out.end(), joined(foot) + " / " + joined(below)) != out.end();
        EXPECT_EQ(below_chained, !c.chained) << c.name;
    }
}

// After a hyphen at the foot of a page, the continuation is the indented
// paragraph at the top of the next page, not the paragraph at its foot that
// a capital letter also lets through.
TEST(ChainParagraphs, HyphenContinuesIndentedParagraphAtTheTop) {
    const std::vector<std::string> top = {"surements were taken from every cell that",
                                          "showed a response to the stimulus in the",
                                          "first minute of the recording session."};
    const std::vector<std::string> middle = {"Further cells were loaded with the same dye",
                                             "and kept in the dark for another hour or so",
                                             "before the next recording session began."};
    const std::vector<std::string> bottom = {"The cells at the edge of the dish were kept",
                                             "apart from the others for the whole time."};
    Layout layout;
    layout.para(with_last(kBody, "so that the waves could be followed by mea-"), 50, 100, 0)
        .para(top, 50, 700, 1, 62)
        .para(middle, 50, 650, 1, 62)
        .para(bottom, 50, 112, 1, 62);
    ASSERT_EQ(layout.paragraph_count(), 4u);
    std::vector<std::string> out = layout.rendered();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], joined(with_last(kBody, "so that the waves could be followed by mea-")) + " / " + joined(top));
}

// The page number under a right column whose last line breaks a word stays
// out of the paragraph, even in the column's group: the paragraph goes on at
// the top of the next page and the number is a block of its own.
TEST(ChainParagraphs, PageNumberUnderAHyphenatedFootStaysApart) {
    const std::vector<std::string> left = with_last(kBody, "so that the waves could be followed all day.");
    const std::vector<std::string> foot = with_last(kBody, "so that the waves could be seen in the re-");
    const std::vector<std::string> top = {"sults are sensitive to the parameter settings",
                                          "of the recording and of the dye in the dish."};
    Layout layout;
    layout.para(left, 72, 108, 0).para(foot, 313, 108, 0).under("701", 288, 58.4, 0).para(top, 72, 700, 1);
    std::vector<std::string> out = layout.rendered();
    EXPECT_EQ(layout.paragraph_count(), 4u);
    EXPECT_EQ(out, (std::vector<std::string>{joined(left), joined(foot) + " / " + joined(top), "701"}));
}

// A one-line running head at the top of the next column is no paragraph to
// run on into: the sentence goes on in the paragraph below it.
TEST(ChainParagraphs, RunningHeadAtTheTopOfTheNextColumnPassedOver) {
    const std::vector<std::string> below = {"higher rate in the direction of perfusion",
                                            "often skipping over cells in its path"};
    const std::vector<std::string> hyphen_below = {"ing suggesting that both may occur in the",
                                                   "culture of cells from the mouse cortex"};
    struct Case {
        std::string last;
        std::vector<std::string> below;
    };
    const Case cases[] = {{"the wave then takes off at a much", below},
                          {"the glia-to-neuron signal-", hyphen_below}};
    for (const Case& c : cases) {
        Layout layout;
        layout.para(with_last(kBody, c.last), 50, 100, 0).line("CHARLES", 300, 760, 0).para(c.below, 300, 720, 0);
        std::vector<std::string> out = layout.rendered();
        ASSERT_EQ(layout.paragraph_count(), 3u);
        EXPECT_EQ(out, (std::vector<std::string>{"CHARLES", joined(with_last(kBody, c.last)) + " / " + joined(c.below)}))
            << c.last;
    }
}

// A running line at the foot of a page ("nature neuroscience", a journal
// footer in small capitals that reads as lower case) lies well below the
// lowest body baseline. It is no paragraph end: it runs on neither into the
// top of the next column nor onto the next page. A short last line just
// under the body text still does.
TEST(ChainParagraphs, FooterBelowTheBodyTextContinuesNothing) {
    const std::vector<std::string> body = with_last(kBody, "so that the waves could be followed for hours.");
    const std::vector<std::string> top = {"in the same way as the cells of the adult",
                                          "brain in the earlier study of this group"};
    const float body_last = 664;  // baseline of the body's fourth line
    struct Case {
        const char* name;
        float drop;  // from the lowest body baseline down to the line
        bool next_page;
        bool chained;
    };
    const Case cases[] = {
        {"line under the body, next column", 12, false, true},
        {"two sizes under, next column", 20, false, true},
        {"footer, next column", 45, false, false},
        {"footer just past two sizes, next column", 21, false, false},
        {"line under the body, next page", 12, true, true},
        {"footer, next page", 45, true, false},
    };
    const std::string foot = "nature neuroscience volume";
    for (const Case& c : cases) {
        Layout layout;
        layout.para(body, 50, 700, 0).line(foot, 50, body_last - c.drop, 0);
        if (c.next_page) {
            layout.para(top, 50, 700, 1);
        } else {
            // High enough (eight sizes) above every line tried to be its
            // next column.
            layout.para(top, 300, 760, 0);
        }
        ASSERT_EQ(layout.paragraph_count(), 3u) << c.name;
        const std::vector<std::string> out = layout.rendered();
        const bool chained = std::find(out.begin(), out.end(), foot + " / " + joined(top)) != out.end();
        EXPECT_EQ(chained, c.chained) << c.name;
        EXPECT_NE(std::find(out.begin(), out.end(), joined(body)), out.end()) << c.name;
    }
}

// The foot of a column whose sentence runs on, and under it, in its column, a
// footnote that breaks a word too. Set smaller than the column's text, the
// note does not keep the foot from running on into the next column or page,
// and is no part of that; a block of the column's own size under the foot
// is the column going on, as before.
TEST(ChainParagraphs, FootnoteUnderTheFootLeavesItFreeToRunOn) {
    const std::vector<std::string> foot = with_last(kBody, "so that the waves could be followed for");
    const std::vector<std::string> note = {"1Used to determine the number of the page and its dimen-", "sions"};
    const std::vector<std::string> top = {"in the same way as the cells of the adult",
                                          "brain in the earlier study of this group"};
    const struct {
        const char* name;
        float note_size;
        bool next_page;  // the sentence goes on at the next page's top, else at the right column's
        bool chained;
    } cases[] = {
        {"note of size 8, next page", 8, true, true},
        {"note of size 8, next column", 8, false, true},
        {"note of size 9.5 (within a tenth): the column goes on", 9.5f, true, false},
        {"block of the column's size: the column goes on", 10, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Layout layout;
        layout.para(foot, 50, 136, 0).sized(note, 50, 80, c.note_size, 0);
        if (c.next_page) {
            layout.para(top, 50, 700, 1);
        } else {
            layout.para(top, 300, 700, 0);
        }
        ASSERT_EQ(layout.paragraph_count(), 3u);
        const std::vector<std::string> out = layout.rendered();
        const bool chained = std::find(out.begin(), out.end(), joined(foot) + " / " + joined(top)) != out.end();
        EXPECT_EQ(chained, c.chained);
        if (c.chained) {
            EXPECT_NE(std::find(out.begin(), out.end(), joined(note)), out.end());
        }
    }
}

// A display formula under a column's foot stands between the foot and the
// text that goes on at the next column's or page's top: that text follows
// the display, and chained to the foot it would be drawn before it.
TEST(ChainParagraphs, DisplayUnderTheFootEndsTheChain) {
    const std::vector<std::string> foot = with_last(kBody, "so that the rate was parametrized using");
    const std::vector<std::string> top = {"where the rate is given in units of the",
                                          "frame rate of the camera used for the dye"};
    const struct {
        const char* name;
        std::vector<std::pair<std::string, float>> display;  // lines at baseline 80 and their left edges
        bool next_page;
        bool chained;
    } cases[] = {
        {"nothing under the foot, next page", {}, true, true},
        {"formula and its number, next page", {{"x = a + b", 120}, {"(3)", 245}}, true, false},
        {"number alone, next page", {{"(3)", 245}}, true, false},
        {"formula and its number, next column", {{"x = a + b", 120}, {"(3)", 245}}, false, false},
        {"nothing under the foot, next column", {}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Layout layout;
        layout.para(foot, 50, 136, 0);
        for (const auto& [text, x0] : c.display) layout.line(text, x0, 80, 0);
        if (c.next_page) {
            layout.para(top, 50, 700, 1);
        } else {
            layout.para(top, 300, 700, 0);
        }
        ASSERT_EQ(layout.paragraph_count(), 2u + c.display.size());
        const std::vector<std::string> out = layout.rendered();
        const bool chained = std::find(out.begin(), out.end(), joined(foot) + " / " + joined(top)) != out.end();
        EXPECT_EQ(chained, c.chained);
        // Unchained, the foot stays a block of its own.
        if (!c.chained) {
            EXPECT_NE(std::find(out.begin(), out.end(), joined(foot)), out.end());
        }
    }
}

// The pieces of a display (a formula set in the text's face, its number, a
// label beside a formula in a math face) stand set off in their column. The
// last of them, at the column's foot or over text that goes on at the
// column's edge, takes no lower-case head of the next column or page: that
// text goes on after the display. Set off without a formula (a quoted
// sentence set centred), or at the column's edge, a line runs on as before.
TEST(ChainParagraphs, DisplayPieceTakesNoHead) {
    using Piece = test::LinePool::Piece;
    const std::vector<std::string> foot = with_last(kBody, "so that the rate was parametrized using");
    const std::vector<std::string> below = {"the dye was loaded and the cells imaged at a",
                                            "rate of one frame per second in all runs."};
    const std::vector<std::string> top = {"where the rate is given in units of the",
                                          "frame rate of the camera used for the dye"};
    struct DisplayLine {
        std::vector<Piece> pieces;
        float x0;
    };
    const struct {
        const char* name;
        std::vector<DisplayLine> display;  // lines at baseline 80, under the foot
        bool text_below;  // a paragraph at the column's edge under the display
        bool next_page;   // the head is the next page's top, else the right column's
        std::string runs_on;  // the block the head goes on with, empty when none
    } cases[] = {
        {"formula and its number, next page", {{{{"x = a + b"}}, 120}, {{{"(3)"}}, 245}}, false, true, ""},
        {"formula and its number, next column", {{{{"x = a + b"}}, 120}, {{{"(3)"}}, 245}}, false, false, ""},
        {"number alone, next page", {{{{"(3)"}}, 245}}, false, true, ""},
        {"number on the formula's line, next column", {{{{"x = a + b   (3.1a)"}}, 120}}, false, false, ""},
        {"label beside a formula in a math face, next page",
         {{{{"x", "CMMI10"}, {" < ", "CMR10"}, {"y", "CMMI10"}}, 100}, {{{"(transitivity)"}}, 190}}, false, true, ""},
        {"display over text at the column's edge, next column",
         {{{{"x = a + b"}}, 120}, {{{"(3)"}}, 245}}, true, false, ""},
        {"quoted sentence set centred, next page", {{{{"The sun is shining,"}}, 110}}, false, true,
         "The sun is shining,"},
        {"number at the column's edge, next page", {{{{"(3)"}}, 50}}, false, true, "(3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Layout layout;
        layout.para(foot, 50, 136, 0);
        for (const DisplayLine& d : c.display) layout.styled(d.pieces, d.x0, 80, 0);
        if (c.text_below) layout.para(below, 50, 60, 0);
        if (c.next_page) {
            layout.para(top, 50, 700, 1);
        } else {
            layout.para(top, 300, 700, 0);
        }
        ASSERT_EQ(layout.paragraph_count(), 2u + c.display.size() + (c.text_below ? 1u : 0u));
        const std::vector<std::string> out = layout.rendered();
        const std::string head = c.runs_on.empty() ? joined(top) : c.runs_on + " / " + joined(top);
        EXPECT_NE(std::find(out.begin(), out.end(), head), out.end()) << ::testing::PrintToString(out);
        // The foot never takes the head past a display under it.
        EXPECT_NE(std::find(out.begin(), out.end(), joined(foot)), out.end()) << ::testing::PrintToString(out);
    }
}

// Notes under a column whose foot ends its sentence: the note that breaks a
// word, first or second under the rule, is no paragraph end, and runs on
// neither into the next column's top nor the next page's. Under a heading,
// small print is the column's own text (a list of references) and runs on.
TEST(ChainParagraphs, NotesUnderAColumnRunOnIntoNothing) {
    const std::vector<std::string> foot = with_last(kBody, "so that the waves could be followed for hours.");
    const std::vector<std::string> first_note = {"1The dye was bought from the usual supplier of the lab."};
    const std::vector<std::string> note = {"2Used to determine the number of the page and its dimen-", "sions"};
    const std::vector<std::string> top = {"in the same way as the cells of the adult",
                                          "brain in the earlier study of this group"};
    const struct {
        const char* name;
        bool second;     // the word-breaking note is the second one
        bool heading;    // a heading, not body text, over the small print
        bool next_page;  // the lower-case top is the next page's, else the right column's
        bool chained;
    } cases[] = {
        {"first note, next page", false, false, true, false},
        {"second note, next page", true, false, true, false},
        {"first note, next column", false, false, false, false},
        {"small print under a heading, next page", false, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Layout layout;
        if (c.heading) {
            layout.para(foot, 50, 300, 0).line("References", 50, 200, 0);
        } else {
            layout.para(foot, 50, 136, 0);
        }
        float y = c.heading ? 180 : 80;
        if (c.second) {
            layout.sized(first_note, 50, y, 8, 0);
            y -= 12;
        }
        layout.sized(note, 50, y, 8, 0);
        if (c.next_page) {
            layout.para(top, 50, 700, 1);
        } else {
            layout.para(top, 300, 700, 0);
        }
        const std::vector<std::string> out = layout.rendered();
        const bool chained = std::find(out.begin(), out.end(), joined(note) + " / " + joined(top)) != out.end();
        EXPECT_EQ(chained, c.chained);
        EXPECT_NE(std::find(out.begin(), out.end(), joined(foot)), out.end());
    }
}

// A reference list in the left column under the body text, and at the top
// of the right column a line in lower case. An entry that does not end its
// sentence, with its run-on line or the next entries under it in its column,
// does not go on at the next column's top: its own lines are below it. An
// entry at the column's foot still may.
TEST(ChainParagraphs, ListEntryWithTextUnderItIsNoNextColumnsHead) {
    const std::vector<std::string> entry = {"[4] Matos T., and Urena-Lopez L. A. Further analysis",
                                            "of a cosmological model of the dark matter,"};
    const std::vector<std::string> top = {"observations, it is needed at least a value of",
                                          "the optical depth in all of the runs we made"};
    const struct {
        const char* name;
        const char* label;     // replaces "[4]"
        bool run_on_under;     // the entry's run-on line under it
        bool entries_under;    // two short entries under it
        bool chained;
    } cases[] = {
        {"bracketed entry, its run-on under it", "[4]", true, true, false},
        {"bracketed entry, short entries under it", "[4]", false, true, false},
        {"numbered entry, its run-on under it", "4.", true, false, false},
        {"bracketed entry at the column's foot", "[4]", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> texts = entry;
        texts.front().replace(0, 3, c.label);
        Layout layout;
        layout.para(with_last(kBody, "so that the waves could be followed for hours."), 50, 700)
            .sized({"[3] Hu W., Barkana R., and Gruzinov A. Phys. Rev. Lett. 85,"}, 50, 600, 9)
            .sized(texts, 50, 580, 9);
        if (c.run_on_under) layout.sized({"[astro-ph/0006024]."}, 64, 560, 9);
        if (c.entries_under) {
            layout.sized({"[5] Garcia M. A., and Matos T."}, 50, 550, 9).sized({"[6] Lee J. and Koh I."}, 50, 540, 9);
        }
        layout.para(top, 300, 700);
        const std::vector<std::string> out = layout.rendered();
        const bool chained = std::find(out.begin(), out.end(), joined(texts) + " / " + joined(top)) != out.end();
        EXPECT_EQ(chained, c.chained);
        EXPECT_EQ(std::find(out.begin(), out.end(), joined(top)) != out.end(), !c.chained);
    }
}

// The left column's last body paragraph breaks off at its foot, a reference
// list set in smaller print stands under it in its column, and the right
// column opens with the sentence's next words at the body size. Print a
// tenth smaller than the body (8.97 pt under 9.96 pt) is no body text of the
// left column going on: the paragraph runs on into the right column. Print
// at about the body size is the column going on, and a right column whose
// first line is in the list's size continues no body paragraph. A list of
// many short lines, more than the page's body lines, changes none of this.
TEST(ChainParagraphs, BodyFootOverSmallerReferencesRunsOnIntoTheNextColumn) {
    const std::vector<std::string> foot = with_last(kBody, "so that the waves could be followed for");
    const std::vector<std::string> top = {"observations, it is needed at least a value of",
                                          "the optical depth in all of the runs we made",
                                          "and the change in the type of the statistics"};
    const struct {
        const char* name;
        float list_size;
        float top_size;
        bool long_list;  // more entries, whose lines outnumber the body's
        bool chained;
    } cases[] = {
        {"list a tenth smaller than the body", 8.97f, 9.96f, false, true},
        {"long list a tenth smaller than the body", 8.97f, 9.96f, true, true},
        {"list at 9.6 under 9.96: the column goes on", 9.6f, 9.96f, false, false},
        {"list at the body size", 9.96f, 9.96f, false, false},
        {"next column's top in the list's size", 8.97f, 8.97f, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Layout layout;
        layout.sized(with_last(kBody, "so that the waves could be followed for hours."), 50, 760, 9.96f)
            .sized(foot, 50, 500, 9.96f)
            .sized({"[1] Hu W., Barkana R., and Gruzinov A. Phys. Rev. Lett. 85,",
                    "1158 - 1161 (2000), [astro-ph/0003365]."},
                   50, 440, c.list_size)
            .sized({"[2] Matos T., and Siddhartha Guzman F. Class. Quant. Grav. 17,",
                    "L9 - L16 (2000), [gr-qc/9810028]."},
                   50, 410, c.list_size)
            .sized(top, 300, 760, c.top_size);
        if (c.long_list) {
            for (int k = 0; k < 6; ++k) {
                const float y = 380.0f - 22.0f * static_cast<float>(k);
                layout.sized({"[" + std::to_string(k + 3) + "] Matos T., and Ureña-López L. A.", "(2001)."}, 50, y,
                             c.list_size);
            }
        }
        const std::vector<std::string> out = layout.rendered();
        const bool chained = std::find(out.begin(), out.end(), joined(foot) + " / " + joined(top)) != out.end();
        EXPECT_EQ(chained, c.chained);
        EXPECT_EQ(std::find(out.begin(), out.end(), joined(foot)) != out.end(), !c.chained);
    }
}

}  // namespace
}  // namespace zvk

namespace zvk {
namespace {

// A line that goes on with a caption of another group joins that group; the
// first caption in group order wins; caption lines themselves stay.
TEST(RegroupCaptionContinuations, Table) {
    struct Case {
        const char* name;
        TextLine line;
        std::size_t group;  // where the line ends up
    };
    test::LinePool pool;
    const Case cases[] = {
        {"goes on with the caption", pool.line("spreading across the culture", 100, 388), 0},
        {"starts upper case", pool.line("Spreading across the culture", 100, 388), 1},
        {"too far below", pool.line("spreading across the culture", 100, 370), 1},
        {"next page", pool.line("spreading across the culture", 100, 388, 10, 1), 1},
        {"fewer than six letters", pool.line("and so", 100, 388), 1},
        {"itself a caption", pool.line("table 3. spreading across", 100, 388), 1},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<TextLine>> groups = {
            {pool.line("Figure 2. Waves of calcium in the", 95, 400)},
            {pool.line("The body text of the page goes here", 100, 600), c.line},
            {pool.line("Fig. 3: Another caption beside it", 90, 400)},
        };
        for (PageScan scan : {PageScan::buckets, PageScan::whole_document}) {
            std::vector<std::vector<TextLine>> out = groups;
            regroup_caption_continuations(out, scan);
            ASSERT_EQ(out.size(), 3u);
            for (std::size_t g = 0; g < out.size(); ++g) {
                const bool holds = std::any_of(out[g].begin(), out[g].end(),
                                               [&](const TextLine& l) { return l.glyphs == c.line.glyphs; });
                EXPECT_EQ(holds, g == c.group) << c.name << " group " << g;
            }
            EXPECT_EQ(out[0].size() + out[1].size() + out[2].size(), 4u) << c.name;
        }
    }
}

// A line level with a caption's line in the next column goes on with the
// caption only where it starts its own group's text (the caption's second
// column); inside a paragraph of its own it stays there, also where the line
// above it was cut in two at a wide space and its second part runs on into
// it (a reference's names, then its title ending in a hyphen).
TEST(RegroupCaptionContinuations, LineInsideItsOwnParagraphStays) {
    struct Case {
        const char* name;
        const char* above;  // the right column's line above it: "", "whole" or "cut"
        std::size_t group;
    };
    const Case cases[] = {
        {"inside a paragraph of the next column", "whole", 1},
        {"under a line cut at a wide space", "cut", 1},
        {"the caption's second column", "", 0},
    };
    for (const Case& c : cases) {
        test::LinePool pool;
        const TextLine line = pool.line("formatting in some math and physics", 307, 386.3f, 10.9f);
        std::vector<TextLine> right;
        const std::string_view above = c.above;
        if (above == "whole") right.push_back(pool.line("phy expansion and parsing, and differences in", 307, 399.9f, 10.9f));
        if (above == "cut") {
            right.push_back(pool.line("A. S.", 307, 399.9f, 10.9f));
            right.push_back(pool.line("Latent expansion and parsing, and differ-", 340, 399.9f, 10.9f));
        }
        right.push_back(line);
        std::vector<std::vector<TextLine>> groups = {
            {pool.line("Table 4: Extraction and linking statistics over", 72, 401.9f, 10)},
            right,
        };
        regroup_caption_continuations(groups);
        ASSERT_EQ(groups.size(), 2u) << c.name;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const bool holds = std::any_of(groups[g].begin(), groups[g].end(),
                                           [&](const TextLine& l) { return l.glyphs == line.glyphs; });
            EXPECT_EQ(holds, g == c.group) << c.name << " group " << g;
        }
    }
}

// A line loses ends_row when a line of its page (any group) starts on its
// baseline more than 0.3 size to its right.
TEST(MarkRowNeighbours, Table) {
    struct Case {
        const char* name;
        float x0;
        float y;
        std::uint32_t page;
        bool left_ends_row;
        bool other_ends_row = true;
    };
    // The left line "the left line" spans 50 to 111.
    const Case cases[] = {
        {"beside it", 300, 400, 0, false},
        {"baseline 3.5 off", 300, 403.5f, 0, false},
        {"baseline 4 off", 300, 404, 0, true},
        {"just 3 to its right", 114, 400, 0, true},
        {"just over 3 to its right", 114.5f, 400, 0, false},
        {"on the next page", 300, 400, 1, true},
        {"to its left (the other line loses it)", 0, 400, 0, true, false},
    };
    for (const Case& c : cases) {
        for (PageScan scan : {PageScan::buckets, PageScan::whole_document}) {
            test::LinePool pool;
            std::vector<std::vector<TextLine>> groups = {{pool.line("the left line", 50, 400)},
                                                         {pool.line("x", c.x0, c.y, 10, c.page)}};
            ASSERT_EQ(groups[0][0].x1, 111.0f);
            mark_row_neighbours(groups, scan);
            EXPECT_EQ(groups[0][0].ends_row, c.left_ends_row) << c.name;
            EXPECT_EQ(groups[1][0].ends_row, c.other_ends_row) << c.name;
        }
    }
}

// Row neighbours through sorted baselines give what comparing every pair
// gives, also for baselines, edges and sizes that are NaN or infinite, equal
// baselines, zeros of both signs and baselines right at the reach.
TEST(PageBuckets, RowNeighboursWithOddValues) {
    const float values[] = {test::kNaN, -test::kNaN, test::kInf, -test::kInf, 0.0f, -0.0f, 1.0f, 3.5f, 3.51f,
                            100.0f, 103.5f, 96.5f, 200.0f, 1e38f, -1e38f};
    const float sizes[] = {10.0f, 0.5f, test::kNaN, test::kInf, 1e38f};
    std::uint32_t seed = 99;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    std::size_t cleared = 0;
    std::size_t kept = 0;
    for (int round = 0; round < 200; ++round) {
        std::vector<std::vector<TextLine>> groups(3);
        for (int k = 0; k < 40; ++k) {
            TextLine line;
            line.page_index = next(2);
            line.y = values[next(15)];
            line.x0 = values[next(15)];
            line.x1 = next(3) == 0 ? values[next(15)] : line.x0 + 50.0f;
            line.size = sizes[next(5)];
            groups[next(3)].push_back(line);
        }
        std::vector<std::vector<TextLine>> scanned = groups;
        mark_row_neighbours(groups, PageScan::buckets);
        mark_row_neighbours(scanned, PageScan::whole_document);
        for (std::size_t g = 0; g < groups.size(); ++g) {
            for (std::size_t k = 0; k < groups[g].size(); ++k) {
                const TextLine& line = groups[g][k];
                ASSERT_EQ(line.ends_row, scanned[g][k].ends_row)
                    << "round " << round << " y " << line.y << " x0 " << line.x0 << " x1 " << line.x1 << " size "
                    << line.size;
                (line.ends_row ? kept : cleared) += 1;
            }
        }
    }
    EXPECT_GT(cleared, 1000u);
    EXPECT_GT(kept, 1000u);
}

// A generated document of many two-column pages (running heads, captions
// with lines that run on from them in other groups, sentences broken at
// column and page feet, groups that cross pages): the page buckets give
// exactly what scanning the whole document gives, step by step.
TEST(PageBuckets, SameResultAsWholeDocumentScans) {
    test::LinePool pool;
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    const char* words[] = {"waves", "cells", "the", "calcium", "glia", "of", "neurons", "signal", "and", "medium"};
    auto sentence = [&](bool upper) {
        std::string text;
        while (text.size() < 36) text += std::string(text.empty() ? "" : " ") + words[next(10)];
        if (upper) text[0] = static_cast<char>(text[0] - 'a' + 'A');
        switch (next(4)) {
        case 0: text += "."; break;
        case 1: text += " sig-"; break;
        default: break;
        }
        return text;
    };
    std::vector<std::vector<TextLine>> groups;
    std::size_t left_group = 0;
    for (std::uint32_t page = 0; page < 40; ++page) {
        // The left column's group goes on from the previous page now and then.
        if (page == 0 || next(3) == 0) {
            left_group = groups.size();
            groups.emplace_back();
        }
        groups.emplace_back();
        const std::size_t right_group = groups.size() - 1;
        if (page % 2 == 0) groups[right_group].push_back(pool.line("CHARLES", 300, 760, 10, page));
        for (int column = 0; column < 2; ++column) {
            float y = 740;
            const float x0 = column == 0 ? 50.0f : 300.0f;
            while (y > 60) {
                const std::size_t lines = 1 + next(6);
                for (std::size_t k = 0; k < lines && y > 60; ++k, y -= 12) {
                    groups[column == 0 ? left_group : right_group].push_back(
                        pool.line(sentence(k == 0 && next(2) == 0), x0 + (k == 0 ? 12.0f : 0.0f), y, 10, page));
                }
                if (next(5) == 0) {
                    // A caption, and a line that runs on from it kept in a
                    // group of its own.
                    groups.push_back({pool.line("Figure 1. Calcium waves in the culture", x0, y, 10, page)});
                    groups.push_back({pool.line("spreading across the dish of cells", x0, y - 12, 10, page)});
                    y -= 24;
                }
                y -= 6;
            }
        }
        groups.push_back({pool.line(std::to_string(page + 1), 290, 40, 10, page)});
    }

    auto same_lines = [](const std::vector<std::vector<TextLine>>& a, const std::vector<std::vector<TextLine>>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i].size() != b[i].size()) return false;
            for (std::size_t k = 0; k < a[i].size(); ++k) {
                if (a[i][k].glyphs != b[i][k].glyphs || a[i][k].ends_row != b[i][k].ends_row) return false;
            }
        }
        return true;
    };

    std::vector<std::vector<TextLine>> bucketed = groups;
    std::vector<std::vector<TextLine>> scanned = groups;
    regroup_caption_continuations(bucketed, PageScan::buckets);
    regroup_caption_continuations(scanned, PageScan::whole_document);
    EXPECT_TRUE(same_lines(bucketed, scanned));
    EXPECT_FALSE(same_lines(bucketed, groups)) << "no line went on with a caption";

    for (auto& group : bucketed) sort_block_lines_reading_order(group);
    for (auto& group : scanned) sort_block_lines_reading_order(group);
    mark_row_neighbours(bucketed, PageScan::buckets);
    mark_row_neighbours(scanned, PageScan::whole_document);
    EXPECT_TRUE(same_lines(bucketed, scanned));
    std::size_t cleared = 0;
    for (const auto& group : bucketed) cleared += std::count_if(group.begin(), group.end(), [](const TextLine& l) { return !l.ends_row; });
    EXPECT_GT(cleared, 100u);

    std::vector<ParagraphGroup> paragraphs = assemble_paragraphs(bucketed, {});
    sort_paragraph_groups_column_order(paragraphs);
    const std::map<std::uint32_t, float> bottom = body_bottom(paragraphs);
    const std::vector<ChainedBlock> by_bucket = chain_paragraphs(paragraphs, bottom, PageScan::buckets);
    const std::vector<ChainedBlock> by_scan = chain_paragraphs(paragraphs, bottom, PageScan::whole_document);
    EXPECT_TRUE(same_lines(by_bucket, by_scan));
    std::size_t across_pages = 0;
    std::size_t across_columns = 0;
    for (const ChainedBlock& block : by_bucket) {
        for (std::size_t k = 1; k < block.size(); ++k) {
            across_pages += block[k].page_index != block[k - 1].page_index;
            across_columns += block[k].page_index == block[k - 1].page_index && block[k].x0 > block[k - 1].x0 + 100;
        }
    }
    EXPECT_GT(across_pages, 5u);
    EXPECT_GT(across_columns, 5u);
    EXPECT_LT(by_bucket.size(), paragraphs.size());

    std::vector<LineGroup> line_groups;
    for (const auto& group : groups) line_groups.push_back({group, std::vector<std::vector<TextLine>>(group.size())});
    const std::vector<ChainedBlock> blocks = build_chained_blocks(line_groups, {}, PageScan::buckets);
    EXPECT_TRUE(same_lines(blocks, build_chained_blocks(line_groups, {}, PageScan::whole_document)));
    // Every line comes out in exactly one block.
    std::vector<const Glyph*> in;
    std::vector<const Glyph*> out;
    for (const auto& group : groups) {
        for (const TextLine& line : group) in.push_back(line.glyphs.front());
    }
    for (const ChainedBlock& block : blocks) {
        for (const TextLine& line : block) out.push_back(line.glyphs.front());
    }
    std::sort(in.begin(), in.end());
    std::sort(out.begin(), out.end());
    EXPECT_EQ(in, out);
}

}  // namespace
}  // namespace zvk
