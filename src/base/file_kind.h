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

// As many links as the kernel follows for one path before it gives ELOOP.
inline constexpr int kMaxSymbolicLinks = 40;

// The path with the symbolic links of its last component followed, each
// relative target read against the directory of the link that holds it: the
// file that opening the path would reach, which need not exist (a dangling
// link names the file a create would make). Fails with the system's error
// number: ELOOP after kMaxSymbolicLinks links, or the error of a link that
// cannot be examined or read. A path whose directories cannot be searched is
// returned as it is; writing to it fails with that error later.
std::expected<std::string, int> follow_symbolic_links(const std::string& path);

}  // namespace zvk
