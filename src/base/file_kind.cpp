#include "base/file_kind.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace zvk {

const char* file_kind_name(mode_t mode) {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "a file of unknown kind";
}

namespace {

// The link's target as stored (not terminated, of any length).
std::expected<std::string, int> read_link(const std::string& path, std::size_t size_hint) {
    std::vector<char> buffer(size_hint + 1 > 256 ? size_hint + 1 : 256);
    for (;;) {
        const ssize_t got = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (got < 0) return std::unexpected(errno);
        // A target that fills the buffer may have been cut: try a larger one.
        if (static_cast<std::size_t>(got) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(got));
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

std::expected<std::string, int> follow_symbolic_links(const std::string& path) {
    std::string current = path;
    for (int followed = 0;; ++followed) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            // Nothing there (or a directory on the way missing): the write
            // creates the file, or fails with the reason itself.
            if (errno == ENOENT || errno == ENOTDIR || errno == EACCES) return current;
            return std::unexpected(errno);
        }
        if (!S_ISLNK(info.st_mode)) return current;
        if (followed == kMaxSymbolicLinks) return std::unexpected(ELOOP);
        auto target = read_link(current, static_cast<std::size_t>(info.st_size));
        if (!target) {
            // No longer a link (replaced since the lstat): it is the file.
            if (target.error() == EINVAL) return current;
            return std::unexpected(target.error());
        }
        if (target->empty()) return std::unexpected(ENOENT);
        if (target->front() == '/') {
            current = std::move(*target);
        } else {
            const std::size_t slash = current.rfind('/');
            current = slash == std::string::npos ? std::move(*target) : current.substr(0, slash + 1) + *target;
        }
    }
}

}  // namespace zvk
