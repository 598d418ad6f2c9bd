/*
 * Tests compose_bilingual_pages and relabel_alternating_pages. A rewritten document is paired with
 * an untouched reparse of itself in one of two layouts. Side by side, each page becomes one wide
 * page drawing the original form on the left and the translated form on the right. Alternating, a
 * new untranslated page is placed before each translated one. Checks cover media and crop boxes,
 * Rotate, annotation shifts, imported resources under new object numbers, failures that leave the
 * document unchanged, and valid and malformed page-label trees.
 */
#include "rewrite/output/bilingual_pages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "content/pdf_fixture.h"
#include "pdf/edit.h"
#include "rewrite/output/page_contents.h"
#include "rewrite/output/page_labels.h"
#include "support/pdf_builder.h"

namespace zvk::rewrite {
namespace {

using pdf::Object;
using pdf::ObjectId;
using test::build_pdf;
using test::load_pdf;
using test::pdf_stream;

// Two pages under a root that carries a Rotate and a CropBox (wider than
// either page, so each page shows its whole media box). Page 3 sets
// Rotate 0 itself and has a link (listed twice) and a note; page 4 has its
// own media box and inherits the root's Rotate 90.
std::string two_page_pdf(const std::string& labels = "/PageLabels << /Nums [0 << /S /D /St 217 >>] >>") {
    // Objects are numbered in list order from 1, as the references show: 3 and 4 are the pages, 5
    // and 6 their contents, 7 the font, 8 the link and 9 the note.
    return build_pdf({
        "<< /Type /Catalog /Pages 2 0 R " + labels + " >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Rotate 90 /CropBox [-5 -5 900 900] /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /Rotate 0 /Contents 5 0 R /Resources << /Font << /F1 7 0 R >> >> "
        "/Annots [8 0 R 8 0 R 9 0 R] /StructParents 4 >>",
        "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /MediaBox [10 20 310 420] >>",
        pdf_stream("", "BT /F1 12 Tf (one) Tj ET"),
        pdf_stream("", "0 0 1 1 re f"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Annot /Subtype /Link /Rect [100 100 200 120] /QuadPoints [100 100 200 100 200 120 100 120] >>",
        "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] >>",
    });
}

// Reads a numeric array, following references on the array and on each item.
std::vector<float> numbers(const Object& array) {
    std::vector<float> out;
    for (const Object& item : array.follow().array_items()) out.push_back(item.follow().as_f32());
    return out;
}

std::string content_of(const pdf::Document& doc, ObjectId page) {
    return doc.decode_stream(doc.object(page).get("Contents").follow(), 1 << 20).value_or("<none>");
}

// Decodes the form XObject that the page's resources list under `name`.
std::string form_content(const pdf::Document& doc, ObjectId page, const std::string& name) {
    const Object form = doc.object(page).get("Resources").get("XObject").get(name).follow();
    return doc.decode_stream(form, 1 << 20).value_or("<none>");
}

struct Composed {
    std::unique_ptr<pdf::Document> doc;
    std::vector<ObjectId> pages;
};

// Loads the bytes into out.doc, the side that gets rewritten, and reparses them into copy before
// any edit, so copy keeps the source text.
Composed compose(BilingualLayout layout, const std::string& bytes) {
    Composed out;
    out.doc = load_pdf(bytes);
    if (!out.doc) return out;
    auto copy = out.doc->reparse();
    EXPECT_TRUE(copy);
    // The rewrite's edits reach only the rewritten document.
    Object page = out.doc->object({5, 0});
    // Object 5 is page 3's content stream. After this edit it shows "yi" in out.doc only, so the
    // forms checked below tell the source "(one)" from the translation "(yi)".
    EXPECT_TRUE(pdf::replace_stream_data(page, "BT /F1 12 Tf (yi) Tj ET"));
    auto composed = compose_bilingual_pages(*out.doc, std::move(*copy), layout);
    EXPECT_TRUE(composed) << composed.error().display();
    // Read after composing, so the ids reflect the rebuilt page tree.
    out.pages = out.doc->page_ids();
    return out;
}

// Page 3 uses the root's 612 wide media box, so its wide page is 0 0 1224 792 and the translated
// form is shifted by 612.000.
TEST(ComposeBilingualPages, SideBySideBuildsEachWidePageInTheTranslatedPagesOwnObject) {
    Composed c = compose(BilingualLayout::SideBySide, two_page_pdf());
    ASSERT_TRUE(c.doc);
    const pdf::Document& doc = *c.doc;
    ASSERT_EQ(c.pages, (std::vector<ObjectId>{{3, 0}, {4, 0}}));
    EXPECT_EQ(doc.object({2, 0}).get("Count").as_integer(), 2);

    const Object first = doc.object({3, 0});
    EXPECT_EQ(numbers(first.get("MediaBox")), (std::vector<float>{0, 0, 1224, 792}));
    // Neither the root's Rotate nor its CropBox may reach the wide page.
    EXPECT_EQ(first.get("Rotate").as_integer(), 0);
    EXPECT_EQ(numbers(first.get("CropBox")), (std::vector<float>{0, 0, 1224, 792}));
    // The structure-tree link is dropped from the wide page.
    EXPECT_FALSE(first.has_key("StructParents"));
    EXPECT_EQ(content_of(doc, {3, 0}), "q /ZVKSrc Do Q\nq 1 0 0 1 612.000 0 cm /ZVKDst Do Q\n");
    EXPECT_EQ(form_content(doc, {3, 0}, "ZVKSrc"), "BT /F1 12 Tf (one) Tj ET\n");
    EXPECT_EQ(form_content(doc, {3, 0}, "ZVKDst"), "BT /F1 12 Tf (yi) Tj ET\n");
    const Object src_font =
        first.get("Resources").get("XObject").get("ZVKSrc").follow().get("Resources").get("Font").get("F1");
    EXPECT_GT(src_font.object_id()->number, 9u) << "imported from the copy under a new number";
    EXPECT_EQ(src_font.follow().get("BaseFont").name_bytes(), "Helvetica");

    // The annotations stay, moved right by the page width once, naming the page.
    const Object link = doc.object({8, 0});
    // 100 + 612 = 712 and 200 + 612 = 812, and every QuadPoints x shifts the same way; the note's
    // 0 0 10 10 becomes 612 0 622 10.
    EXPECT_EQ(numbers(link.get("Rect")), (std::vector<float>{712, 100, 812, 120}));
    EXPECT_EQ(numbers(link.get("QuadPoints")), (std::vector<float>{712, 100, 812, 100, 812, 120, 712, 120}));
    EXPECT_EQ(link.get("P").object_id(), (ObjectId{3, 0}));
    EXPECT_EQ(numbers(doc.object({9, 0}).get("Rect")), (std::vector<float>{612, 0, 622, 10}));
    // Annots keeps all three entries, the duplicate reference to the link included.
    EXPECT_EQ(first.get("Annots").array_size(), 3u);

    const Object second = doc.object({4, 0});
    // Page 4's own box 10 20 310 420 is 300 wide, so the wide box runs from x 10 to 10 + 2 * 300 =
    // 610 and the translated form shifts by 300.
    EXPECT_EQ(numbers(second.get("MediaBox")), (std::vector<float>{10, 20, 610, 420}));
    // Page 4 sets no Rotate itself, and the wide page carries the root's 90, unlike page 3's
    // explicit 0.
    EXPECT_EQ(second.get("Rotate").as_integer(), 90);
    EXPECT_EQ(content_of(doc, {4, 0}), "q /ZVKSrc Do Q\nq 1 0 0 1 300.000 0 cm /ZVKDst Do Q\n");
    // Page 4 had no annotations, so none are added.
    EXPECT_FALSE(second.has_key("Annots"));
}

TEST(ComposeBilingualPages, AlternatingPutsEachUntranslatedPageBeforeItsTranslation) {
    Composed c = compose(BilingualLayout::Alternating, two_page_pdf());
    ASSERT_TRUE(c.doc);
    const pdf::Document& doc = *c.doc;
    // Two source pages become four. Each untranslated page is a new object (number above 9), and
    // each translated page keeps its original id.
    ASSERT_EQ(c.pages.size(), 4u);
    EXPECT_EQ(c.pages[1], (ObjectId{3, 0}));
    EXPECT_EQ(c.pages[3], (ObjectId{4, 0}));
    EXPECT_GT(c.pages[0].number, 9u);
    EXPECT_EQ(doc.object({2, 0}).get("Count").as_integer(), 4);
    // Every page, original or translated, draws a single form named ZVKPage.
    for (const ObjectId page : c.pages) EXPECT_EQ(content_of(doc, page), "q /ZVKPage Do Q\n");
    EXPECT_EQ(form_content(doc, c.pages[0], "ZVKPage"), "BT /F1 12 Tf (one) Tj ET\n");
    EXPECT_EQ(form_content(doc, c.pages[1], "ZVKPage"), "BT /F1 12 Tf (yi) Tj ET\n");
    // Page 1 keeps its own Rotate 0 against the root's 90; page 2 its inherited 90.
    EXPECT_EQ(doc.object(c.pages[0]).get("Rotate").as_integer(), 0);
    EXPECT_EQ(doc.object(c.pages[1]).get("Rotate").as_integer(), 0);
    EXPECT_EQ(doc.object(c.pages[2]).get("Rotate").as_integer(), 90);
    // The copy of page 4 gets its own media box as crop box, not the root's -5 -5 900 900.
    EXPECT_EQ(numbers(doc.object(c.pages[2]).get("CropBox")), (std::vector<float>{10, 20, 310, 420}));
    // The untranslated page gets no annotations; link 8 stays unshifted and still names translated
    // page 3.
    EXPECT_FALSE(doc.object(c.pages[0]).has_key("Annots"));
    EXPECT_EQ(numbers(doc.object({8, 0}).get("Rect")), (std::vector<float>{100, 100, 200, 120}));
    EXPECT_EQ(doc.object({8, 0}).get("P").object_id(), (ObjectId{3, 0}));

    // The page list read again sees the new tree, and the file writes and reads back.
    const std::string path = ::testing::TempDir() + "/alternating.pdf";
    // Saving and parsing the written bytes again checks that the four-page tree reaches the file,
    // not only the document in memory.
    ASSERT_TRUE(c.doc->save(path));
    std::ifstream file(path, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto reread = pdf::Document::from_bytes(written, pdf::LoadSettings{});
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->page_ids().size(), 4u);
    std::remove(path.c_str());
}

// A printer's page: the crop box hides a margin of marks. The pair is built
// from what a viewer shows, or the marks of one page fall over the other.
TEST(ComposeBilingualPages, ACroppedPageIsComposedFromItsCropBox) {
    // The crop box is 623 - 28 = 595 wide. Side by side, the page spans 28 to 28 + 2 * 595 = 1218,
    // the translated form shifts by 595, and the link moves from 100 to 695.
    const std::string bytes = build_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 651 850] /CropBox [28 30 623 820] /Contents 5 0 R "
        "/Annots [6 0 R] >>",
        "<< >>",
        pdf_stream("", "0 0 1 1 re f"),
        "<< /Type /Annot /Subtype /Link /Rect [100 100 200 120] >>",
    });
    // Reads a named form's BBox from the page's resources.
    const auto bbox = [](const pdf::Document& doc, ObjectId page, const std::string& name) {
        return numbers(doc.object(page).get("Resources").get("XObject").get(name).follow().get("BBox"));
    };
    {
        auto doc = load_pdf(bytes);
        ASSERT_TRUE(doc);
        auto copy = doc->reparse();
        ASSERT_TRUE(copy);
        ASSERT_TRUE(compose_bilingual_pages(*doc, std::move(*copy), BilingualLayout::SideBySide));
        const Object page = doc->object({3, 0});
        EXPECT_EQ(numbers(page.get("MediaBox")), (std::vector<float>{28, 30, 28 + 2 * 595, 820}));
        // The crop box is folded into the new media box, so no CropBox is kept.
        EXPECT_FALSE(page.has_key("CropBox"));
        EXPECT_EQ(content_of(*doc, {3, 0}), "q /ZVKSrc Do Q\nq 1 0 0 1 595.000 0 cm /ZVKDst Do Q\n");
        // Both forms are clipped to the crop box, which keeps the left form's margin out of the
        // right half.
        EXPECT_EQ(bbox(*doc, {3, 0}, "ZVKSrc"), (std::vector<float>{28, 30, 623, 820}));
        EXPECT_EQ(bbox(*doc, {3, 0}, "ZVKDst"), (std::vector<float>{28, 30, 623, 820}));
        EXPECT_EQ(numbers(doc->object({6, 0}).get("Rect")), (std::vector<float>{695, 100, 795, 120}));
    }
    {
        auto doc = load_pdf(bytes);
        ASSERT_TRUE(doc);
        auto copy = doc->reparse();
        ASSERT_TRUE(copy);
        ASSERT_TRUE(compose_bilingual_pages(*doc, std::move(*copy), BilingualLayout::Alternating));
        const std::vector<ObjectId> pages = doc->page_ids();
        ASSERT_EQ(pages.size(), 2u);
        for (const ObjectId page : pages) {
            // In the alternating layout both pages take the crop box as media box and as form
            // BBox.
            EXPECT_EQ(numbers(doc->object(page).get("MediaBox")), (std::vector<float>{28, 30, 623, 820}));
            EXPECT_EQ(bbox(*doc, page, "ZVKPage"), (std::vector<float>{28, 30, 623, 820}));
        }
    }
}

// Pairing needs equal page counts; two pages against one fails with this message.
TEST(ComposeBilingualPages, DifferentPageCountsFail) {
    auto doc = load_pdf(two_page_pdf());
    auto other = pdf::Document::from_bytes(test::single_page_pdf("", "0 g"), pdf::LoadSettings{});
    ASSERT_TRUE(doc && other);
    auto composed = compose_bilingual_pages(*doc, std::move(*other), BilingualLayout::Alternating);
    ASSERT_FALSE(composed);
    EXPECT_EQ(composed.error().display(), "failed to open PDF: bilingual compose saw different page counts");
}

// "key:S/P/St" for every entry of the catalog's label tree after the
// alternating relabel of a document of `pages` source pages; "removed" when
// the tree went.
std::string relabelled(const std::string& tree, std::size_t pages) {
    // Object 3 is a label leaf (lowercase roman from key 0) and object 4 a node whose Kids lists
    // itself; the cases reach them through their tree text. The page tree is empty, so the page
    // count comes only from the argument.
    auto doc = load_pdf(build_pdf({"<< /Type /Catalog /Pages 2 0 R /PageLabels " + tree + " >>",
                                   "<< /Type /Pages /Kids [] /Count 0 >>", "<< /Nums [0 << /S /r >>] >>",
                                   "<< /Kids [4 0 R] >>"}));  // 4: a node that is its own kid
    if (!doc) return "<no doc>";
    relabel_alternating_pages(*doc, pages);
    const Object catalog = doc->object({1, 0});
    if (!catalog.has_key("PageLabels")) return "removed";
    std::string out;
    const Object nums = catalog.get("PageLabels").follow().get("Nums");
    // Reads the key/label pairs in order; a trailing odd item is skipped.
    for (std::size_t k = 0; k + 1 < nums.array_size(); k += 2) {
        const Object label = nums.array_at(k + 1).follow();
        if (!out.empty()) out += ' ';
        out += std::to_string(nums.array_at(k).as_integer()) + ":" + label.get("S").name_bytes() + "/" +
               label.get("P").string_bytes() + "/" + std::to_string(label.get("St").as_integer());
    }
    return out;
}

// A page tree whose page is the catalog itself: rebuilding that page would
// empty the catalog, and the file written had no pages at all. Composing
// refuses it before any edit, in both layouts.
TEST(ComposeBilingualPages, APageThatIsTheCatalogFailsAndChangesNothing) {
    // The Pages node lists the catalog itself as its only kid.
    const std::string bytes = build_pdf({"<< /Type /Catalog /Pages 2 0 R /MediaBox [0 0 200 50] >>",
                                         "<< /Type /Pages /Kids [1 0 R] /Count 1 >>"});
    for (const BilingualLayout layout : {BilingualLayout::SideBySide, BilingualLayout::Alternating}) {
        auto doc = load_pdf(bytes);
        auto copy = pdf::Document::from_bytes(bytes, pdf::LoadSettings{});
        ASSERT_TRUE(doc && copy);
        // page_ids reports object 1 as the sole page, which is the case compose must refuse.
        ASSERT_EQ(doc->page_ids(), (std::vector<ObjectId>{ObjectId{1, 0}}));
        auto composed = compose_bilingual_pages(*doc, std::move(*copy), layout);
        ASSERT_FALSE(composed);
        EXPECT_EQ(composed.error().display(), "failed to open PDF: bilingual compose: a page is the document catalog");
        // The catalog still has Pages and the page list is unchanged, so the refusal came before
        // any edit.
        EXPECT_TRUE(doc->object({1, 0}).has_key("Pages"));
        EXPECT_EQ(doc->page_ids().size(), 1u);
    }
}

// Each source range starts at twice its key, and both output pages of a source page share its
// number: St 217 labels outputs 0 and 1, 218 labels 2 and 3. Without a label at key 0 the first
// entry is at 2. Keys out of order, an odd Nums array, a label that is no dictionary, a loop, or a
// node with neither Nums nor Kids removes the whole tree.
TEST(RelabelAlternatingPages, BothPagesOfASourcePageCarryItsLabel) {
    struct Case {
        const char* name;
        std::string tree;
        std::size_t pages;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"numbered from 217", "<< /Nums [0 << /S /D /St 217 >>] >>", 3, "0:D//217 1:D//217 2:D//218 3:D//218 4:D//219 5:D//219"},
        {"two ranges with a prefix", "<< /Nums [0 << /S /r >> 1 << /S /D /P (A-) >>] >>", 3,
         "0:r//1 1:r//1 2:D/A-/1 3:D/A-/1 4:D/A-/2 5:D/A-/2"},
        {"a branch node", "<< /Kids [3 0 R << /Nums [1 << /S /a >>] >>] >>", 2, "0:r//1 1:r//1 2:a//1 3:a//1"},
        {"no label before the first range", "<< /Nums [1 << /S /D >>] >>", 2, "2:D//1 3:D//1"},
        {"keys out of order", "<< /Nums [2 << /S /D >> 1 << /S /r >>] >>", 3, "removed"},
        {"an odd Nums array", "<< /Nums [0 << /S /D >> 1] >>", 2, "removed"},
        {"a label that is no dictionary", "<< /Nums [0 /D] >>", 2, "removed"},
        {"a loop of branch nodes", "4 0 R", 2, "removed"},
        {"a node neither leaf nor branch", "<< /Limits [0 1] >>", 2, "removed"},
    };
    for (const Case& c : cases) EXPECT_EQ(relabelled(c.tree, c.pages), c.expected) << c.name;
}

// Side by side keeps one page per source page, so Nums still holds its single entry starting at
// 217.
TEST(ComposeBilingualPages, SideBySideLeavesThePageLabelsAlone) {
    Composed c = compose(BilingualLayout::SideBySide, two_page_pdf());
    ASSERT_TRUE(c.doc);
    const Object nums = c.doc->object({1, 0}).get("PageLabels").get("Nums");
    ASSERT_EQ(nums.array_size(), 2u);
    EXPECT_EQ(nums.array_at(1).get("St").as_integer(), 217);
}

}  // namespace
}  // namespace zvk::rewrite
