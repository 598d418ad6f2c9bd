// What kind of file a path names, for the errors that refuse anything but a
// regular file, and the file that writing to a path through its symbolic
// links would reach.
#pragma once

#include <sys/types.h>

#include <expected>
#include <string>

namespace zvk {

// "a regular file", "a directory", "a FIFO", "a character device", "a block
// device", "a socket", "a symbolic link", or "a file of unknown kind", for the
// st_mode of a stat.
const char* file_kind_name(mode_t mode);

// The directory that holds the entry `path` names: "." for a bare name, "/"
// for one in the root.
std::string directory_of(const std::string& path);

// As many links as the kernel follows for one path before it gives ELOOP.
inline constexpr int kMaxSymbolicLinks = 40;

// Why a path's links were not followed: the system's error number, and for a
// link refused as planted that link's path (the number then EACCES, as the
// kernel gives it).
struct LinkError {
    int code = 0;
    std::string planted_link;
};

// The path with the symbolic links of its last component followed, each
// relative target read against the directory of the link that holds it: the
// file that opening the path would reach, which need not exist (a dangling
// link names the file a create would make). A link the kernel's protection
// against links planted in shared directories (fs.protected_symlinks) would
// not follow is not followed here either -- one in a sticky world-writable
// directory such as /tmp that belongs to neither the caller (the effective
// uid) nor the directory's owner: a write that renames over the file we reach
// never lets the kernel judge the link itself.
// Fails with the system's error number: ELOOP after kMaxSymbolicLinks links,
// EACCES with the link for a planted one, or the error of a link that cannot
// be examined or read. A path whose directories cannot be searched is
// returned as it is; writing to it fails with that error later.
std::expected<std::string, LinkError> follow_symbolic_links(const std::string& path);

}  // namespace zvk
