/*
 * Builds small PDFs from lists of object bodies through the shared fixture, runs the document
 * interpreter over them, and checks the pages, regions, glyphs and diagnostics it yields. Object
 * numbers follow list position from 1, so the catalog is 1 0, the page tree root is 2 0 and the
 * first page is 3 0. pages_of, messages_of and regions_of flatten the results into strings or
 * lists, so each case states its whole expected outcome in one field. The cases cover attribute
 * and resource inheritance, page limits, how a page's content streams are joined, operands open
 * across stream boundaries, the per-stream byte limit, the per-page budgets, and the order of
 * messages.
 */
#include "content/document_interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/document_fixture.h"

namespace zvk {
namespace {

using test::box_text;
using test::extract_objects;
using test::messages_of;
using test::one_page;
using test::pdf_stream;
using test::regions_of;

// Writes one "index object box rotate;" entry per page, for example "0 3 0 [0 0 612 792] 0;" for
// page 0 at object 3 0 with the default box.
std::string pages_of(const ExtractedDocument& doc) {
    std::string out;
    for (const auto& p : doc.pages) {
        out += std::to_string(p.index) + " " + p.object_id.text() + " " + box_text(p.media_box) +
               " " + std::to_string(p.rotate) + ";";
    }
    return out;
}

const char* kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
// An empty unfiltered stream, used as a page's contents that draws nothing and reports nothing.
const std::string kEmpty = pdf_stream("", "");

// The expected strings show the rules. Without any MediaBox or Rotate up the chain, the defaults
// are [0 0 612 792] and 0. Reversed box corners are put in order, while Rotate 450 is kept as
// written. A three-number box and a real Rotate are passed over in favour of the parent's values.
// A Parent cycle that never reaches the root leaves the defaults rather than the root's 100×100
// box.
TEST(DocumentInterpretation, InheritedPageAttributes) {
    // A chain of 40 intermediate nodes between the root and two pages, the box
    // on the root only: deeper than any bound on the walk, shared by both pages.
    std::vector<std::string> deep = {kCatalog,
                                     "<< /Type /Pages /Kids [3 0 R] /Count 2 /MediaBox [0 0 7 7] "
                                     "/Rotate 270 >>"};
    for (int k = 0; k < 40; ++k) {
        const int self = 3 + k;
        // Node k is object 3+k, and its only kid is the next node. The last node (k = 39, object
        // 42) lists the two pages, 43 and 44, and each node's Parent is the one before it, with
        // node 0 under the root at 2.
        const std::string kids = k == 39 ? "[43 0 R 44 0 R]" : "[" + std::to_string(self + 1) + " 0 R]";
        const std::string parent = std::to_string(k == 0 ? 2 : self - 1);
        deep.push_back("<< /Type /Pages /Kids " + kids + " /Count 2 /Parent " + parent + " 0 R >>");
    }
    deep.push_back("<< /Type /Page /Parent 42 0 R /Contents 45 0 R >>");
    // The second page overrides Rotate with 90. The first inherits 270 from the root through 41
    // ancestors, and both inherit the [0 0 7 7] box.
    deep.push_back("<< /Type /Page /Parent 42 0 R /Contents 45 0 R /Rotate 90 >>");
    deep.push_back(kEmpty);

    const struct {
        const char* name;
        std::vector<std::string> objects;
        std::string pages;
    } cases[] = {
        {"defaults",
         {kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
          "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>", kEmpty},
         "0 3 0 [0 0 612 792] 0;"},
        {"box normalised, rotation kept unnormalised",
         {kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
          "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /MediaBox [612 792 0 0] /Rotate 450 >>",
          kEmpty},
         "0 3 0 [0 0 612 792] 450;"},
        {"short box and real rotation pass to the parent",
         {kCatalog,
          "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 500 500] /Rotate 180 >>",
          "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /MediaBox [0 0 9] /Rotate 90.0 >>",
          kEmpty},
         "0 3 0 [0 0 500 500] 180;"},
        {"box elements resolved",
         {kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
          "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /MediaBox [0 0 5 0 R 100] >>", kEmpty,
          "200"},
         "0 3 0 [0 0 200 100] 0;"},
        {"cyclic Parent keeps the defaults",
         {kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>",
          "<< /Type /Page /Parent 5 0 R /Contents 4 0 R >>", kEmpty, "<< /Parent 3 0 R >>"},
         "0 3 0 [0 0 612 792] 0;"},
        {"a long shared chain", deep, "0 43 0 [0 0 7 7] 270;1 44 0 [0 0 7 7] 90;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExtractedDocument doc = extract_objects(c.objects);
        EXPECT_EQ(pages_of(doc), c.pages);
    }
}

// Every page's contents are "Q", which gives exactly one "Q without q" message, so the number of
// messages shows how many pages were interpreted. A max_pages of nullopt means all pages, and 0
// means none, with no messages at all.
TEST(DocumentInterpretation, PageLimitsAndEmptyDocuments) {
    std::vector<std::string> five = {kCatalog,
                                     "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R] /Count 5 >>"};
    for (int k = 0; k < 5; ++k) five.push_back("<< /Type /Page /Parent 2 0 R /Contents 8 0 R >>");
    five.push_back(pdf_stream("", "Q"));
    const struct {
        const char* name;
        std::vector<std::string> objects;
        std::optional<std::uint32_t> max_pages;
        std::size_t pages;
        std::vector<std::string> messages;
    } cases[] = {
        {"no pages", {kCatalog, "<< /Type /Pages /Kids [] /Count 0 >>"}, std::nullopt, 0,
         {"document has no pages"}},
        {"max_pages 0 interprets nothing", five, 0, 0, {}},
        {"max_pages 2", five, 2, 2,
         {"operator 'Q' skipped: Q without q", "operator 'Q' skipped: Q without q"}},
        {"all pages", five, std::nullopt, 5, std::vector<std::string>(5, "operator 'Q' skipped: Q without q")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExtractLimits limits;
        limits.max_pages = c.max_pages;
        ExtractedDocument doc = extract_objects(c.objects, limits);
        EXPECT_EQ(doc.pages.size(), c.pages);
        EXPECT_EQ(messages_of(doc), c.messages);
        for (std::size_t k = 0; k < doc.diagnostics.size() && !c.messages.empty(); ++k) {
            // The "document has no pages" message belongs to no page. Otherwise the k-th message
            // comes from page k, because each page gives exactly one.
            if (c.pages == 0) EXPECT_FALSE(doc.diagnostics[k].page_index);
            else EXPECT_EQ(doc.diagnostics[k].page_index, std::optional<std::uint32_t>(k));
        }
    }
}

// A name the page defines resolves to the page's own object: /Im runs the form, whose lone Q gives
// the second message, and no image region appears. F3, defined only on the parent, still resolves.
// Only F4, defined nowhere, is reported.
TEST(DocumentInterpretation, InheritedResources) {
    // The parent defines F1, F3 and Im; the page F1, F2 and its own Im, a form
    // whose content reports itself.
    const std::vector<std::string> objects = {
        kCatalog,
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /Font << /F1 6 0 R /F3 6 0 R >> "
        "/XObject << /Im 7 0 R >> >> >>",
        "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources 5 0 R >>",
        pdf_stream("", "/F1 1 Tf /F2 1 Tf /F3 1 Tf /F4 1 Tf /Im Do"),
        "<< /Font << /F1 6 0 R /F2 6 0 R >> /XObject << /Im 8 0 R >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        pdf_stream("/Subtype /Image /Width 1 /Height 1", "x"),
        pdf_stream("/Subtype /Form", "Q"),
    };
    ExtractedDocument doc = extract_objects(objects);
    EXPECT_EQ(messages_of(doc),
              (std::vector<std::string>{"font /F4 is not in the resource dictionary",
                                        "operator 'Q' skipped: Q without q"}));
    EXPECT_EQ(regions_of(doc), "");
}

TEST(DocumentInterpretation, ContentStreams) {
    // Builds the catalog, the tree root and one page whose Contents entry is the given text, and
    // appends the given bodies as objects 4 onward.
    auto page = [](const std::string& contents, std::vector<std::string> streams) {
        std::vector<std::string> objects = {kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                            "<< /Type /Page /Parent 2 0 R " + contents + " >>"};
        objects.insert(objects.end(), streams.begin(), streams.end());
        return objects;
    };
    // Declares FlateDecode over bytes that are not deflate data, so decoding it fails.
    const std::string broken = pdf_stream("/Filter /FlateDecode", "this is not deflate data");
    const struct {
        const char* name;
        std::vector<std::string> objects;
        std::vector<std::string> messages;
        // The cases show how the page's streams are joined. Operands pending at the end of a
        // readable stream carry into the next: 2 0 0 2 with 5 5 cm scales the 10×10 rectangle to
        // [5 5 25 25]. An unreadable stream, missing or failing to decode, drops the pending
        // operands, is named by its object number, and the following stream runs on.
        std::string regions;
    } cases[] = {
        {"operands carried into the next stream",
         page("/Contents [4 0 R 5 0 R]",
              {pdf_stream("", "2 0 0 2"), pdf_stream("", "5 5 cm 0 0 10 10 re f")}),
         {}, "path [5 5 25 25];"},
        {"operands dropped before an unreadable stream",
         page("/Contents [4 0 R 5 0 R 6 0 R]",
              {pdf_stream("", "2 0 0 2"), broken, pdf_stream("", "0 0 1 1 re f")}),
         {"dropped operands before an unreadable content stream", "unreadable content stream 5 0"},
         "path [0 0 1 1];"},
        {"a missing stream", page("/Contents [4 0 R 9 0 R]", {pdf_stream("", "0 0 1 1 re f")}),
         {"unreadable content stream 9 0"}, "path [0 0 1 1];"},
        {"a reference to something else", page("/Contents 4 0 R", {"12"}),
         {"unreadable content stream 4 0"}, ""},
        {"contents through a referenced array", page("/Contents 4 0 R", {"[5 0 R]", pdf_stream("", "0 0 2 2 re f")}),
         {}, "path [0 0 2 2];"},
        {"no contents", page("", {}), {"page has no content stream"}, ""},
        {"an empty contents array", page("/Contents []", {}), {"page has no content stream"}, ""},
        {"operands left after the last stream", page("/Contents 4 0 R", {pdf_stream("", "1 2")}),
         {"trailing operands at end of page contents"}, ""},
        {"a corrupt filtered stream is never run from its raw bytes",
         page("/Contents 4 0 R",
              {pdf_stream("/Filter /FlateDecode", "0 0 10 10 re f")}),
         {"unreadable content stream 4 0"}, ""},
        {"an unfiltered stream runs from its bytes", page("/Contents 4 0 R", {pdf_stream("", "0 0 3 3 re f")}),
         {}, "path [0 0 3 3];"},
        {"an unknown filter is unreadable",
         page("/Contents 4 0 R", {pdf_stream("/Filter /NoSuchDecode", "0 0 3 3 re f")}),
         {"unreadable content stream 4 0"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExtractedDocument doc = extract_objects(c.objects);
        EXPECT_EQ(messages_of(doc), c.messages);
        EXPECT_EQ(regions_of(doc), c.regions);
    }
}

// A page's streams may divide between any two tokens, inside an array or a
// dictionary too: the page reads as its streams joined. Each glyph of the
// divided show is where the undivided one puts it, and its source is the
// stream that holds the operator, from the bytes of the operand read in that
// stream (from its start when the operand began in a stream before).
TEST(DocumentInterpretation, OperandOpenAcrossStreams) {
    const std::string whole = "BT /F1 10 Tf 72 700 Td [(Ab) -500 (Cd)] TJ ET";
    const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    // Resources are object 4 and the streams follow from object 5, so the font lands right after
    // the last stream, at 5 plus the number of streams.
    auto page = [&](const std::vector<std::string>& streams) {
        std::string refs;
        for (std::size_t k = 0; k < streams.size(); ++k) refs += std::to_string(5 + k) + " 0 R ";
        std::vector<std::string> objects = {kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                            "<< /Type /Page /Parent 2 0 R /Resources 4 0 R /Contents [" + refs + "] >>",
                                            "<< /Font << /F1 " + std::to_string(5 + streams.size()) + " 0 R >> >>"};
        for (const std::string& stream : streams) objects.push_back(pdf_stream("", stream));
        objects.push_back(font);
        return objects;
    };
    // The undivided show gives the reference: four glyphs, A b C d, with no messages, and every
    // divided case must match its text and matrices.
    const ExtractedDocument reference = extract_objects(page({whole}));
    ASSERT_EQ(reference.glyphs.size(), 4u);
    ASSERT_TRUE(messages_of(reference).empty());

    // stream_number is the stream holding the TJ operator. The byte range runs from the operand's
    // start in that stream, or 0 when the array opened in an earlier stream, to the end of TJ. In
    // "(Ab) -500 (Cd)] TJ ET", TJ occupies bytes 16–17, so the end is 18. In the marked-content
    // case the array opens at byte 9, after "0 >> BDC ", and TJ ends at 28.
    const struct {
        const char* name;
        std::vector<std::string> streams;
        std::uint32_t stream_number;
        std::uint64_t byte_start;
        std::uint64_t byte_end;
        std::vector<std::string> messages;
    } cases[] = {
        {"right after the opening bracket", {"BT /F1 10 Tf 72 700 Td [", "(Ab) -500 (Cd)] TJ ET"}, 6, 0, 18, {}},
        {"between two elements", {"BT /F1 10 Tf 72 700 Td [(Ab) -500", "(Cd)] TJ ET"}, 6, 0, 8, {}},
        {"open over three streams", {"BT /F1 10 Tf 72 700 Td [(Ab)", "-500", "(Cd)] TJ ET"}, 7, 0, 8, {}},
        {"the rest of the array alone, its operator in a third stream",
         {"BT /F1 10 Tf 72 700 Td [", "(Ab) -500 (Cd)] ", "TJ ET"}, 7, 0, 2, {}},
        {"a marked-content dictionary left open",
         {"BT /F1 10 Tf 72 700 Td /Span << /MCID", "0 >> BDC [(Ab) -500 (Cd)] TJ EMC ET"}, 6, 9, 28, {}},
        // The lexer's messages are gathered when something else is wrong:
        // the open array is still no fault.
        {"with a bad token elsewhere", {"BT /F1 10 Tf 72 700 Td [(Ab)", "-500 (Cd)] TJ ET foo"}, 6, 0, 13,
         {"unexpected token 'foo'"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ExtractedDocument doc = extract_objects(page(c.streams));
        EXPECT_EQ(messages_of(doc), c.messages);
        ASSERT_EQ(doc.glyphs.size(), reference.glyphs.size());
        for (std::size_t k = 0; k < doc.glyphs.size(); ++k) {
            const Glyph& g = doc.glyphs[k];
            EXPECT_EQ(g.unicode, reference.glyphs[k].unicode);
            EXPECT_EQ(g.matrix, reference.glyphs[k].matrix) << k;
            ASSERT_TRUE(g.source.object_id);
            EXPECT_EQ(g.source.object_id->number, c.stream_number);
            // stream_index counts the page's contents from 0, so stream object 5 is index 0.
            EXPECT_EQ(g.source.stream_index, c.stream_number - 5);
            EXPECT_EQ(g.source.byte_start, c.byte_start);
            EXPECT_EQ(g.source.byte_end, c.byte_end);
        }
    }

    // Never closed: the array is reported once, at the end of the page, and
    // shows nothing; what came before it stands.
    const ExtractedDocument open = extract_objects(
        page({"BT /F1 10 Tf 72 700 Td (Ab) Tj [(Cd)", "-500 (Ef)"}));
    EXPECT_EQ(messages_of(open), (std::vector<std::string>{"unterminated array"}));
    ASSERT_EQ(open.glyphs.size(), 2u);
    EXPECT_EQ(open.glyphs[0].unicode + open.glyphs[1].unicode, "Ab");
}

// Gives the uppercase hex of each byte followed by the ">" end marker, so ASCIIHexDecode turns the
// result back into exactly the given bytes.
std::string hex_of(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out + ">";
}

TEST(DocumentInterpretation, StreamLimit) {
    // 114 bytes once decoded.
    const std::string content = "0 0 4 4 re f %" + std::string(100, 'x');
    const struct {
        const char* name;
        std::string dictionary;
        std::string data;
        std::uint64_t max_stream_bytes;
        std::vector<std::string> messages;
        std::string regions;
    } cases[] = {
        {"within the limit", "", content, 114, {}, "path [0 0 4 4];"},
        {"past the limit an unfiltered stream is unreadable", "", content, 113,
         {"unreadable content stream 5 0"}, ""},
        {"a filtered stream within the limit", "/Filter /ASCIIHexDecode", hex_of(content), 114, {},
         "path [0 0 4 4];"},
        {"past the limit a filtered stream is unreadable", "/Filter /ASCIIHexDecode",
         hex_of(content), 113, {"unreadable content stream 5 0"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExtractLimits limits;
        limits.max_stream_bytes = c.max_stream_bytes;
        auto objects = one_page("", "<< >>");
        // Replaces the content stream that one_page builds, object 5 0, which is why the messages
        // name "5 0".
        objects[4] = pdf_stream(c.dictionary, c.data);
        ExtractedDocument doc = extract_objects(objects, limits);
        EXPECT_EQ(messages_of(doc), c.messages);
        EXPECT_EQ(regions_of(doc), c.regions);
    }
}

TEST(DocumentInterpretation, ContentsListingOneStreamManyTimesIsBudgeted) {
    std::string many;
    for (int k = 0; k < 5000; ++k) many += "4 0 R ";
    const std::vector<std::string> objects = {
        kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /Contents [" + many + "] >>",
        pdf_stream("", "0 0 9 9 re f" + std::string(1000, ' '))};
    // The third budget field is the page's decoded-byte budget, 100000. The same 1012-byte stream
    // listed 5000 times is decoded and charged on every listing, so the page stops after 98 runs,
    // with one message.
    ExtractedDocument doc = extract_objects(objects, {}, {1'000'000, 1000, 100'000});
    EXPECT_EQ(messages_of(doc),
              (std::vector<std::string>{
                  "page budget of 100000 decoded bytes exhausted; the rest of the page is skipped"}));
    // 100000 bytes hold 98 runs of the 1012-byte stream.
    EXPECT_EQ(doc.regions.size(), 98u);
}

// An array that stream after stream leaves open is read again with each of
// them: the bytes read again count against the page's budget, so the work
// stays bounded however many streams the page lists.
TEST(DocumentInterpretation, ArrayLeftOpenOverManyStreamsIsBudgeted) {
    std::string many = "4 0 R";
    for (int k = 0; k < 5000; ++k) many += " 5 0 R";
    const std::vector<std::string> objects = {
        kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /Contents [" + many + "] >>", pdf_stream("", "["),
        pdf_stream("", "0" + std::string(9, ' '))};
    ExtractedDocument doc = extract_objects(objects, {}, {1'000'000, 1000, 100'000});
    // The streams alone are 50001 bytes; with the open array read again
    // with each, the budget runs out after some 130 of them.
    EXPECT_EQ(messages_of(doc),
              (std::vector<std::string>{
                  "page budget of 100000 decoded bytes exhausted; the rest of the page is skipped"}));
}

// A stream's malformed tokens are told before anything its operations say,
// and operands a form leaves at its end right after them, whether the
// operations meet the token or not (the budget may stop them first); a page
// without either says only what its operations say.
TEST(DocumentInterpretation, LexerMessagesComeBeforeTheOperationsOfTheirStream) {
    const std::string form = "<< /Type /XObject /Subtype /Form /BBox [0 0 9 9] /Length 14 >>";
    const struct {
        const char* name;
        std::string content;
        std::vector<std::string> more;
        // The first budget field counts operations: the {3, 1000, 1000} case reports "budget of 3
        // operations".
        PageBudgetLimits budget;
        std::vector<std::string> messages;
        // In the form case, the font message comes from Tf, which runs before the form ends, yet
        // "trailing operands at byte 14" for the "1 2" the form leaves is told first. In the
        // budget case, the lexer's "unterminated literal string" is still told although the
        // three-operation budget stops q Q q Q q Q before the string is reached, and the rectangle
        // never draws.
        std::size_t regions;
    } cases[] = {
        {"clean page", "/Nope 9 Tf 0 0 5 5 re f", {}, {},
         {"font /Nope is not in the resource dictionary"}, 1},
        {"bad token after the operation that speaks", "/Nope 9 Tf 0 0 5 5 re f ) 0 0 5 5 re f", {}, {},
         {"unexpected token ''", "font /Nope is not in the resource dictionary"}, 2},
        {"second stream of operations", "0 0 5 5 re f /Fm Do", {pdf_stream(form, "/Nope 1 Tf 1 2")}, {},
         {"trailing operands at byte 14", "font /Nope is not in the resource dictionary"}, 1},
        {"bad token inside the form", "/Fm Do", {pdf_stream(form, "/Nope 1 Tf <0G>")}, {},
         {"bad hex string", "unexpected token ''", "font /Nope is not in the resource dictionary"}, 0},
        {"the budget stops the operations before the token", "q Q q Q q Q ( 0 0 5 5 re f", {}, {3, 1000, 1000},
         {"unterminated literal string", "page budget of 3 operations exhausted; the rest of the page is skipped"},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> more = c.more;
        // Fm is bound only when the case supplies a form, and it refers to object 6, the first of
        // the extra bodies, which follow the content stream at 5.
        const std::string resources = more.empty() ? "<< >>" : "<< /XObject << /Fm 6 0 R >> >>";
        ExtractedDocument doc = extract_objects(one_page(c.content, resources, more), {}, c.budget);
        EXPECT_EQ(messages_of(doc), c.messages);
        EXPECT_EQ(doc.regions.size(), c.regions);
    }
}

}  // namespace
}  // namespace zvk
