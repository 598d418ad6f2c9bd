// Internal to src/pdf/: what a Document holds.
#pragma once

#include <qpdf/QPDF.hh>

#include "pdf/document.h"

namespace zvk::pdf {

struct Document::Impl {
    // The library reads from this buffer for the document's whole life.
    std::string bytes;
    QPDF qpdf;
    std::uint64_t max_decompressed_size = 0;
    // What the document was opened with, so that a second parse of the same
    // bytes reads the same document.
    LoadSettings settings;
    bool memory_ran_out = false;
    // The library failed to walk the page tree: its cache of pages holds
    // only those met before the failure, so it is walked afresh (and fails
    // again, unless the tree was mended since) rather than trusted.
    bool page_walk_failed = false;
    // The lowest file version the edits need ("1.6"); empty for none.
    std::string minimum_version;
};

// Loads `impl.bytes` into `impl.qpdf` with the settings, the library's
// warnings silenced. Throws what the library throws.
void open_document(Document::Impl& impl, const LoadSettings& settings);

// A document from a file whose trailer was lost with its end, given back
// with a rebuilt one appended to the same bytes. None when what remains
// cannot be read as the document it was.
std::unique_ptr<Document::Impl> reopen_without_trailer(std::string&& bytes,
                                                       const LoadSettings& settings);

}  // namespace zvk::pdf
