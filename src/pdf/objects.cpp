/*
 * Reads values out of the PDF object graph, bounding every reference chain it follows.
 * resolve_object is the base step that the array, entry and resource readers build on.
 * reach_stream finds a stream without decoding it, and load_stream_data then decodes that stream's
 * data. Resource dictionaries become per-category maps of unresolved objects, and ResourceScope
 * searches chained layers of these maps from the innermost outward.
 */
#include "pdf/objects.h"

#include <algorithm>
#include <cmath>

#include "base/checked.h"
#include "base/utf8.h"

namespace zvk {

pdf::Object resolve_object(const pdf::Document&, const pdf::Object& object) {
    pdf::Object current = object;
    // After kMaxResolveLookups hops the loop stops, even if the object is still a reference. A
    // chain of 17 references therefore returns the 17th reference unresolved, not a null.
    for (int i = 0; i < kMaxResolveLookups && current.is_reference(); ++i) {
        current = current.follow();
    }
    return current;
}

std::optional<std::string> object_as_name(const pdf::Object& object) {
    if (!object.is_name()) return std::nullopt;
    return utf8_lossy(object.name_bytes());
}

std::optional<std::vector<pdf::Object>> resolve_array(const pdf::Document& doc,
                                                      const pdf::Object& object) {
    pdf::Object resolved = resolve_object(doc, object);
    if (!resolved.is_array()) return std::nullopt;
    return resolved.array_items();
}

pdf::Object resolved_entry(const pdf::Document& doc, const pdf::Object& dictionary,
                           const std::string& key) {
    return resolve_object(doc, dictionary.get(key));
}

std::optional<float> number_value(const pdf::Object& resolved) {
    // Integers above 2^24 lose precision in the cast: 16777217 becomes 16777216.
    if (resolved.is_integer()) return static_cast<float>(resolved.as_integer());
    if (resolved.is_real()) return resolved.as_real();
    return std::nullopt;
}

std::uint32_t number_to_u32(const pdf::Object& resolved) {
    // Saturation clamps instead of wrapping: -5 gives 0, not 4294967291.
    if (resolved.is_integer()) return saturate_cast<std::uint32_t>(resolved.as_integer());
    if (resolved.is_real()) return saturate_from_float<std::uint32_t>(resolved.as_real());
    return 0;
}

std::optional<ReachedStream> reach_stream(const pdf::Document&, const pdf::Object& object) {
    // A direct stream has no reference, so object_id stays default and by_reference is false.
    if (object.is_stream()) return ReachedStream{object, false, {}};
    if (!object.is_reference()) return std::nullopt;
    pdf::Object current = object;
    for (int i = 0; i < kMaxStreamLookups && current.is_reference(); ++i) {
        // The id is taken before following, so it belongs to the reference that leads straight to
        // the stream. For A → B → stream, it is B's id.
        auto id = current.object_id();
        current = current.follow();
        // A hop that lands on anything other than a stream or a reference ends the loop and yields
        // none.
        if (current.is_stream()) {
            ReachedStream reached{current, true, {}};
            if (id) reached.object_id = *id;
            return reached;
        }
    }
    return std::nullopt;
}

std::optional<LoadedStream> load_stream_data(const pdf::Document& doc, const pdf::Object& object,
                                             std::uint64_t max_bytes) {
    auto reached = reach_stream(doc, object);
    if (!reached) return std::nullopt;
    auto data = doc.decode_stream(reached->stream, max_bytes);
    if (!data) return std::nullopt;
    LoadedStream loaded;
    loaded.data = std::move(*data);
    loaded.by_reference = reached->by_reference;
    loaded.object_id = reached->object_id;
    // The dictionary comes from the stream object itself, so it is available even when data holds
    // the decoded bytes.
    loaded.dictionary = reached->stream.stream_dict();
    return loaded;
}

namespace {

const pdf::Object* find_in_layers(const ResourceScope* scope, ResourceMap ResourceMaps::*category,
                                  const std::string& name) {
    for (; scope; scope = scope->enclosing) {
        // A layer without maps of its own is skipped, and the search continues with the one that
        // encloses it.
        if (!scope->own) continue;
        const ResourceMap& map = (*scope->own).*category;
        auto it = map.find(name);
        // The first layer holding the name wins, so an inner definition shadows the same name
        // further out.
        if (it != map.end()) return &it->second;
    }
    return nullptr;
}

}  // namespace

const pdf::Object* ResourceScope::find_font(const std::string& name) const {
    return find_in_layers(this, &ResourceMaps::fonts, name);
}
const pdf::Object* ResourceScope::find_xobject(const std::string& name) const {
    return find_in_layers(this, &ResourceMaps::xobjects, name);
}
const pdf::Object* ResourceScope::find_ext_gstate(const std::string& name) const {
    return find_in_layers(this, &ResourceMaps::ext_gstates, name);
}
const pdf::Object* ResourceScope::find_color_space(const std::string& name) const {
    return find_in_layers(this, &ResourceMaps::color_spaces, name);
}

ResourceMap read_resource_category(const pdf::Document& doc, const pdf::Object& resources,
                                   const std::string& category) {
    ResourceMap map;
    // A missing category or a non-dictionary value gives an empty map, not a failure.
    if (!resources.has_key(category)) return map;
    pdf::Object dict = resolve_object(doc, resources.get(category));
    if (!dict.is_dictionary()) return map;
    // Keys that differ only in invalid bytes can become the same text. In that case the key
    // visited later overwrites the earlier entry.
    for (const auto& key : dict.dict_keys()) map.insert_or_assign(utf8_lossy(key), dict.get(key));
    return map;
}

ResourceMaps load_page_resources(const pdf::Document& doc, const pdf::Object& resources) {
    // The initializers follow the field order of ResourceMaps: fonts, xobjects, ext_gstates,
    // color_spaces.
    return {read_resource_category(doc, resources, "Font"),
            read_resource_category(doc, resources, "XObject"),
            read_resource_category(doc, resources, "ExtGState"),
            read_resource_category(doc, resources, "ColorSpace")};
}

}  // namespace zvk
