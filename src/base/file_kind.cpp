#include "base/file_kind.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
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

// Whether the kernel would refuse to follow `link` (whose lstat is
// `link_info`) under fs.protected_symlinks.
std::expected<bool, int> is_planted_link(const std::string& link, const struct stat& link_info) {
    struct stat directory {};
    if (::stat(directory_of(link).c_str(), &directory) != 0) return std::unexpected(errno);
    // The kernel's rule word for word: following is allowed outside a sticky
    // world-writable directory, to the link's owner, and for a link of the
    // directory's owner. Root is held to it too: that is where a link planted
    // in /tmp does its harm.
    constexpr mode_t kShared = S_ISVTX | S_IWOTH;
    if ((directory.st_mode & kShared) != kShared) return false;
    return link_info.st_uid != ::geteuid() && link_info.st_uid != directory.st_uid;
}

}  // namespace

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::expected<std::string, LinkError> follow_symbolic_links(const std::string& path) {
    auto failure = [](int code, std::string planted = {}) {
        return std::unexpected(LinkError{code, std::move(planted)});
    };
    std::string current = path;
    for (int followed = 0;; ++followed) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            // Nothing there (or a directory on the way missing): the write
            // creates the file, or fails with the reason itself.
            if (errno == ENOENT || errno == ENOTDIR || errno == EACCES) return current;
            return failure(errno);
        }
        if (!S_ISLNK(info.st_mode)) return current;
        if (followed == kMaxSymbolicLinks) return failure(ELOOP);
        auto planted = is_planted_link(current, info);
        if (!planted) return failure(planted.error());
        if (*planted) return failure(EACCES, current);
        auto target = read_link(current, static_cast<std::size_t>(info.st_size));
        if (!target) {
            // No longer a link (replaced since the lstat): it is the file.
            if (target.error() == EINVAL) return current;
            return failure(target.error());
        }
        if (target->empty()) return failure(ENOENT);
        if (target->front() == '/') {
            current = std::move(*target);
        } else {
            const std::size_t slash = current.rfind('/');
            current = slash == std::string::npos ? std::move(*target) : current.substr(0, slash + 1) + *target;
        }
    }
}

}  // namespace zvk
