/*
 * Builds PDF values and edits loaded documents through the library's object handles. Each editing
 * function checks the object's kind itself before touching the library. The library call then runs
 * inside guarded, so a library exception becomes a failed Result and does not escape. Values
 * passed in are turned into handles by stored, which gives the library an explicit null in place
 * of an empty handle. New indirect objects and streams are registered with the QPDF held in the
 * document's Impl. The version floor is also kept there, in minimum_version, for the writer to
 * read.
 */
#include "pdf/edit.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>
#include <type_traits>

#include "pdf/document_impl.h"
#include "pdf/guarded.h"
#include "pdf/qpdf_access.h"

namespace zvk::pdf {

namespace {

// The library has no error for some misuse (it warns and ignores it): check
// the kind first so that a wrong kind is never a silent no-op.
bool is_dictionary_like(const Object& o) {
    const auto k = o.kind();
    return k == Object::Kind::Dictionary || k == Object::Kind::Stream;
}

// Only casts the library's number and generation; callers that need real ids drop numbers at or
// below zero first, as all_object_ids does.
ObjectId id_of(const QPDFObjectHandle& h) {
    const auto og = h.getObjGen();
    return {static_cast<std::uint32_t>(og.getObj()), static_cast<std::uint16_t>(og.getGen())};
}

// A value to store: an indirect object is stored as a reference to it; a
// direct one as it is.
QPDFObjectHandle stored(const Object& value) {
    const QPDFObjectHandle& h = Object::Access::handle(value);
    // A default-constructed Object has no initialized handle; it is stored as a null so the
    // library never receives an empty handle.
    return h.isInitialized() ? h : QPDFObjectHandle::newNull();
}

}  // namespace

std::string_view kind_name(Object::Kind kind) {
    switch (kind) {
    case Object::Kind::Null: return "Null";
    case Object::Kind::Boolean: return "Boolean";
    case Object::Kind::Integer: return "Integer";
    case Object::Kind::Real: return "Real";
    case Object::Kind::Name: return "Name";
    case Object::Kind::String: return "String";
    case Object::Kind::Array: return "Array";
    case Object::Kind::Dictionary: return "Dictionary";
    case Object::Kind::Stream: return "Stream";
    case Object::Kind::Reference: return "Reference";
    }
    // Reached only for a value outside the listed kinds, which falls back to the name "Null".
    return "Null";
}

std::string object_not_found_text(ObjectId id) {
    return "object ID " + std::to_string(id.number) + " " + std::to_string(id.generation) + " not found";
}

std::string wrong_type_text(std::string_view expected, Object::Kind found) {
    return "object has wrong type; expected type " + std::string(expected) + " but found type " +
           std::string(kind_name(found));
}

Object make_integer(std::int64_t value) {
    return Object::Access::make(QPDFObjectHandle::newInteger(value), true);
}

Object make_name(std::string_view name) {
    // The library takes names with their leading slash, so make_name("Type") stores /Type.
    return Object::Access::make(QPDFObjectHandle::newName("/" + std::string(name)), true);
}

Object make_real(float value) {
    // NaN and the infinities have no PDF form, so they are replaced before formatting.
    if (!std::isfinite(value)) value = 0.0f;
    char buffer[64];
    // Fixed notation with no precision gives the shortest text that reads back as the same float:
    // 0.1f gives "0.1" and 1e10f gives "10000000000". Any finite float fits in the 64-byte buffer;
    // if formatting fails anyway, "0" is written.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    const std::string text = ec == std::errc() ? std::string(buffer, end) : std::string("0");
    return Object::Access::make(QPDFObjectHandle::newReal(text), true);
}

Object make_string(std::string bytes) {
    return Object::Access::make(QPDFObjectHandle::newString(bytes), true);
}

Object make_dictionary() { return Object::Access::make(QPDFObjectHandle::newDictionary(), true); }

Object make_array(const std::vector<Object>& items) {
    std::vector<QPDFObjectHandle> handles;
    handles.reserve(items.size());
    for (const Object& item : items) handles.push_back(stored(item));
    return Object::Access::make(QPDFObjectHandle::newArray(handles), true);
}

Object copy_container(const Object& object) {
    const auto k = object.kind();
    // A stream is copied as its dictionary, so the result is never a stream.
    if (k == Object::Kind::Stream) return copy_container(object.stream_dict());
    if (k != Object::Kind::Dictionary && k != Object::Kind::Array) return object;
    auto copy = guarded([&] { QPDFObjectHandle h = Object::Access::handle(object); return h.shallowCopy(); });
    // If the library cannot copy, an empty container of the same kind comes back instead of an
    // error.
    if (!copy) return object.kind() == Object::Kind::Array ? make_array({}) : make_dictionary();
    return Object::Access::make(std::move(*copy), true);
}

Result<void> set_entry(Object& dictionary, std::string_view key, const Object& value) {
    if (!is_dictionary_like(dictionary)) return fail(CoreError::pdf(wrong_type_text("Dictionary", dictionary.kind())));
    return guarded([&] {
        QPDFObjectHandle h = Object::Access::handle(dictionary);
        // A stream's keys live in its dictionary, so the edit goes there.
        if (h.isStream()) h = h.getDict();
        // replaceKey adds the key when it is missing. The name again needs its leading slash.
        h.replaceKey("/" + std::string(key), stored(value));
    });
}

Result<void> remove_entry(Object& dictionary, std::string_view key) {
    if (!is_dictionary_like(dictionary)) return fail(CoreError::pdf(wrong_type_text("Dictionary", dictionary.kind())));
    return guarded([&] {
        QPDFObjectHandle h = Object::Access::handle(dictionary);
        if (h.isStream()) h = h.getDict();
        h.removeKey("/" + std::string(key));
    });
}

Result<void> set_array_items(Object& array, const std::vector<Object>& items) {
    if (array.kind() != Object::Kind::Array) return fail(CoreError::pdf(wrong_type_text("Array", array.kind())));
    return guarded([&] {
        std::vector<QPDFObjectHandle> handles;
        handles.reserve(items.size());
        for (const Object& item : items) handles.push_back(stored(item));
        Object::Access::handle(array).setArrayFromVector(handles);
    });
}

Result<ObjectId> add_object(Document& doc, const Object& value) {
    return guarded([&] {
        // The library picks the object number; the id is read back from the handle it returns.
        QPDFObjectHandle h = doc.impl()->qpdf.makeIndirectObject(stored(value));
        return id_of(h);
    });
}

Result<ObjectId> add_stream(Document& doc, std::string bytes, const Object& dictionary) {
    if (!dictionary.is_null() && !dictionary.is_dictionary()) {
        return fail(CoreError::pdf(wrong_type_text("Dictionary", dictionary.kind())));
    }
    return guarded([&] {
        QPDFObjectHandle stream = QPDFObjectHandle::newStream(&doc.impl()->qpdf, bytes);
        if (dictionary.is_dictionary()) {
            QPDFObjectHandle dict = stream.getDict();
            QPDFObjectHandle given = Object::Access::handle(dictionary);  // a copy of the handle: the library is not const-correct
            for (const auto& key : given.getKeys()) {
                // A given Length is skipped because the writer sets Length from the stream's
                // actual bytes. A copied one could disagree with them.
                if (key == "/Length") continue;
                dict.replaceKey(key, given.getKey(key));
            }
        }
        return id_of(stream);
    });
}

Result<ObjectId> copy_stream(Document& doc, const Object& stream) {
    (void)doc;  // the copy joins the stream's own document
    if (!stream.is_stream()) return fail(CoreError::pdf(wrong_type_text("Stream", stream.kind())));
    return guarded([&] {
        QPDFObjectHandle original = Object::Access::handle(stream);  // the library is not const-correct
        return id_of(original.copyStream());
    });
}

Result<void> replace_stream_data(Object& stream, std::string bytes) {
    if (!stream.is_stream()) return fail(CoreError::pdf(wrong_type_text("Stream", stream.kind())));
    return guarded([&] {
        // The two nulls are the new Filter and DecodeParms, marking the bytes as not encoded.
        Object::Access::handle(stream).replaceStreamData(bytes, QPDFObjectHandle::newNull(),
                                                         QPDFObjectHandle::newNull());
    });
}

Result<void> require_minimum_version(Document& doc, std::string_view version) {
    Document::Impl& impl = *doc.impl();
    // Versions of the form "1.x" and "2.x" compare as text.
    if (impl.minimum_version.empty() || impl.minimum_version < version) impl.minimum_version = std::string(version);
    // Never fails; the Result only keeps the shape of the other edits.
    return {};
}

}  // namespace zvk::pdf

namespace zvk::pdf {

std::vector<ObjectId> all_object_ids(const Document& doc) {
    auto ids = guarded([&] {
        std::vector<ObjectId> out;
        for (const QPDFObjectHandle& h : doc.impl()->qpdf.getAllObjects()) {
            // Handles numbered zero or below carry no object id and are left out.
            if (h.getObjectID() > 0) out.push_back(id_of(h));
        }
        std::sort(out.begin(), out.end());
        return out;
    });
    // Any failure during the listing yields an empty list, never a partial one.
    return ids ? std::move(*ids) : std::vector<ObjectId>{};
}

}  // namespace zvk::pdf
