/*
 * Builds and reads page-level PDF structures for the rewrite. replace_page_contents appends a new
 * content stream after a page's old content, with added q and Q streams around the old content.
 * read_page_form_source gathers a page's decoded content, merged resources, media box, visible box
 * and rotation. Inherited values come from walk_up, which climbs the Parent chain from the page
 * and lets its callback end the climb early. Number reads follow a bounded chain of references.
 */
#include "rewrite/output/page_contents.h"

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "pdf/edit.h"
#include "pdf/objects.h"

namespace zvk::rewrite {

namespace {

using pdf::Object;
using pdf::ObjectId;

// The seven categories whose dictionaries merge name by name down the tree.
constexpr std::array<std::string_view, 7> kResourceCategories = {"Font",    "XObject", "ExtGState", "ColorSpace",
                                                                 "Pattern", "Shading", "Properties"};

bool is_category(const std::string& key) {
    for (const std::string_view c : kResourceCategories) {
        if (key == c) return true;
    }
    return false;
}

// The id a Parent entry refers to; none when it is not a reference.
std::optional<ObjectId> parent_of(const Object& node) {
    const Object parent = node.get("Parent");
    if (!parent.is_reference()) return std::nullopt;
    return parent.object_id();
}

// Walks from the page up the Parent chain, each node once; `visit` returns
// true to stop. `limit` bounds the nodes visited (0: no bound).
template <typename Visit>
void walk_up(const pdf::Document& doc, ObjectId page_id, std::size_t limit, Visit&& visit) {
    std::set<ObjectId> visited;
    std::optional<ObjectId> id = page_id;
    while (id) {
        // A Parent chain that comes back to a node already seen ends the walk instead of looping
        // forever.
        if (!visited.insert(*id).second) return;
        // With limit 33, the 34th distinct node is refused, so at most `limit` nodes reach
        // `visit`.
        if (limit != 0 && visited.size() > limit) return;
        const Object node = doc.object(*id);
        // A node that is not a dictionary ends the walk, so no ancestor beyond it is ever reached.
        if (!node.is_dictionary()) return;
        if (visit(node)) return;
        id = parent_of(node);
    }
}

}  // namespace

// A stream's content for drawing: decoded through its filters. Bytes that
// fail to decode are never taken for content; only a stream without any
// filter contributes its stored bytes when the decoder gives nothing.
std::optional<std::string> stream_content(const pdf::Document& doc, const pdf::Object& stream) {
    if (auto data = doc.decode_stream(stream, doc.max_decompressed_size())) return data;
    if (!stream.stream_has_filter()) return stream.stream_raw_data();
    return std::nullopt;
}

Result<void> replace_page_contents(pdf::Document& doc, ObjectId page_id, ObjectId content_id) {
    // q saves the graphics state and Q restores it, so any transformation, clip or colour the old
    // content leaves set does not carry into the appended content.
    auto q = pdf::add_stream(doc, "q\n", Object());
    if (!q) return fail(q.error());
    auto big_q = pdf::add_stream(doc, "Q\n", Object());
    if (!big_q) return fail(big_q.error());
    const Object content_ref = doc.object(content_id);

    Object new_contents = content_ref;
    const Object page = doc.object(page_id);
    // Without an existing Contents entry, the new stream alone becomes the Contents value.
    if (page.is_dictionary() && page.has_key("Contents")) {
        const Object contents = page.get("Contents");
        std::vector<Object> items = {doc.object(*q)};
        // A Contents array, given directly or behind a reference, is spliced item by item. A
        // single stream goes in as one item, which gives q, the old parts, Q, then the new
        // content.
        if (contents.is_array()) {
            for (Object& item : contents.array_items()) items.push_back(std::move(item));
        } else if (contents.is_reference()) {
            const Object target = contents.follow();
            if (target.is_array()) {
                for (Object& item : target.array_items()) items.push_back(std::move(item));
            } else {
                items.push_back(contents);
            }
        } else {
            items.push_back(contents);
        }
        items.push_back(doc.object(*big_q));
        items.push_back(content_ref);
        new_contents = pdf::make_array(items);
    }

    Object target = doc.object(page_id);
    if (target.is_null()) return fail(CoreError::pdf(pdf::object_not_found_text(page_id)));
    if (!target.is_dictionary()) return fail(CoreError::pdf(pdf::wrong_type_text("Dictionary", target.kind())));
    return pdf::set_entry(target, "Contents", new_contents);
}

Object resolve_page_resources(const pdf::Document& doc, ObjectId page_id) {
    std::vector<Object> nodes;
    walk_up(doc, page_id, kMaxResourceNodes, [&](const Object& node) {
        nodes.push_back(node);
        return false;
    });
    Object result = pdf::make_dictionary();
    // Walks from the root down, so each nearer level is applied over what the farther levels gave.
    for (auto node = nodes.rbegin(); node != nodes.rend(); ++node) {
        if (!node->has_key("Resources")) continue;
        const Object resources = resolve_object(doc, node->get("Resources"));
        if (!resources.is_dictionary()) continue;
        for (const std::string& key : resources.dict_keys()) {
            const Object value = resources.get(key);
            if (is_category(key)) {
                const Object so_far = resolve_object(doc, result.get(key));
                // Overlays a copy of the merged names so far, so no dictionary the document holds
                // is edited. For example, a root Font of {F1: a} and a page Font of {F1: b, F2: c}
                // give {F1: b, F2: c}.
                Object base = so_far.is_dictionary() ? pdf::copy_container(so_far) : pdf::make_dictionary();
                const Object level = resolve_object(doc, value);
                // A category entry that is not a dictionary at this level adds no names and keeps
                // the farther levels' names.
                if (level.is_dictionary()) {
                    for (const std::string& name : level.dict_keys()) (void)pdf::set_entry(base, name, level.get(name));
                }
                (void)pdf::set_entry(result, key, base);
            } else if (!result.has_key(key)) {
                (void)pdf::set_entry(result, key, pdf::copy_container(value));
            }
        }
    }
    return result;
}

PageFormSource read_page_form_source(const pdf::Document& doc, ObjectId page_id) {
    PageFormSource source;
    const Object page = doc.object(page_id);
    if (page.is_dictionary()) {
        // A Contents reference to an array yields its items, and a reference to anything else is
        // the single part. A direct array yields its items; any other direct value yields no
        // parts.
        Object contents = page.get("Contents");
        std::vector<Object> parts;
        if (contents.is_reference()) {
            const Object target = contents.follow();
            if (target.is_array()) {
                parts = target.array_items();
            } else {
                parts.push_back(contents);
            }
        } else if (contents.is_array()) {
            parts = contents.array_items();
        }
        for (const Object& part : parts) {
            // Only a reference to a stream adds content; a direct item, or a reference to a
            // non-stream, is passed over.
            if (!part.is_reference()) continue;
            const Object stream = part.follow();
            if (!stream.is_stream()) continue;
            if (auto data = stream_content(doc, stream)) {
                source.content += *data;
                // The line feed keeps the last token of one stream from running into the first
                // token of the next.
                source.content += '\n';
            }
        }
    }
    source.resources = resolve_page_resources(doc, page_id);
    // The nearest readable MediaBox wins. A MediaBox that is not four numbers is passed over and
    // the search goes on up; with none found, the default stays.
    walk_up(doc, page_id, 0, [&](const Object& node) {
        if (!node.has_key("MediaBox")) return false;
        if (auto quad = read_number_quad(doc, node.get("MediaBox"))) {
            source.media_box = *quad;
            return true;
        }
        return false;
    });
    // The media box has to be settled first, because the crop box is cut against it below.
    source.visible_box = source.media_box;
    walk_up(doc, page_id, 0, [&](const Object& node) {
        if (!node.has_key("CropBox")) return false;
        const auto crop = read_number_quad(doc, node.get("CropBox"));
        if (!crop) return false;
        const auto& m = source.media_box;
        const auto& c = *crop;
        // Both boxes are normalised before they are intersected. For example, crop [50 50 700 700]
        // in media [0 0 612 792] gives [50 50 612 700].
        const std::array<float, 4> cut{
            std::fmax(std::fmin(c[0], c[2]), std::fmin(m[0], m[2])),
            std::fmax(std::fmin(c[1], c[3]), std::fmin(m[1], m[3])),
            std::fmin(std::fmax(c[0], c[2]), std::fmax(m[0], m[2])),
            std::fmin(std::fmax(c[1], c[3]), std::fmax(m[1], m[3])),
        };
        if (cut[0] < cut[2] && cut[1] < cut[3]) source.visible_box = cut;
        // Any readable CropBox ends the walk, even one whose cut is empty, so a farther ancestor's
        // crop box is never tried.
        return true;
    });
    walk_up(doc, page_id, 0, [&](const Object& node) {
        if (!node.has_key("Rotate")) return false;
        const auto number = resolve_number(doc, node.get("Rotate"));
        if (!number) return false;
        const float r = *number;
        if (std::isnan(r)) {
            source.rotate = 0;
        } else if (r >= 2147483648.0f) {
            source.rotate = std::numeric_limits<std::int32_t>::max();
        } else if (r < -2147483648.0f) {
            source.rotate = std::numeric_limits<std::int32_t>::min();
        } else {
            // Truncates toward zero, so 90.7 becomes 90.
            source.rotate = static_cast<std::int32_t>(r);
        }
        return true;
    });
    return source;
}

std::optional<float> resolve_number(const pdf::Document& doc, const Object& object) {
    (void)doc;  // references are followed through the handle's own document
    Object current = object;
    // A reference chain in a damaged file may loop: follow a bounded number.
    for (int lookups = 0; current.is_reference(); ++lookups) {
        if (lookups >= kMaxResolveLookups) return std::nullopt;
        current = current.follow();
    }
    if (current.is_integer()) return current.as_f32();
    if (current.is_real()) return current.as_real();
    return std::nullopt;
}

std::optional<std::array<float, 4>> read_number_quad(const pdf::Document& doc, const Object& object) {
    Object current = object;
    for (int lookups = 0; current.is_reference(); ++lookups) {
        if (lookups >= kMaxResolveLookups) return std::nullopt;
        current = current.follow();
    }
    // Items past the fourth are ignored. One unreadable item among the first four rejects the
    // whole quad.
    if (!current.is_array() || current.array_size() < 4) return std::nullopt;
    std::array<float, 4> quad{};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto value = resolve_number(doc, current.array_at(i));
        if (!value) return std::nullopt;
        quad[i] = *value;
    }
    return quad;
}

std::uint64_t offset_after_growth(std::span<const GrownRange> grown, std::uint64_t offset) {
    std::uint64_t added = 0;
    for (const GrownRange& range : grown) {
        // The ranges ascend, so the scan stops at the first range not wholly before the offset. An
        // offset at that range's start or inside it is not shifted.
        if (offset < range.end) break;
        // Each range ending at or before the offset adds its growth. For example, if range 10 to
        // 20 is replaced by 25 bytes, offset 20 becomes 35, offset 30 becomes 45, and offset 15
        // stays 15, five bytes into the replacement.
        added += range.length - (range.end - range.start);
    }
    return offset + added;
}

}  // namespace zvk::rewrite
