// Reference-section detection on small documents: headings confirmed or
// refused by the lines after them, runs of entries, closing headings, two
// columns, running headers, sections over pages, contents lines, and the
// glyphs that join a reference line without being in its segment.
#include "translate/reference_sections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "segment/segmentation.h"
#include "translate/reference_fixture.h"

namespace zvk {
namespace {

using test::PlacedLine;

// One character per line: 'R' when every glyph of the line (spaces aside)
// is a reference glyph, '-' when none is, '~' for a line cut in two.
std::string line_marks(const test::PlacedDocument& doc, const std::vector<std::uint32_t>& ids,
                       std::size_t line_count) {
    std::vector<int> in(line_count, 0), out(line_count, 0);
    std::vector<bool> kept(doc.extraction.glyphs.size(), false);
    for (std::uint32_t id : ids) kept.at(id) = true;
    for (const Glyph& g : doc.extraction.glyphs) {
        if (g.unicode == " ") continue;
        ++(kept[g.id] ? in : out)[doc.line_of[g.id]];
    }
    std::string marks;
    for (std::size_t i = 0; i < line_count; ++i) marks += out[i] == 0 ? 'R' : in[i] == 0 ? '-' : '~';
    return marks;
}

std::string marks_of(const std::vector<PlacedLine>& lines) {
    auto doc = test::extract_placed_lines(lines);
    if (!doc) return "no document";
    const auto ids = find_reference_sections(doc->extraction.glyphs);
    for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_LT(ids[i - 1], ids[i]) << "not ascending and unique";
    return line_marks(*doc, ids, lines.size());
}

// Lines down one column, far enough apart that each stays a segment of its
// own; a text starting with '#' is drawn as a bold 12-point heading.
std::vector<PlacedLine> column(const std::vector<std::string>& texts, std::uint32_t page = 0, float x = 72,
                               float top = 720) {
    std::vector<PlacedLine> lines;
    float y = top;
    for (const std::string& t : texts) {
        const bool heading = t.starts_with("#");
        lines.push_back({page, x, y, heading ? t.substr(1) : t, heading ? 12.0f : 10.0f, heading});
        y -= 30;
    }
    return lines;
}

const std::string kEntry1 = "[1] A. Author, A study of many things, 2019.";
const std::string kEntry2 = "[2] B. Writer, Another study of things, 2020.";
const std::string kEntry3 = "[3] C. Person, A third study of things, 2021.";
const std::string kProse = "This section describes the data that we used";
const std::string kNames = "J. Smith, A. Doe and K. Lee";
const std::string kOther = "Alpha Beta Gamma Delta";

TEST(FindReferenceSections, NothingToFind) {
    EXPECT_TRUE(find_reference_sections({}).empty());
    EXPECT_EQ(marks_of(column({"#Introduction", kProse, kProse, kEntry1, kProse, kProse, kProse})), "-------");
}

TEST(FindReferenceSections, SingleColumnScan) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string marks;
    };
    const Case cases[] = {
        {"heading, entries, back matter", {kProse, "#References", kEntry1, kEntry2, "#Appendix A", kProse},
         "-RRR--"},
        {"short lines confirm a heading", {"#References", "[3]", kOther, kOther}, "RRRR"},
        {"short numbered line confirms", {"#References", "12.", kProse}, "RRR"},
        {"heading then prose is refused", {"#References", kProse, kOther}, "---"},
        {"four other lines refuse", {"#References", kOther, kOther, kOther, kOther, kEntry1}, "------"},
        {"three other lines do not", {"#References", kOther, kOther, kOther, kEntry1}, "RRRRR"},
        {"eight name lines refuse",
         {"#References", kNames, kNames, kNames, kNames, kNames, kNames, kNames, kNames, kEntry1},
         "----------"},
        {"seven name lines do not",
         {"#References", kNames, kNames, kNames, kNames, kNames, kNames, kNames, kEntry1}, "RRRRRRRRR"},
        {"a closing line refuses", {"#References", "5 Conclusion", kEntry1}, "---"},
        {"two gap lines keep a run", {kProse, kEntry1, kOther, kOther, kEntry2, kEntry3, kOther}, "-RRRRRR"},
        {"two entries are no list", {kProse, kEntry1, kOther, kEntry2, kOther}, "-----"},
        {"three gap lines drop it", {kEntry1, kOther, kOther, kOther, kEntry2, kEntry3, kOther}, "-------"},
        {"a closing line drops it", {kEntry1, "5 Conclusion", kEntry2, kEntry3, kOther}, "-----"},
        {"a refused heading is no gap line", {kEntry1, "#References", kProse, kEntry2, kEntry3}, "RRRRR"},
        {"a heading inside a section joins",
         {"#References", kEntry1, "#Bibliography", kEntry2, "#Acknowledgments", kOther}, "RRRR--"},
        {"lettered and numbered titles close",
         {"#References", kEntry1, "#B.2 Additional Results", kOther, "#References", kEntry2, "#A Proofs", kOther},
         "RR--RR--"},
        {"a surname and a year are no entry of a run", {"Finkbeiner, 1992", kOther, "Charles, 1994", kOther}, "----"},
        {"with initials they are",
         {"Finkbeiner, S., 1992.", kOther, "Charles, A., 1994.", "Boitano, S., 1992.", kOther}, "RRRRR"},
        {"a list without a heading ends at three other lines",
         {kEntry1, kEntry2, kOther, kEntry3, kOther, kOther, kOther, kEntry1}, "RRRR----"},
        {"online methods close", {"#References", kEntry1, kEntry2, "#ONLINE METHODS", kProse}, "RRR--"},
    };
    for (const Case& c : cases) EXPECT_EQ(marks_of(column(c.lines)), c.marks) << c.name;
}

TEST(FindReferenceSections, HeadingHalfwayDownTheRightColumn) {
    std::vector<std::string> left, right_top, right_bottom;
    for (int i = 0; i < 20; ++i) left.push_back("Left column text line " + std::to_string(i));
    for (int i = 0; i < 6; ++i) right_top.push_back("Right column text line " + std::to_string(i));
    auto lines = column(left, 0, 72, 720);
    const auto upper = column(right_top, 0, 330, 720);
    lines.insert(lines.end(), upper.begin(), upper.end());
    const auto lower = column({"#References", kEntry1, kEntry2, kEntry3, "#Appendix A", "Right column after"}, 0, 330,
                              720 - 30 * 8);
    lines.insert(lines.end(), lower.begin(), lower.end());
    const std::string expected = std::string(20, '-') + std::string(6, '-') + "RRRR--";
    EXPECT_EQ(marks_of(lines), expected);
}

TEST(FindReferenceSections, HeadingAtTheFootOfTheLeftColumn) {
    // The list runs from the top of the right column; its heading stands
    // centred at the foot of the left column with the first entries below it.
    // Read in bands, the right column's run comes first and opens the section
    // there; the heading, left of that anchor, must still join and carry the
    // entries below it.
    std::vector<std::string> body;
    for (int i = 0; i < 10; ++i) body.push_back("Left column text line " + std::to_string(i));
    auto lines = column(body, 0, 72, 720);
    lines.push_back({0, 130, 720 - 30 * 10, "References", 12, true});
    const auto below = column({kEntry1, kEntry2}, 0, 72, 720 - 30 * 11);
    lines.insert(lines.end(), below.begin(), below.end());
    std::vector<std::string> right;
    for (int i = 0; i < 14; ++i) right.push_back(i % 2 ? kEntry3 : kEntry2);
    const auto right_lines = column(right, 0, 330, 720);
    lines.insert(lines.end(), right_lines.begin(), right_lines.end());
    EXPECT_EQ(marks_of(lines), std::string(10, '-') + "RRR" + std::string(14, 'R'));
}

TEST(FindReferenceSections, SameTextOperationJoinsWhereverItLies) {
    // A text operation drawn on two pages (a shared form) is kept or
    // translated as a whole: a glyph of another page that shares the
    // operation of an entry's glyph joins, and with it its whole segment.
    // Glyphs without an object id share no operation.
    auto lines = column({"#References", kEntry1, kEntry2, "#Appendix A"}, 0);
    const auto next = column({kOther}, 1);
    lines.insert(lines.end(), next.begin(), next.end());
    struct Case {
        bool with_object_id;
        std::string marks;
    };
    const Case cases[] = {{true, "RRR-" "R"}, {false, "RRR-" "-"}};
    for (const Case& c : cases) {
        auto doc = test::extract_placed_lines(lines);
        ASSERT_TRUE(doc);
        auto& glyphs = doc->extraction.glyphs;
        Glyph* entry = nullptr;
        Glyph* other = nullptr;
        for (Glyph& g : glyphs) {
            if (!entry && doc->line_of[g.id] == 1) entry = &g;
            if (!other && doc->line_of[g.id] == 4) other = &g;
        }
        ASSERT_TRUE(entry && other && entry->source.object_id);
        other->source = entry->source;
        if (!c.with_object_id) {
            for (Glyph& g : glyphs) g.source.object_id.reset();
        }
        EXPECT_EQ(line_marks(*doc, find_reference_sections(glyphs), lines.size()), c.marks) << c.with_object_id;
    }
}

TEST(FindReferenceSections, ContentsHeadingsOpenNothing) {
    struct Case {
        std::string trailing;  // drawn on the heading's baseline, apart from it
        bool heading_joins;
    };
    const Case cases[] = {
        {". . . . . . . . 23", false},
        {". . . . . . . . xii", false},
        {"........23", false},
        {". . . . . . . .", true},       // leaders without a page number
        {". . . . . . . . 1234", true},  // no page number of a contents line
        {". . . 23", true},              // three leaders are no leaders
    };
    for (const Case& c : cases) {
        auto lines = column({"#References", kEntry1, kEntry2, kEntry3});
        lines.push_back({0, 300, lines[0].y, c.trailing});
        auto doc = test::extract_placed_lines(lines);
        ASSERT_TRUE(doc);
        // The heading must be a segment of its own for the test to ask
        // anything: segmentation keeps leaders apart from it here.
        const auto segments = segment_glyphs(doc->extraction.glyphs, true, true, {}, {}).segments;
        ASSERT_TRUE(std::any_of(segments.begin(), segments.end(),
                                [](const Segment& s) { return s.source == "References"; }))
            << c.trailing;
        const auto marks = line_marks(*doc, find_reference_sections(doc->extraction.glyphs), lines.size());
        // The entries open a section by themselves either way.
        EXPECT_EQ(marks.substr(0, 4), c.heading_joins ? "RRRR" : "-RRR") << c.trailing;
    }
}

TEST(FindReferenceSections, SectionRunsOverPagesPastRunningHeaders) {
    const std::string header = "Journal of Examples, Vol. 3";
    std::vector<PlacedLine> lines;
    auto add = [&](const std::vector<PlacedLine>& more) { lines.insert(lines.end(), more.begin(), more.end()); };
    add(column({header, kProse, "#References", kEntry1}, 0));
    add(column({header, kEntry2, kEntry3}, 1));
    add(column({header, kEntry1, "#Appendix A", kOther}, 2));
    add(column({header, kOther}, 3));
    EXPECT_EQ(marks_of(lines), "--RR" "-RR" "-R--" "--");
}

TEST(FindReferenceSections, ShortRepeatedTopLineIsNoRunningHeader) {
    // "xyz" repeats at the top of both pages but has three characters: it is
    // an ordinary line, inside the section, and joins. A longer line in its
    // place is a running header and stays out.
    for (const std::string top : {"xyz", "wxyz"}) {
        std::vector<PlacedLine> lines = column({"#References", kEntry1, kEntry2}, 0);
        lines.push_back({0, 400, 748, top});
        lines.push_back({1, 400, 748, top});
        lines.push_back({1, 72, 720, kEntry3});
        EXPECT_EQ(marks_of(lines), top.size() < 4 ? "RRRRRR" : "RRR--R") << top;
    }
}

TEST(FindReferenceSections, SidewaysGlyphOnAnEntryBaselineJoins) {
    auto lines = column({"#References", kEntry1, kEntry2, kOther});
    // Where the second entry ends, read from a first extraction.
    auto plain = test::extract_placed_lines(lines);
    ASSERT_TRUE(plain);
    float right[4] = {0, 0, 0, 0};
    for (const Glyph& g : plain->extraction.glyphs) {
        float& r = right[plain->line_of[g.id]];
        r = std::max(r, g.bbox[2]);
    }
    ASSERT_GT(right[1], 200.0f);
    ASSERT_GT(right[2], 200.0f);
    // Turned marks, which segmentation leaves out as margin: one within reach
    // of the entry's last glyph, one 9 units past it, one on a line of prose.
    lines.push_back({0, right[2] + 7, lines[2].y, "7", 10, false, true});
    lines.push_back({0, right[1] + 9, lines[1].y, "8", 10, false, true});
    lines.push_back({0, 540, lines[3].y, "9", 10, false, true});
    auto doc = test::extract_placed_lines(lines);
    ASSERT_TRUE(doc);
    const auto segmentation = segment_glyphs(doc->extraction.glyphs, true, true, {}, {});
    for (const Segment& s : segmentation.segments) {
        for (std::uint32_t id : s.glyph_ids) ASSERT_LT(doc->line_of[id], 4u) << "a mark joined segment " << s.source;
    }
    const auto ids = find_reference_sections(doc->extraction.glyphs);
    EXPECT_EQ(line_marks(*doc, ids, lines.size()), "RRRR" "R--");
}

// A layout written top-down, block by block, with the mark each drawn line
// must get: 'R' for a reference line, '-' for any other.
class Flow {
public:
    // A line of its own, far enough below the last to be a segment of its
    // own; a heading is bold and larger.
    Flow& line(const std::string& text, char mark, bool heading = false, float indent = 0) {
        y_ -= 26;
        add(text, mark, indent, heading);
        return *this;
    }
    Flow& heading(const std::string& text, char mark, float indent = 0) { return line(text, mark, true, indent); }
    // A paragraph: the text wrapped at the column's width, lines 12 apart.
    Flow& paragraph(const std::string& text, char mark) { return entry({text}, mark, 0); }
    // An entry of a list: its first line at the column's edge, the others
    // `indent` right of it (a hanging indent), 12 apart. Lines longer than
    // the column is wide are wrapped.
    Flow& entry(const std::vector<std::string>& lines, char mark, float indent = 11) {
        y_ -= 20;
        bool first = true;
        for (const std::string& line : lines) {
            for (const std::string& piece : wrapped(line)) {
                if (!first) y_ -= 12;
                add(piece, mark, first ? 0 : indent, false);
                first = false;
            }
        }
        return *this;
    }
    // Goes on at the top of another column, or of the next page.
    Flow& column(float x, std::size_t wrap = 80) {
        x_ = x;
        y_ = 750;
        wrap_ = wrap;
        return *this;
    }
    Flow& page() {
        ++page_;
        return column(x_, wrap_);
    }
    const std::vector<PlacedLine>& lines() const { return lines_; }
    const std::string& marks() const { return marks_; }

private:
    std::vector<std::string> wrapped(const std::string& text) const {
        std::vector<std::string> lines;
        std::string current;
        std::size_t i = 0;
        while (i < text.size()) {
            std::size_t j = text.find(' ', i);
            if (j == std::string::npos) j = text.size();
            const std::string word = text.substr(i, j - i);
            if (!current.empty() && current.size() + 1 + word.size() > wrap_) {
                lines.push_back(current);
                current.clear();
            }
            if (!current.empty()) current += ' ';
            current += word;
            i = j + 1;
        }
        if (!current.empty()) lines.push_back(current);
        return lines;
    }

    void add(const std::string& text, char mark, float indent, bool heading) {
        lines_.push_back({page_, x_ + indent, y_, text, heading ? 12.0f : 10.0f, heading});
        marks_ += mark;
    }

    std::vector<PlacedLine> lines_;
    std::string marks_;
    std::uint32_t page_ = 0;
    float x_ = 72;
    float y_ = 750;
    std::size_t wrap_ = 80;
};

using Entry = std::vector<std::string>;

// Body text that cites in the ways lists are written: author and year,
// numbers in brackets, a surname and a year after a comma.
const std::string kCitingBody =
    "Locality-sensitive hashing (Andoni and Indyk, 2008) answers nearest neighbour queries in sublinear "
    "time, and Charikar, 2002, showed that random hyperplanes give such a family for the angle between "
    "vectors. We build on both of these results and on the experiments of [12] and [14], which are the "
    "ones that we repeat in this section with the data that was collected in 2019.";

const std::string kMoreCitingBody =
    "The second experiment follows Datar et al. (2004) and uses the stable distributions of [7] for the "
    "other norms; as in Charikar, 2002, each table holds one band of the bits, and the tables are queried "
    "in turn until enough candidates have been found for the answer to be checked against the data.";

struct ListStyle {
    const char* name;
    std::vector<Entry> entries;
};

// The first entries of a list in each common style.
const ListStyle kListStyles[] = {
    {"ACL: names, year, title",
     {{"Alexandr Andoni and Piotr Indyk. 2008. Near-optimal hashing",
       "algorithms for approximate nearest neighbor in high dimensions."},
      {"E. Agichtein. 2005. Extracting Relations From Large Text", "Collections. Ph.D. thesis, Columbia University."},
      {"Michael Collins. 2002. Discriminative training methods for hidden",
       "Markov models. In Proceedings of EMNLP."}}},
    {"numbers in brackets",
     {{"[1] Hu W., Barkana R. and Gruzinov A. Phys. Rev. Lett. 85, 1158 (2000)."},
      {"[2] Matos T. and Guzman F. Class. Quant. Grav. 17, L9 (2000)."},
      {"[3] Dodelson S. Modern Cosmology (Academic Press, 2003)."}}},
    {"numbers with full stops",
     {{"1. Koch, C. Biophysics of Computation (Oxford University Press, 1999)."},
      {"2. Stuart, G., Spruston, N. & Hausser, M. Dendrites (Oxford University Press, 2008)."},
      {"3. Buzsaki, G. Rhythms of the Brain (Oxford University Press, 2006)."}}},
    {"author and year in parentheses",
     {{"Boitano, S., Dirksen, E.R., and Sanderson, M.J. (1992) Intercellular",
       "propagation of calcium waves mediated by inositol trisphosphate."},
      {"Smith, J., & Doe, A. (2019). A study of many things. Journal of Things, 3, 1-10."},
      {"Charles, A.C. (1994) Glia-neuron intercellular calcium signaling."}}},
    {"author and year after a comma",
     {{"Cornell-Bell, A.H., Finkbeiner, S.M., 1991. Glutamate induces calcium waves",
       "in cultured astrocytes. Science 247, 470-473."},
      {"Finkbeiner, S.M., 1992. Calcium waves in astrocytes. Neuron 8, 1101-1108."}}},
    {"year after the title, hanging indents",
     {{"Agarwal, A., Negahban, S. N., and Wainwright, M. J.", "Noisy matrix decomposition via convex relaxation:",
       "Optimal rates in high dimensions. 2011."},
      {"Candes, E. J., Li, X., Ma, Y., and Wright, J. Robust", "Principal Component Analysis? 2009."},
      {"Hsu, D., Kakade, S. M., and Zhang, T. Robust", "Matrix Decomposition with Outliers. 2010."}}},
};

TEST(FindReferenceSections, EveryStyleUnderEveryHeading) {
    // Body that cites, the heading, the list, then an appendix: the heading
    // and the list are kept, nothing else.
    const char* headings[] = {"References",   "REFERENCES",       "7 References", "7. REFERENCES",
                              "Bibliography", "Literature Cited", "Works Cited",  "LITERATURE CITED"};
    for (const ListStyle& style : kListStyles) {
        for (const char* title : headings) {
            Flow flow;
            flow.paragraph(kCitingBody, '-').paragraph(kCitingBody, '-').heading(title, 'R');
            for (const Entry& e : style.entries) flow.entry(e, 'R');
            flow.heading("A Proofs", '-').paragraph(kCitingBody, '-');
            EXPECT_EQ(marks_of(flow.lines()), flow.marks()) << style.name << " under " << title;
        }
    }
}

TEST(FindReferenceSections, EveryStyleOverTwoColumnsAndPages) {
    // The heading halfway down the right column, the list on over the next
    // page's left column; the right column there holds the appendix.
    for (const ListStyle& style : kListStyles) {
        Flow flow;
        flow.column(72, 45);
        for (int i = 0; i < 3; ++i) flow.paragraph(kCitingBody, '-');
        flow.column(320, 45).paragraph(kCitingBody, '-').heading("References", 'R');
        for (const Entry& e : style.entries) flow.entry(e, 'R');
        flow.page().column(72, 45);
        for (const Entry& e : style.entries) flow.entry(e, 'R');
        flow.column(320, 45).heading("Appendix A", '-').paragraph(kMoreCitingBody, '-');
        EXPECT_EQ(marks_of(flow.lines()), flow.marks()) << style.name;
    }
}

TEST(FindReferenceSections, BodyThatCitesIsNoList) {
    struct Case {
        const char* name;
        Flow flow;
    };
    std::vector<Case> cases;
    {
        // Slides: a citation string on one slide and one near the top of the
        // next make no list, and neither does the rest of the deck.
        Flow f;
        f.heading("Fast Nearest Neighbour Search", '-').line("Hashing in high dimensions", '-');
        f.page().heading("Prior work", '-').line("Hashing families for many distances", '-');
        f.line("Lower bounds for hashing", '-');
        f.line("[3] A. Andoni and P. Indyk. Near-optimal hashing. Commun. ACM, 2008.", '-');
        f.page().heading("Our method", '-').line("Indyk, P., Motwani, R., 1998. Approximate nearest neighbors.", '-');
        f.line("Random hyperplanes for the angle between vectors", '-').line("One table per band of bits", '-');
        f.page().heading("Results", '-').line("Twice as fast as a linear scan", '-');
        f.line("Recall above ninety percent on every data set", '-');
        cases.push_back({"slides", f});
    }
    {
        // Paragraphs that open with bracketed citations.
        Flow f;
        f.paragraph("[3] showed that the hashing scheme works well for sparse data in 2019, and we build on it "
                    "here with a scheme of our own for the dense vectors that the models of today produce.",
                    '-');
        f.paragraph("[12], [14] and [15] extend the approach to dense vectors, which is what we do in this paper "
                    "as well, with the data of 2020.",
                    '-');
        f.paragraph("[5] The authors of this study report results from 2018 that are close to ours.", '-');
        f.paragraph(kCitingBody, '-');
        cases.push_back({"bracketed citations", f});
    }
    {
        // A one-page abstract whose paragraphs start with the authors they cite.
        Flow f;
        f.heading("Near-Optimal Hashing Algorithms for Approximate", '-');
        f.heading("Nearest Neighbor in High Dimensions (2008-2019)", '-');
        f.line("Alexandr Andoni, Piotr Indyk and Ilya Razenshteyn", '-');
        f.line("Massachusetts Institute of Technology, Cambridge, MA, 2019", '-');
        f.heading("Abstract", '-');
        f.paragraph("Indyk, Motwani (1998) introduced locality-sensitive hashing, and Datar, Immorlica, Indyk, "
                    "Mirrokni (2004) extended it to other norms.",
                    '-');
        f.paragraph("Charikar, 2002, used random hyperplanes for the angle between vectors.", '-');
        f.paragraph("Andoni, in 2006, improved the exponent to the one that we show is optimal.", '-');
        f.paragraph(kCitingBody, '-');
        cases.push_back({"abstract page", f});
    }
    {
        // A book: the references of one chapter, then the conclusion chapter,
        // which cites and has no numbered headings.
        Flow f;
        f.paragraph(kCitingBody, '-').heading("References", 'R');
        f.entry({"Smith, J., & Doe, A. (2019). A study of many things. Journal of Things, 3, 1-10."}, 'R');
        f.entry({"Jones, B. (2010). Another study. Journal of Things, 2, 5-9."}, 'R');
        f.page().heading("Chapter 9", '-').heading("Conclusion", '-');
        f.paragraph("Smith, for instance, argued in 2004 that the method scales, and Jones and Lee (2010) have "
                    "since shown that it does so for every data set of the kind that this book describes.",
                    '-');
        f.paragraph(kCitingBody, '-').paragraph(kCitingBody, '-');
        f.page().paragraph(kCitingBody, '-').paragraph(kCitingBody, '-');
        cases.push_back({"book chapter after a chapter's references", f});
    }
    {
        // A table whose column of citations is headed "Reference".
        Flow f;
        f.paragraph(kCitingBody, '-').heading("Reference", '-');
        f.line("Smith et al. (2019)", '-').line("Jones and Lee (2020)", '-').line("Brown, 2018", '-');
        f.paragraph(kCitingBody, '-').paragraph(kMoreCitingBody, '-');
        cases.push_back({"a table column of citations", f});
    }
    {
        // A "References" slide with one entry keeps that slide only.
        Flow f;
        f.heading("Results", '-').line("Twice as fast as a linear scan", '-');
        f.page().heading("References", 'R');
        f.line("[1] A. Andoni and P. Indyk. Near-optimal hashing. Commun. ACM, 2008.", 'R');
        f.page().heading("Questions?", '-').line("Code and data are on the project page", '-');
        f.line("Thanks to everyone who helped with the experiments", '-');
        cases.push_back({"a references slide in a deck", f});
    }
    for (const Case& c : cases) EXPECT_EQ(marks_of(c.flow.lines()), c.flow.marks()) << c.name;
}

TEST(FindReferenceSections, CentredHeadingEndsTheListInItsColumn) {
    std::vector<Entry> entries;
    for (int i = 1; i <= 6; ++i) {
        entries.push_back({"[" + std::to_string(i) + "] Matos T. and Guzman F. Class. Quant. Grav. 17, L9 (2000)."});
    }
    {
        // The list runs from the left column into the right one, where a
        // centred "Appendix" heads the text after it.
        Flow f;
        f.column(72, 45).paragraph(kCitingBody, '-').heading("References", 'R');
        for (const Entry& e : entries) f.entry(e, 'R');
        f.column(320, 45);
        for (const Entry& e : entries) f.entry(e, 'R');
        f.heading("Appendix", '-', 90).paragraph(kCitingBody, '-').paragraph(kCitingBody, '-');
        EXPECT_EQ(marks_of(f.lines()), f.marks()) << "appendix";
    }
    {
        // A list without a heading at the foot of the left column; the right
        // column holds the end of the body and, under a centred heading, the
        // acknowledgements.
        Flow f;
        f.column(72, 45).paragraph(kCitingBody, '-');
        for (const Entry& e : entries) f.entry(e, 'R');
        f.column(320, 45).paragraph(kCitingBody, '-').heading("Acknowledgements", '-', 70);
        f.paragraph("We would like to thank Luis Arturo, Abdel Perez and Roy Maartens for useful discussions. This "
                    "work was partially supported by grants 49865-F and 216536 and by the collaboration.",
                    '-');
        EXPECT_EQ(marks_of(f.lines()), f.marks()) << "acknowledgements";
    }
}

TEST(FindReferenceSections, WordsOfASpreadEntryLineJoinIt) {
    // A justified entry line whose words stand far apart, each a segment of
    // its own: a word too long to be passed over as a short piece reads as
    // a column of its own, after the list has ended at the lettered
    // heading under it; it is a word of the entry all the same. A word
    // alone on a body line, with nothing of the list on its right, is not.
    // Full lines end at the column's right edge, x 300 or so.
    const std::string full = "[1] A. Author, A study of many things and of a few more, 2019.";
    auto lines = column({"#References", full, full}, 0, 72, 720);
    const float y = 720 - 90;
    const std::vector<PlacedLine> spread = {{0, 72, y, "[2] J. Gray."},  {0, 168, y, "Sort"},
                                            {0, 198, y, "benchmark"},    {0, 262, y, "home"},
                                            {0, 292, y, "page."}};
    lines.insert(lines.end(), spread.begin(), spread.end());
    const auto rest = column({full, "#A Word Frequency", kProse}, 0, 72, y - 30);
    lines.insert(lines.end(), rest.begin(), rest.end());
    lines.push_back({0, 200, y - 120, "paragraphs"});
    EXPECT_EQ(marks_of(lines), "RRR" "RRRRR" "R--" "-");
}

}  // namespace
}  // namespace zvk

namespace zvk {
namespace {

// Other text inside or after a list: an entry numbered next after the text
// that closed its list goes on with it; a footnote under the entries of a
// column, opened by its small raised number, is none of it.
TEST(FindReferenceSections, WhatFollowsAListInItsColumn) {
    const std::string entry3 = "[3] C. Person, A third study of things, 2021.";
    const std::string entry5 = "[5] C. Person, A third study of things, 2021.";
    const std::string more = "Journal of Many Things 12, 45-67.";
    struct Case {
        const char* name;
        std::vector<PlacedLine> lines;
        std::string marks;
    };
    auto with = [](std::vector<PlacedLine> lines, const std::vector<PlacedLine>& more_lines) {
        lines.insert(lines.end(), more_lines.begin(), more_lines.end());
        return lines;
    };
    const float foot = 720 - 30 * 3;
    const Case cases[] = {
        {"the next number after a closing heading",
         column({"#References", kEntry1, kEntry2, "#Acknowledgments", kProse, entry3, more}), "RRR--RR"},
        {"the next number on the next page",
         with(column({"#References", kEntry1, kEntry2, "#Appendix A", kProse}), column({kProse, entry3, more}, 1)),
         "RRR--" "-RR"},
        {"a number that does not follow opens nothing",
         column({"#References", kEntry1, kEntry2, "#Acknowledgments", kProse, entry5, more}), "RRR----"},
        {"the words of the next entry spread over a justified line",
         with(column({"#References", kEntry1, kEntry2, "#Acknowledgments", kProse, entry3}),
              {{0, 72, 510, "[4] Seljak"}, {0, 140, 510, "U."}, {0, 170, 510, "and"}, {0, 200, 510, "Zaldarriaga"},
               {0, 72, 498, "Astrophys. J. 469, 437 (1996)."}, {0, 72, 486, "http://www.example.org/cmbfast.html"}}),
         "RRR--R" "RRRR" "RR"},
        {"a footnote under the entries",
         with(column({"#References", kEntry1, kEntry2}),
              {{0, 72, foot + 3, "19", 6}, {0, 76, foot, "The Kaggle competitions on the data.", 9},
               {0, 72, foot - 11, "See Wang et al. (2020) for details.", 9}, {0, 330, 720, kEntry3}}),
         "RRR" "---" "R"},
    };
    for (const Case& c : cases) EXPECT_EQ(marks_of(c.lines), c.marks) << c.name;
}

}  // namespace
}  // namespace zvk

namespace zvk {
namespace {

// The page's furniture under or over a list: a page number or a foot line
// standing apart at the page's foot or head is left as on every other page,
// not kept as an entry; an entry's last line at the foot is the list's.
TEST(FindReferenceSections, FolioAndFootLineBesideAList) {
    struct Case {
        const char* name;
        bool heading;
        std::vector<PlacedLine> extra;
        std::string extra_marks;
    };
    const Case cases[] = {
        {"a folio at the foot", true, {{0, 300, 40, "12"}}, "-"},
        {"a folio at the head", false, {{0, 530, 772, "4"}}, "-"},
        {"a doi at the foot", true, {{0, 430, 40, "doi:10.1038/nn.2727", 8}}, "-"},
        {"a folio beside the running foot", false, {{0, 72, 40, "Journal of Things", 8}, {0, 520, 40, "277", 8}},
         "--"},
        {"an entry's last line at the foot", true, {{0, 83, 564, "Journal of Many Things 12, 45-67."}}, "R"},
    };
    for (const Case& c : cases) {
        Flow f;
        f.paragraph(kCitingBody, '-');
        if (c.heading) f.heading("References", 'R');
        for (int i = 1; i <= 4; ++i) {
            f.entry({"[" + std::to_string(i) + "] Matos T. and Guzman F. Class. Quant. Grav. 17, L9 (2000)."}, 'R');
        }
        std::vector<PlacedLine> lines = f.lines();
        lines.insert(lines.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(marks_of(lines), f.marks() + c.extra_marks) << c.name;
    }
}

}  // namespace
}  // namespace zvk

namespace zvk {
namespace {

// Text above a reference heading in its own column is never part of the
// list, however the page reads: a paragraph whose first line a run-in
// heading pushes right ("Acknowledgements We thank ...") starts too far right
// to be read with its column, and is read after the list, as a column of its
// own; the list's entries at the top of the next column still go on with it.
TEST(FindReferenceSections, RunInParagraphAboveTheListInItsColumn) {
    const std::string thanks_first = "We are grateful to Yu-Han Chang";
    const std::vector<std::string> thanks_rest = {
        "and Tommi Jaakkola for their input. We",
        "also thank the anonymous reviewers for",
        "valuable comments. This work was funded",
        "by the MIT Oxygen Partnership and the",
        "National Science Foundation (ITR).",
    };
    const std::vector<std::string> entries = {
        "Berger, A. (1999). Error-correcting output",
        "Church, K., & Gale, W. (1995). Poisson",
        "Domingos, P., & Pazzani, M. (1996). Beyond",
        "Duda, R. O., & Hart, P. E. (1973). Pattern",
    };
    struct Case {
        const char* name;
        float thanks_at;  // where the run-in heading pushes the paragraph's first line
    };
    const Case cases[] = {
        {"pushed far right", 190},
        {"pushed a little", 150},
    };
    for (const Case& c : cases) {
        std::vector<PlacedLine> lines;
        std::string marks;
        auto add = [&](PlacedLine l, char mark) {
            lines.push_back(std::move(l));
            marks += mark;
        };
        float y = 750;
        for (const char* text : {"Naive Bayes is a fast classifier that is",
                                 "easy to build, and the transforms we use",
                                 "make it better on the text data sets."}) {
            add({0, 72, y, text}, '-');
            y -= 12;
        }
        y -= 20;
        add({0, 72, y, "Acknowledgements", 10, true}, '-');
        add({0, c.thanks_at, y, thanks_first}, '-');
        for (const std::string& t : thanks_rest) {
            y -= 12;
            add({0, 72, y, t}, '-');
        }
        y -= 40;
        add({0, 72, y, "References", 12, true}, 'R');
        y -= 26;
        for (const std::string& e : entries) {
            add({0, 72, y, e}, 'R');
            add({0, 83, y - 12, "classification. Proceedings of ICML '96."}, 'R');
            y -= 36;
        }
        y = 750;
        for (const char* e : {"Lewis, D. D. (1998). Naive (Bayes) at forty.",
                              "Yang, Y., & Liu, X. (1999). A re-examination."}) {
            add({0, 320, y, e}, 'R');
            y -= 24;
        }
        y -= 20;
        add({0, 320, y, "Appendix", 12, true}, '-');
        add({0, 320, y - 26, "For our experiments we use three data sets."}, '-');
        EXPECT_EQ(marks_of(lines), marks) << c.name;
    }
}

// The column a list runs down is measured by its own lines: a caption over
// both columns at the top of the page (its lines set apart, each a segment
// of its own) starts where the left column does, but the entries at the top
// of the right column, under it, still go on with the list.
TEST(FindReferenceSections, CaptionOverBothColumnsAboveTheList) {
    std::vector<PlacedLine> lines;
    std::string marks;
    auto add = [&](PlacedLine l, char mark) {
        lines.push_back(std::move(l));
        marks += mark;
    };
    float y = 750;
    for (int i = 0; i < 8; ++i) {
        add({0, 72, y, "Figure 3: accuracy of every classifier on the four data sets, line " + std::to_string(i)},
            '-');
        y -= 26;
    }
    add({0, 72, y - 20, "the transforms make it better on text."}, '-');
    y -= 60;
    add({0, 72, y, "References", 12, true}, 'R');
    for (const char* e : {"Berger, A. (1999). Error-correcting output", "Church, K., & Gale, W. (1995). Poisson"}) {
        y -= 26;
        add({0, 72, y, e}, 'R');
        y -= 12;
        add({0, 83, y, "classification. Proceedings of ICML '96."}, 'R');
    }
    y = 750 - 26 * 8 - 20;
    for (const char* e : {"Lewis, D. D. (1998). Naive (Bayes) at forty.", "Yang, Y., & Liu, X. (1999). A re-examination."}) {
        add({0, 320, y, e}, 'R');
        y -= 24;
    }
    add({0, 320, y - 40, "Appendix", 12, true}, '-');
    add({0, 320, y - 66, "For our experiments we use three data sets."}, '-');
    EXPECT_EQ(marks_of(lines), marks);
}

}  // namespace
}  // namespace zvk
