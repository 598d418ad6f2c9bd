/*
 * Reads the catalog's page label number tree into ordered ranges and rewrites it for a layout in
 * which every source page became two output pages. read_page_label_ranges flattens the tree
 * depth-first and rejects the whole tree on any malformed node or entry. relabel_alternating_pages
 * then writes one flat Nums array that gives both output pages of each source page that page's
 * style, prefix and number.
 */
#include "rewrite/output/page_labels.h"

#include <limits>
#include <set>
#include <utility>

#include "pdf/edit.h"
#include "pdf/objects.h"

namespace zvk::rewrite {

namespace {

using pdf::Object;

// Label trees are a few levels deep; a deeper one is damaged.
constexpr int kMaxLabelTreeDepth = 32;

std::optional<LabelRange> read_range(const pdf::Document& doc, const Object& key, const Object& value) {
    const Object number = resolve_object(doc, key);
    if (!number.is_integer() || number.as_integer() < 0) return std::nullopt;
    const Object label = resolve_object(doc, value);
    if (!label.is_dictionary()) return std::nullopt;
    LabelRange range;
    range.start = number.as_integer();
    const Object style = resolve_object(doc, label.get("S"));
    // Each of S, P and St may be absent. If one is present with the wrong kind, or St is below 1,
    // the range is rejected, and the whole tree with it. An absent St leaves first at 1.
    if (style.is_name()) range.style = style;
    else if (!style.is_null()) return std::nullopt;
    const Object prefix = resolve_object(doc, label.get("P"));
    if (prefix.kind() == Object::Kind::String) range.prefix = prefix;
    else if (!prefix.is_null()) return std::nullopt;
    const Object first = resolve_object(doc, label.get("St"));
    if (first.is_integer() && first.as_integer() >= 1) range.first = first.as_integer();
    else if (!first.is_null()) return std::nullopt;
    return range;
}

Object label_dictionary(const LabelRange& range, std::int64_t number) {
    Object label = pdf::make_dictionary();
    if (!range.style.is_null()) (void)pdf::set_entry(label, "S", range.style);
    if (!range.prefix.is_null()) (void)pdf::set_entry(label, "P", range.prefix);
    (void)pdf::set_entry(label, "St", pdf::make_integer(number));
    return label;
}

}  // namespace

std::optional<std::vector<LabelRange>> read_page_label_ranges(const pdf::Document& doc, const Object& tree) {
    std::vector<LabelRange> ranges;
    std::set<pdf::ObjectId> visited;
    // Depth-first in tree order, with our own stack: (node, depth).
    std::vector<std::pair<Object, int>> stack = {{tree, 0}};
    while (!stack.empty()) {
        auto [node_value, depth] = std::move(stack.back());
        stack.pop_back();
        // Depth counts branch levels below the root, and any tree deeper than 32 levels is
        // rejected.
        if (depth > kMaxLabelTreeDepth) return std::nullopt;
        if (node_value.is_reference()) {
            // Only indirect nodes are tracked, and any node reached twice, whether shared or in a
            // loop, rejects the tree.
            if (!visited.insert(*node_value.object_id()).second) return std::nullopt;
        }
        const Object node = resolve_object(doc, node_value);
        if (!node.is_dictionary()) return std::nullopt;
        if (node.has_key("Nums")) {
            const auto nums = resolve_array(doc, node.get("Nums"));
            if (!nums || nums->size() % 2 != 0) return std::nullopt;
            for (std::size_t k = 0; k < nums->size(); k += 2) {
                auto range = read_range(doc, (*nums)[k], (*nums)[k + 1]);
                if (!range) return std::nullopt;
                // Starts must rise strictly across all leaves in tree order, so a repeated or
                // falling start rejects the tree.
                if (!ranges.empty() && range->start <= ranges.back().start) return std::nullopt;
                ranges.push_back(std::move(*range));
            }
        } else if (node.has_key("Kids")) {
            const auto kids = resolve_array(doc, node.get("Kids"));
            if (!kids) return std::nullopt;
            // Kids are pushed last-first, so the first kid is popped next and page order is kept.
            for (auto kid = kids->rbegin(); kid != kids->rend(); ++kid) stack.emplace_back(*kid, depth + 1);
        } else {
            return std::nullopt;
        }
    }
    return ranges;
}

void relabel_alternating_pages(pdf::Document& doc, std::size_t source_pages) {
    const Object trailer = doc.trailer();
    if (!trailer.is_dictionary()) return;
    Object catalog = resolve_object(doc, trailer.get("Root"));
    if (!catalog.is_dictionary() || !catalog.has_key("PageLabels")) return;
    const auto ranges = read_page_label_ranges(doc, catalog.get("PageLabels"));
    if (!ranges) {
        (void)pdf::remove_entry(catalog, "PageLabels");
        return;
    }
    std::vector<Object> nums;
    std::size_t r = 0;
    bool covered = false;
    for (std::size_t i = 0; i < source_pages; ++i) {
        const auto page = static_cast<std::int64_t>(i);
        // r ends one past the last range starting at or before this page, so range r-1 is the one
        // in force. Pages only rise, so r never has to move back.
        while (r < ranges->size() && (*ranges)[r].start <= page) {
            ++r;
            covered = true;
        }
        // Pages before the first range have no label, in the output too.
        if (!covered) continue;
        const LabelRange& range = (*ranges)[r - 1];
        const std::int64_t offset = page - range.start;
        // first + offset saturates at the int64 maximum instead of overflowing when St is huge.
        const std::int64_t number = range.first > std::numeric_limits<std::int64_t>::max() - offset
                                        ? std::numeric_limits<std::int64_t>::max()
                                        : range.first + offset;
        // Source page i becomes output pages 2i and 2i+1, each with its own entry and the same St.
        // For example, a range starting at 0 with style D and first 1 gives source page 2 the
        // entries 4 and 5 with St 3, so both pages are labelled 3.
        nums.push_back(pdf::make_integer(2 * page));
        nums.push_back(label_dictionary(range, number));
        nums.push_back(pdf::make_integer(2 * page + 1));
        nums.push_back(label_dictionary(range, number));
    }
    // The old tree is replaced by one flat leaf. If no page is covered, its Nums array is empty.
    Object tree = pdf::make_dictionary();
    (void)pdf::set_entry(tree, "Nums", pdf::make_array(nums));
    (void)pdf::set_entry(catalog, "PageLabels", tree);
}

}  // namespace zvk::rewrite
