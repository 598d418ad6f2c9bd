// Reference sections of corpus papers: a contents page and a book of stories
// have none; a journal article keeps its heading and its list, and nothing
// of the body before it; a numbered list without a heading ends at the
// methods that follow it; every paper with a list keeps it, from its heading
// to its last entry, and nothing before it.
#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "segment/corpus_paper.h"
#include "base/text.h"
#include "segment/segmentation.h"
#include "translate/reference_lines.h"
#include "translate/reference_sections.h"

namespace zvk {
namespace {

namespace fs = std::filesystem;

using test::kPapers;

struct Detected {
    ExtractedDocument extraction;
    std::vector<Segment> segments;  // the segmentation the detection runs
    std::vector<bool> kept;         // per glyph id
};

std::optional<Detected> detect(const char* name) {
    auto extraction = test::extract_paper(name);
    if (!extraction) return std::nullopt;
    Detected out;
    out.extraction = std::move(*extraction);
    out.segments = segment_glyphs(out.extraction.glyphs, true, true, {}, {}).segments;
    out.kept.assign(out.extraction.glyphs.size(), false);
    for (std::uint32_t id : find_reference_sections(out.extraction.glyphs)) out.kept.at(id) = true;
    return out;
}

std::size_t kept_count(const Detected& d) { return std::count(d.kept.begin(), d.kept.end(), true); }

// 'all', 'none' or 'some' of the segment's glyphs are kept.
std::string share(const Detected& d, const Segment& s) {
    std::size_t n = 0;
    for (std::uint32_t id : s.glyph_ids) n += d.kept.at(id) ? 1 : 0;
    return n == s.glyph_ids.size() ? "all" : n == 0 ? "none" : "some";
}

const Glyph& first_glyph(const Detected& d, const Segment& s) { return d.extraction.glyphs.at(s.glyph_ids.front()); }

TEST(CorpusReferences, PapersWithoutSections) {
    if (!fs::exists(kPapers)) GTEST_SKIP() << "no corpus at " << kPapers;
    for (const char* name : {"bug886717.pdf", "pdkids.pdf"}) {
        auto d = detect(name);
        ASSERT_TRUE(d) << name;
        ASSERT_GT(d->extraction.glyphs.size(), 1000u) << name;
        EXPECT_EQ(kept_count(*d), 0u) << name;
    }
    // The contents page does name the reference section: its line is refused
    // as a contents line, not missed.
    auto d = detect("bug886717.pdf");
    std::string text;
    for (const Glyph& g : d->extraction.glyphs) text += g.unicode;
    EXPECT_NE(text.find("References"), std::string::npos);
}

TEST(CorpusReferences, JournalArticleKeepsItsList) {
    if (!fs::exists(kPapers)) GTEST_SKIP() << "no corpus at " << kPapers;
    auto d = detect("glia-calcium-waves.pdf");
    ASSERT_TRUE(d);
    const Segment* heading = nullptr;
    for (const Segment& s : d->segments) {
        if (s.source == "REFERENCES") heading = &s;
    }
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(share(*d, *heading), "all");
    const float heading_y = first_glyph(*d, *heading).matrix[5];
    const std::uint32_t page = heading->page_index;
    std::size_t entries_after = 0;
    for (const Segment& s : d->segments) {
        const Glyph& g = first_glyph(*d, s);
        if (s.page_index < page) {
            EXPECT_EQ(share(*d, s), "none") << "page " << s.page_index + 1 << ": " << s.source;
        } else if (s.page_index == page && g.matrix[4] < 300) {
            // The left column: body above the heading, the list below it.
            EXPECT_EQ(share(*d, s), g.matrix[5] > heading_y ? "none" : "all") << s.source;
            entries_after += g.matrix[5] < heading_y ? 1 : 0;
        } else if (s.page_index == page && g.matrix[5] < 720) {
            // The right column goes on with the list from its top, the
            // entries above the first one with a year ("Boitano", "Busch")
            // included.
            EXPECT_EQ(share(*d, s), "all") << "page " << s.page_index + 1 << ": " << s.source;
        } else if (s.page_index > page && g.matrix[5] < 720) {  // below the running head
            EXPECT_EQ(share(*d, s), "all") << "page " << s.page_index + 1 << ": " << s.source;
            entries_after += find_year(s.source) ? 1 : 0;
        }
    }
    EXPECT_GE(entries_after, 20u);  // the loop did see the list
    for (const Glyph& g : d->extraction.glyphs) {
        if (d->kept[g.id]) {
            ASSERT_GE(g.page_index, page) << "glyph " << g.id << " '" << g.unicode << "'";
        }
    }
}

TEST(CorpusReferences, NumberedListEndsAtOnlineMethods) {
    if (!fs::exists(kPapers)) GTEST_SKIP() << "no corpus at " << kPapers;
    auto d = detect("ephaptic-coupling.pdf");
    ASSERT_TRUE(d);
    std::vector<int> seen(50, 0);
    std::uint32_t methods_page = 0;
    bool methods = false;
    for (const Segment& s : d->segments) {
        if (s.source == "ONLINE METHODS") {
            methods = true;
            methods_page = s.page_index;
        }
        int number = 0;
        auto parsed = std::from_chars(s.source.data(), s.source.data() + s.source.size(), number);
        // "12. Surname, I. ...", not a decimal number such as "1.5".
        const std::string_view rest(parsed.ptr, s.source.data() + s.source.size() - parsed.ptr);
        if (parsed.ec != std::errc() || !rest.starts_with(". ") || rest.size() < 3 || rest[2] < 'A' ||
            rest[2] > 'Z' || number < 1 || number > 49) {
            continue;
        }
        ++seen[number];
        EXPECT_EQ(share(*d, s), "all") << s.source;
    }
    for (int n = 1; n <= 49; ++n) EXPECT_EQ(seen[n], 1) << "entry " << n;
    ASSERT_TRUE(methods);
    // Of the methods page only the methods' own entry "50." at the foot of
    // its right column is kept (it goes on numbering the list): none of the
    // methods' paragraphs, nor the journal's doi line at the page's foot.
    bool entry_50 = false;
    for (const Segment& s : d->segments) {
        if (s.page_index < methods_page) continue;
        const bool kept = s.source.starts_with("50. Berens");
        entry_50 = entry_50 || s.source.starts_with("50. Berens");
        EXPECT_EQ(share(*d, s), kept ? "all" : "none") << s.source;
    }
    EXPECT_TRUE(entry_50);
}

// 1001's list fills the foot of both columns of page 4 under the text: the
// folio at the page's head and the right column's first line, which goes on
// with the left column's paragraph, are read after the left column's
// entries and are no part of the list.
TEST(CorpusReferences, TextAndFolioOverTheListOfBothColumns) {
    if (!fs::exists(kPapers)) GTEST_SKIP() << "no corpus at " << kPapers;
    auto d = detect("1001._0908.0054.pdf");
    ASSERT_TRUE(d);
    std::size_t kept_on_page = 0;
    for (const Glyph& g : d->extraction.glyphs) {
        if (g.page_index != 3 || !d->kept[g.id]) continue;
        ++kept_on_page;
        // The list's first entries stand at 376.8.
        EXPECT_LT(g.matrix[5], 380.0f) << "'" << g.unicode << "' at " << g.matrix[4] << ", " << g.matrix[5];
    }
    EXPECT_GT(kept_on_page, 1000u);
}

// Every corpus paper with a reference list: its heading (none for a list
// without one), the first and the last entry, and texts after the list that
// are no part of it.
struct PaperList {
    const char* name;
    const char* heading;
    const char* first;
    const char* last;
    std::vector<const char*> after;
};

const PaperList kPaperLists[] = {
    {"0807.3577.pdf", "References", "[1] Perlmutter S et al", "[38] Larena J", {}},
    {"1001._0908.0054.pdf", nullptr, "[1] Hu W.", "[16] Woo T.P.", {"Acknowledgements", "We would like to thank"}},
    {"2020.acl-main.447.pdf", "References", "Riaz Ahmad and Muhammad Tanvir Afzal. 2018.",
     "Han. 2012. Citation prediction", {"A Background & Terminology", "In this work, we distinguish"}},
    {"2302.07302v1.pdf", "REFERENCES", "[1] 2019. CHI", "[64] Qian Yang", {}},
    {"P07-1088.pdf", "References", "E. Agichtein. 2005.", "A. Gull, and M. Lau. 1992.", {}},
    {"P14-1059.pdf", "References", "Alexandr Andoni and Piotr Indyk. 2008.", "Falucchi, and Suresh Manandhar. 2010.",
     {}},
    {"agarwal11.pdf", "References", "Agarwal, A., Negahban, S. N.", "Xu, H., Caramanis, C.", {}},
    {"bohnet09.pdf", "References", "Sabine Buchholz and Erwin Marsi. 2006.", "Mariona Taulé, Maria Antònia Martí", {}},
    {"c921a74c209e720534939dfa191d639e647dd242.pdf", "References", "[1] Hoggan, E.", "[6] Arndt, S.", {}},
    {"ephaptic-coupling.pdf", nullptr, "1. Koch, C.", "49. Tabareau, N.", {"ONLINE METHODS"}},
    {"gadr.pdf", "References", "1. B", "6. Zimmermann, O., Miksovic", {}},
    {"glia-calcium-waves.pdf", "REFERENCES", "Adam, C., Saint-Hilaire", "Zanotti, S.A. and Charles", {}},
    {"journal-arbortext.pdf", "References", "Ovretveit J, Serouri A", "31. Cooper LA", {}},
    {"journal-elsevier.pdf", "REFERENCES", "1. World Health Organization", "40. Dallman PR", {}},
    {"map-reduce.pdf", "References", "[1] Andrea C. Arpaci-Dusseau", "[18] Jim Wyllie", {"A Word Frequency"}},
    {"mono04.pdf", "References", "R. Barzilay and K. R. McKeown. 2001.", "A. Tribble, M. Eck", {}},
};

TEST(CorpusReferences, EveryListIsKeptFromItsHeading) {
    if (!fs::exists(kPapers)) GTEST_SKIP() << "no corpus at " << kPapers;
    for (const PaperList& paper : kPaperLists) {
        SCOPED_TRACE(paper.name);
        auto d = detect(paper.name);
        ASSERT_TRUE(d);
        auto find = [&](std::string_view prefix) -> const Segment* {
            for (const Segment& s : d->segments) {
                if (trim_white_space(s.source).starts_with(prefix)) return &s;
            }
            return nullptr;
        };
        // The last line that is the heading: a contents page may name it
        // before (0807.3577.pdf).
        const Segment* start = nullptr;
        for (const Segment& s : d->segments) {
            if (paper.heading && trim_white_space(s.source) == paper.heading) start = &s;
        }
        if (!paper.heading) start = find(paper.first);
        const Segment* first = find(paper.first);
        const Segment* last = find(paper.last);
        ASSERT_TRUE(start && first && last);
        EXPECT_EQ(share(*d, *start), "all") << start->source;
        EXPECT_EQ(share(*d, *first), "all") << first->source;
        EXPECT_EQ(share(*d, *last), "all") << last->source;
        for (const char* text : paper.after) {
            const Segment* s = find(text);
            ASSERT_TRUE(s) << text;
            EXPECT_EQ(share(*d, *s), "none") << s->source;
        }
        // Nothing before the list's start is kept: no glyph of an earlier
        // page, and on its page none of its column above it or of a column
        // left of it.
        const Glyph& anchor = first_glyph(*d, *start);
        const float x = anchor.matrix[4], y = anchor.matrix[5];
        for (const Glyph& g : d->extraction.glyphs) {
            if (!d->kept[g.id] || g.page_index > anchor.page_index) continue;
            const bool left_column = g.matrix[4] < x - 96;
            const bool same_column_above = !left_column && g.matrix[4] < x + 150 && g.matrix[5] > y + 1;
            EXPECT_FALSE(g.page_index < anchor.page_index || left_column || same_column_above)
                << "glyph " << g.id << " '" << g.unicode << "' on page " << g.page_index + 1 << " at "
                << g.matrix[4] << ", " << g.matrix[5];
        }
    }
}

}  // namespace
}  // namespace zvk
