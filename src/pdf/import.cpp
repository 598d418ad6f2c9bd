#include "pdf/import.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "pdf/document_impl.h"
#include "pdf/guarded.h"
#include "pdf/qpdf_access.h"

namespace zvk::pdf {

namespace {

// Direct containers nest only as deep as the file's syntax allows (the
// parser bounds it); this cap keeps a value built some other way from
// deepening the stack without end.
constexpr int kMaxDirectDepth = 512;

ObjectId id_of(QPDFObjGen og) {
    return {static_cast<std::uint32_t>(og.getObj()), static_cast<std::uint16_t>(og.getGen())};
}

class Importer {
public:
    Importer(QPDF& target, QPDF& source, ImportMap& map) : target_(target), source_(source), map_(map) {}

    QPDFObjectHandle value(QPDFObjectHandle h) {
        QPDFObjectHandle copied = direct_copy(h, 0);
        drain();
        return copied;
    }

private:
    struct Pending {
        QPDFObjGen source;
        QPDFObjectHandle placeholder;  // a reserved object, or the new stream
    };

    // The source object, or null when it is missing or cannot be read: a
    // damaged object reads as null in the library as well.
    QPDFObjectHandle source_object(QPDFObjGen og) {
        try {
            QPDFObjectHandle h = source_.getObject(og);
            (void)h.getTypeCode();  // resolves it now, inside the guard
            return h;
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
            return QPDFObjectHandle::newNull();
        }
    }

    // A reference into the target for a source reference: the copy made
    // before, or a fresh id entered into the map before the object itself
    // is copied (from the work list), so a cycle ends at it.
    QPDFObjectHandle reference(QPDFObjGen og) {
        const ObjectId key = id_of(og);
        if (auto found = map_.find(key); found != map_.end()) {
            return target_.getObject(static_cast<int>(found->second.number), found->second.generation);
        }
        QPDFObjectHandle original = source_object(og);
        // The library keeps streams apart from other objects: a stream's
        // place is taken by a new stream, any other by a reserved object.
        QPDFObjectHandle placeholder =
            original.isStream() ? target_.newStream() : QPDFObjectHandle::newReserved(&target_);
        map_.emplace(key, id_of(placeholder.getObjGen()));
        pending_.push_back(Pending{og, placeholder});
        return placeholder;
    }

    QPDFObjectHandle direct_copy(QPDFObjectHandle h, int depth) {
        if (!h.isInitialized()) return QPDFObjectHandle::newNull();
        if (h.isIndirect()) return reference(h.getObjGen());
        return body_copy(h, depth);
    }

    // The object's own value as a direct object of the target, whether it
    // was stored directly or under its own number.
    QPDFObjectHandle body_copy(QPDFObjectHandle h, int depth) {
        if (depth > kMaxDirectDepth) return QPDFObjectHandle::newNull();
        if (h.isArray()) {
            std::vector<QPDFObjectHandle> items;
            const int n = h.getArrayNItems();
            items.reserve(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) items.push_back(direct_copy(h.getArrayItem(i), depth + 1));
            return QPDFObjectHandle::newArray(items);
        }
        if (h.isDictionary()) {
            QPDFObjectHandle out = QPDFObjectHandle::newDictionary();
            for (const std::string& key : h.getKeys()) out.replaceKey(key, direct_copy(h.getKey(key), depth + 1));
            return out;
        }
        if (h.isStream()) return QPDFObjectHandle::newNull();  // a stream is never direct
        return h.shallowCopy();
    }

    void drain() {
        while (!pending_.empty()) {
            Pending next = std::move(pending_.back());
            pending_.pop_back();
            QPDFObjectHandle original = source_object(next.source);
            if (original.isStream()) {
                copy_stream(original, next.placeholder);
            } else {
                target_.replaceReserved(next.placeholder, body_copy(original, 0));
            }
        }
    }

    // The dictionary imported, the stored bytes unchanged (still encoded by
    // their filters). Bytes that cannot be read leave an empty stream
    // without filters: garbage under a filter name would be worse.
    void copy_stream(QPDFObjectHandle original, QPDFObjectHandle copy) {
        QPDFObjectHandle dict = copy.getDict();
        QPDFObjectHandle source_dict = original.getDict();
        for (const std::string& key : source_dict.getKeys()) {
            if (key == "/Length") continue;
            dict.replaceKey(key, direct_copy(source_dict.getKey(key), 1));
        }
        std::shared_ptr<Buffer> raw;
        try {
            raw = original.getRawStreamData();
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
            raw.reset();
        }
        if (raw) {
            std::string bytes(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize());
            copy.replaceStreamData(bytes, dict.getKey("/Filter"), dict.getKey("/DecodeParms"));
        } else {
            copy.replaceStreamData(std::string(), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        }
    }

    QPDF& target_;
    QPDF& source_;
    ImportMap& map_;
    std::vector<Pending> pending_;
};

}  // namespace

Result<Object> import_object_tree(Document& target, const Document& source, const Object& value, ImportMap& map) {
    return guarded([&] {
        Importer importer(target.impl()->qpdf, source.impl()->qpdf, map);
        QPDFObjectHandle h = Object::Access::handle(value);
        return Object::Access::make(importer.value(h), true);
    });
}

}  // namespace zvk::pdf
