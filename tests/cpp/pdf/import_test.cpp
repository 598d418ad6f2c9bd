#include "pdf/import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/pdf_fixture.h"
#include "pdf/edit.h"
#include "support/pdf_builder.h"

namespace zvk::pdf {
namespace {

using test::build_pdf;
using test::load_pdf;
using test::pdf_stream;

// A one-page document to import into: objects 1 to 3.
std::unique_ptr<Document> target_document() {
    return load_pdf(build_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"}));
}

// Source objects 1 and 2 are a catalog and pages; the value imported is a
// dictionary of entries naming objects from 3 on.
std::unique_ptr<Document> source_document(std::vector<std::string> more) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"};
    for (std::string& o : more) objects.push_back(std::move(o));
    return load_pdf(build_pdf(objects));
}

Object entry_of(const Object& dict, const std::string& key) { return dict.get(key).follow(); }

// The cross-reference entry of object `number` marked free: the file lists
// it, but it is not there.
std::string with_free_entry(std::string pdf, std::uint32_t number) {
    const std::size_t xref = pdf.find("xref\n");
    const std::size_t line = pdf.find('\n', pdf.find('\n', xref) + 1) + 1 + 20 * number;
    pdf.replace(line, 20, "0000000000 00001 f \n");
    return pdf;
}

TEST(ImportObjectTree, FollowsReferencesIntoFreshObjectsOfTheTarget) {
    auto source = load_pdf(with_free_entry(
        build_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
                   "<< /A 4 0 R /B 6 0 R /Self 3 0 R >>", "[5 0 R 5 0 R]", "(shared)", "(gone)"}),
        6));
    auto target = target_document();
    ASSERT_TRUE(source && target);
    Object value = make_dictionary();
    ASSERT_TRUE(set_entry(value, "Root", source->object({3, 0})));
    ImportMap map;
    auto imported = import_object_tree(*target, *source, value, map);
    ASSERT_TRUE(imported) << imported.error().display();
    const Object root = entry_of(*imported, "Root");
    ASSERT_TRUE(root.is_dictionary());
    EXPECT_GT(root.object_id()->number, 3u) << "a new number in the target";
    // A cycle (3 names itself) ends at the id already given.
    EXPECT_EQ(root.get("Self").object_id(), root.object_id());
    // Object 6 is missing: it imports as null instead of failing.
    EXPECT_TRUE(entry_of(root, "B").is_null());
    // The string both array elements name is copied once.
    const Object array = entry_of(root, "A");
    ASSERT_EQ(array.array_size(), 2u);
    EXPECT_EQ(array.array_at(0).object_id(), array.array_at(1).object_id());
    EXPECT_EQ(array.array_at(0).follow().string_bytes(), "shared");
    // 3, 4 and 5 copied; the missing 6 needs no copy of its own.
    EXPECT_EQ(map.size(), 3u);

    // A second import through the same map copies nothing again.
    const std::size_t before = all_object_ids(*target).size();
    auto again = import_object_tree(*target, *source, source->object({5, 0}), map);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->object_id(), array.array_at(0).object_id());
    EXPECT_EQ(all_object_ids(*target).size(), before);
}

TEST(ImportObjectTree, StreamsKeepTheirFilterAndEncodedBytes) {
    const std::string encoded = test::deflate("BT /F1 12 Tf (hello) Tj ET");
    auto source = source_document({pdf_stream("/Filter /FlateDecode /Extra 4 0 R", encoded), "42"});
    auto target = target_document();
    ASSERT_TRUE(source && target);
    ImportMap map;
    auto imported = import_object_tree(*target, *source, source->object({3, 0}), map);
    ASSERT_TRUE(imported);
    const Object stream = imported->follow();
    ASSERT_TRUE(stream.is_stream());
    EXPECT_EQ(stream.get("Filter").name_bytes(), "FlateDecode");
    EXPECT_EQ(stream.stream_raw_data().value_or(""), encoded);
    EXPECT_EQ(target->decode_stream(stream, 1 << 20).value_or(""), "BT /F1 12 Tf (hello) Tj ET");
    EXPECT_EQ(stream.get("Extra").follow().as_integer(), 42);
}

TEST(ImportObjectTree, AChainOfAHundredThousandReferencesImportsWithoutDeepeningTheStack) {
    constexpr std::uint32_t kLength = 100000;
    std::vector<std::string> chain;
    chain.reserve(kLength);
    for (std::uint32_t k = 0; k + 1 < kLength; ++k) chain.push_back("[" + std::to_string(k + 4) + " 0 R]");
    chain.push_back("(end)");
    auto source = source_document(std::move(chain));
    auto target = target_document();
    ASSERT_TRUE(source && target);
    ImportMap map;
    auto imported = import_object_tree(*target, *source, source->object({3, 0}), map);
    ASSERT_TRUE(imported) << imported.error().display();
    EXPECT_EQ(map.size(), kLength);
    Object at = imported->follow();
    for (std::uint32_t k = 0; k + 1 < kLength; ++k) at = at.array_at(0).follow();
    EXPECT_EQ(at.string_bytes(), "end");
    // The target writes: no reserved placeholder was left behind.
    const std::string path = ::testing::TempDir() + "/import-chain.pdf";
    EXPECT_TRUE(target->save(path));
    std::remove(path.c_str());
}

}  // namespace
}  // namespace zvk::pdf
