// Writing a document: to a temporary file beside the output, then renamed over
// it, so that neither a failed write nor an output equal to the input path
// ever destroys a file.
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFWriter.hh>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/file_kind.h"
#include "base/interrupt.h"
#include "base/utf8.h"
#include "pdf/document.h"
#include "pdf/document_impl.h"

namespace zvk::pdf {

namespace {

// The operating system's description of an error, as "{} (os error {})".
CoreError os_error(int code) { return CoreError::pdf(os_error_text(code)); }

// A failure to write the output names it, as the caller gave it: the same
// call opened the input, and a bare "No such file or directory" reads as if
// that had failed.
CoreError output_error(const std::string& output, const std::string& reason) {
    return CoreError::pdf("cannot write the output '" + utf8_lossy(output) + "': " + reason);
}

CoreError output_error(const std::string& output, int code) { return output_error(output, os_error_text(code)); }

std::string base_of(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t current_umask() {
    // The kernel reports the mask in /proc; reading it by setting it would
    // let another thread create a file under the temporary mask, or leave it
    // set for good when two threads swap it at once (saves run on many
    // threads of one process).
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned value = 0;
        bool found = false;
        while (std::fgets(line, sizeof line, status) != nullptr) {
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                found = true;
                break;
            }
        }
        std::fclose(status);
        if (found) return static_cast<mode_t>(value & 0777);
    }
    mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// The writer's output: buffered writes to the temporary file's descriptor.
// The library's own stdio sink ignores a failed flush (a full disk, the file
// size limit), which would rename a cut-off file over the output as if all
// went well; here the first failed write is kept and reported once the
// library is done. The sink never throws: the library finishes pipelines from
// destructors, where an exception would end the process; after a failure it
// drops what it is given.
class DescriptorSink final : public Pipeline {
public:
    explicit DescriptorSink(int fd) : Pipeline("output file", nullptr), fd_(fd) { buffer_.reserve(kBufferBytes); }

    void write(unsigned char const* data, size_t len) override {
        while (len > 0 && error_ == 0) {
            std::size_t room = kBufferBytes - buffer_.size();
            std::size_t take = len < room ? len : room;
            buffer_.insert(buffer_.end(), data, data + take);
            data += take;
            len -= take;
            if (buffer_.size() == kBufferBytes) drain();
        }
    }
    void finish() override { drain(); }

    int error() const { return error_; }

private:
    static constexpr std::size_t kBufferBytes = 1u << 16;

    void drain() {
        std::size_t done = 0;
        while (done < buffer_.size()) {
            ssize_t wrote = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) {
                error_ = wrote < 0 ? errno : EIO;
                break;
            }
            done += static_cast<std::size_t>(wrote);
        }
        buffer_.clear();
    }

    int fd_;
    int error_ = 0;
    std::vector<unsigned char> buffer_;
};

// Thrown out of the library's write by the progress reporter once the call
// is interrupted, and caught around it: nothing else stops the library
// between objects. Not a std::exception, so no handler on the way can take
// it for a failure of its own.
struct WriteInterrupted {};

// Asked by the library as its write moves on (about once per hundredth of
// the objects): an interrupted call stops there instead of writing the rest
// of a file it will throw away.
class InterruptReporter final : public QPDFWriter::ProgressReporter {
public:
    void reportProgress(int) override {
        if (interrupted()) throw WriteInterrupted{};
    }
};

// Removes the temporary file unless the rename consumed it.
struct TempFile {
    std::string path;
    bool keep = false;
    ~TempFile() {
        if (!keep && !path.empty()) ::unlink(path.c_str());
    }
};

// What a plain open-for-writing would refuse must still be refused: an
// existing output we may not write (the rename alone would replace it).
// `existing` receives its stat, if it exists.
Result<bool> check_existing_output(const std::string& output, const std::string& path, struct stat& existing) {
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && ::access(path.c_str(), W_OK) != 0) return fail(output_error(output, errno));
    return exists;
}

// The temporary file beside `path` (mode 0600), open; `temp` removes it.
Result<int> create_temporary(const std::string& output, const std::string& path, TempFile& temp) {
    std::string pattern = directory_of(path) + "/." + base_of(path) + ".zvk-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return fail(output_error(output, errno));
    temp.path = std::move(pattern);
    return fd;
}

}  // namespace

Result<std::string> resolve_output_path(const std::string& path) {
    auto target = follow_symbolic_links(path);
    if (!target && !target.error().planted_link.empty()) {
        return fail(output_error(path, "the symbolic link '" + utf8_lossy(target.error().planted_link) +
                                           "' lies in a sticky world-writable directory and belongs to neither "
                                           "this user nor the directory's owner, so it is not followed (" +
                                           os_error_text(target.error().code) + ")"));
    }
    if (!target) return fail(os_error(target.error().code));
    struct stat existing {};
    if (::stat(target->c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        // A directory is refused as opening it for writing would be.
        if (S_ISDIR(existing.st_mode)) return fail(os_error(EISDIR));
        return fail(CoreError::pdf(std::string("IO error (output is not a regular file: ") +
                                   file_kind_name(existing.st_mode) + ")"));
    }
    return std::move(*target);
}

Result<void> check_output_writable(const std::string& output) {
    auto resolved = resolve_output_path(output);
    if (!resolved) return fail(std::move(resolved.error()));
    struct stat existing {};
    auto exists = check_existing_output(output, *resolved, existing);
    if (!exists) return fail(std::move(exists.error()));
    // Created and removed as the write will create its own: a missing
    // directory, one we may not write or a read-only file system shows here.
    TempFile probe;
    auto created = create_temporary(output, *resolved, probe);
    if (!created) return fail(std::move(created.error()));
    ::close(*created);
    return {};
}

Result<void> Document::save(const std::string& output) {
    // The rename replaces the file the output reaches, never a link on the
    // way to it, and never something that is no regular file.
    auto resolved = resolve_output_path(output);
    if (!resolved) return fail(std::move(resolved.error()));
    const std::string& path = *resolved;

    struct stat existing {};
    auto exists_or_error = check_existing_output(output, path, existing);
    if (!exists_or_error) return fail(std::move(exists_or_error.error()));
    const bool exists = *exists_or_error;

    TempFile temp;
    auto created = create_temporary(output, path, temp);
    if (!created) return fail(std::move(created.error()));
    const int fd = *created;

    // mkstemp gives 0600; the output gets what a plain create would give (0666
    // less the umask), or keeps the mode of the file it replaces.
    mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~current_umask());
    if (::fchmod(fd, mode) != 0) {
        int code = errno;
        ::close(fd);
        return fail(output_error(output, code));
    }

    // The descriptor is closed on every path out of here.
    struct Descriptor {
        int fd;
        ~Descriptor() {
            if (fd >= 0) ::close(fd);
        }
    } descriptor{fd};
    DescriptorSink sink(fd);
    ZVK_TRY(check_interrupt());
    try {
        QPDFWriter writer(impl_->qpdf);
        writer.setOutputPipeline(&sink);
        writer.registerProgressReporter(std::make_shared<InterruptReporter>());
        writer.setObjectStreamMode(qpdf_o_disable);
        writer.setCompressStreams(false);
        writer.setDecodeLevel(qpdf_dl_none);
        if (!impl_->minimum_version.empty()) writer.setMinimumPDFVersion(impl_->minimum_version);
        writer.write();
        // An object the library could not read for want of memory would be
        // written as null: no such file replaces the output.
        if (memory_ran_out()) return fail(CoreError::out_of_memory());
    } catch (const WriteInterrupted&) {
        return fail(interrupted_error());
    } catch (const std::bad_alloc&) {
        return fail(CoreError::out_of_memory());
    } catch (const std::exception& e) {
        return fail(CoreError::pdf(e.what()));
    } catch (...) {
        return fail(CoreError::pdf("unknown error while writing"));
    }
    if (sink.error() != 0) return fail(output_error(output, sink.error()));
    if (::fsync(fd) != 0) return fail(output_error(output, errno));
    descriptor.fd = -1;
    if (::close(fd) != 0) return fail(output_error(output, errno));
    // The last moment the call can still leave the old output in place.
    ZVK_TRY(check_interrupt());
    if (::rename(temp.path.c_str(), path.c_str()) != 0) return fail(output_error(output, errno));
    temp.keep = true;
    return {};
}

}  // namespace zvk::pdf
