// Copying a value of one loaded document into another: every object it
// reaches through references is copied once under a new number of the
// target, streams with their stored (still encoded) bytes.
#pragma once

#include <map>

#include "base/core_error.h"
#include "pdf/document.h"
#include "pdf/object.h"

namespace zvk::pdf {

// Object id in the source document to the id of its copy in the target. One
// map serves every import between the same two documents, so an object that
// several imported values share is copied once.
using ImportMap = std::map<ObjectId, ObjectId>;

// The value rewritten for `target`: a reference to an object of `source`
// becomes a reference to its copy (made now unless the map has it), direct
// containers are copied entry by entry, other values stay as they are. A
// reference to an object the source lacks (or cannot read) imports as null;
// cycles end at the id already assigned. References are followed from a
// work list, so no chain of them, however long, deepens the stack.
Result<Object> import_object_tree(Document& target, const Document& source, const Object& value, ImportMap& map);

}  // namespace zvk::pdf
