#include "geometry/code_runs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "geometry/formula_placeholders.h"
#include "segment/glyph_fixture.h"

namespace zvk::geometry {
namespace {

using Ids = std::vector<std::uint32_t>;

// A page of prose at size 10, ids by position: text faces set 5 wide a
// letter with a 3-point word space, the code face 6 wide a letter with its
// own 6-wide space.
class Page {
public:
    // `text` from x on baseline y in `font`; leaves x after it (and after a
    // word space in a text face).
    void set(const std::string& text, float& x, float y, const std::string& font = "Times-Roman") {
        const bool code = font == "Courier";
        for (char c : text) {
            if (c == ' ') {
                x += code ? 6.0f : 3.0f;
                continue;
            }
            const float w = code ? 6.0f : 5.0f;
            add(std::string(1, c), x, w, y, font);
            x += w;
        }
    }
    void add(const std::string& text, float x, float w, float y, const std::string& font) {
        glyphs_.push_back(test::make_glyph({.text = text, .x0 = x, .x1 = x + w, .size = 10, .baseline = y, .font = font},
                                           static_cast<std::uint32_t>(glyphs_.size())));
    }
    Ids ids() const {
        Ids out;
        for (const Glyph& g : glyphs_) out.push_back(g.id);
        return out;
    }
    const std::vector<Glyph>& glyphs() const { return glyphs_; }

private:
    std::vector<Glyph> glyphs_;
};

// What a segment of the page's glyphs sends the translator.
std::string sent_text(const Page& page) {
    const GlyphIdIndex index(page.glyphs());
    Segment segment{.glyph_ids = page.ids(), .source = "orig", .id = 1, .page_index = 0};
    return insert_formula_placeholders(segment, page.glyphs(), index).source;
}

TEST(CodeRuns, WhatASegmentWithCodeFaceWordsSends) {
    struct Case {
        const char* name;
        std::function<void(Page&)> build;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"a function name among words",
         [](Page& p) {
             float x = 72;
             p.set("The", x, 700);
             x += 3;
             p.set("map", x, 700, "Courier");
             x += 3;
             p.set("function emits each word plus a count", x, 700);
         },
         "The \u27e60\u27e7 function emits each word plus a count"},
        {"two names apart are two runs; a name with its arguments is one",
         [](Page& p) {
             float x = 72;
             p.set("we know that", x, 700);
             x += 3;
             p.set("Intel", x, 700, "Courier");
             x += 3;
             p.set("is a company and", x, 700);
             x += 3;
             p.set("AuthorOf(a, b)", x, 700, "Courier");
             x += 3;
             p.set("needs an author", x, 700);
         },
         "we know that \u27e60\u27e7 is a company and \u27e61\u27e7 needs an author"},
        // A key and a value in the brackets and comma of a math font are
        // one token with them: ⟨URL, 1⟩.
        {"a pair in angle brackets of a math font",
         [](Page& p) {
             float x = 72;
             p.set("the reduce step emits a pair", x, 700);
             x += 3;
             p.add("\u27e8", x, 4, 700, "CMSY10");
             x += 4;
             p.set("URL", x, 700, "Courier");
             p.add(",", x, 3, 700, "CMMI10");
             x += 4.5f;
             p.set("1", x, 700, "Courier");
             p.add("\u27e9", x, 4, 700, "CMSY10");
             x += 7;
             p.set("for each page", x, 700);
         },
         "the reduce step emits a pair \u27e60\u27e7 for each page"},
        // Typewriter prose: the code face is the text's own.
        {"a paragraph set wholly in the code face",
         [](Page& p) {
             float x = 72;
             p.set("every word of this text is set in the", x, 700, "Courier");
             x = 72;
             p.set("typewriter face of the report", x, 687, "Courier");
         },
         "orig"},
        // A web address in the code face is left to the address rule,
        // which keeps it whole over its line break.
        {"an address broken over two lines",
         [](Page& p) {
             float x = 72;
             p.set("The data format is described at", x, 700);
             x += 3;
             p.set("https://", x, 700, "Courier");
             x = 72;
             p.set("github.com/data/", x, 687, "Courier");
         },
         "orig"},
        // Whole on its line, an address is a run like any other word of
        // the code face: it comes back as written, in its own face.
        {"an address whole on its line among words",
         [](Page& p) {
             float x = 72;
             p.set("The code is on GitHub at", x, 700);
             x += 3;
             p.set("https://github.com/adr/madr", x, 700, "Courier");
             p.set(". We used it in", x, 700);
             x = 72;
             p.set("two projects of our own", x, 687);
         },
         "The code is on GitHub at \u27e60\u27e7. We used it in two projects of our own"},
        // Only the broken address is left to the address rule; a name in
        // the code face elsewhere in the paragraph is still a run.
        {"a broken address and a function name in one paragraph",
         [](Page& p) {
             float x = 72;
             p.set("The", x, 700);
             x += 3;
             p.set("map", x, 700, "Courier");
             x += 3;
             p.set("function is described at", x, 700);
             x += 3;
             p.set("https://", x, 700, "Courier");
             x = 72;
             p.set("github.com/data/", x, 687, "Courier");
             x += 3;
             p.set("with its arguments", x, 687);
         },
         "The \u27e60\u27e7 function is described at https://github.com/data/ with its arguments"},
    };
    for (const Case& c : cases) {
        Page page;
        c.build(page);
        EXPECT_EQ(sent_text(page), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace zvk::geometry
