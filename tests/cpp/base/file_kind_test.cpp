// Following an output path's symbolic links to the file a write replaces.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file_kind.h"
#include "support/temp_dir.h"

namespace zvk {
namespace {

using test::TempDir;

// Creates a symbolic link at `at` that holds `target` exactly as given; a relative target is
// stored as written and is read only when the link is followed.
void link(const std::string& target, const std::string& at) { ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0); }

TEST(FollowSymbolicLinks, ReachesTheFileAnOpenWould) {
    TempDir dir;
    const std::string root = dir.path().string();
    ASSERT_EQ(::mkdir((root + "/sub").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((root + "/other").c_str(), 0755), 0);
    dir.write("file.pdf", "x");
    dir.write("other/target.pdf", "y");
    // relative, absolute and chain all end at file.pdf; chain goes through relative, so reaching
    // the file from it takes two links.
    link("file.pdf", root + "/relative");
    link(root + "/file.pdf", root + "/absolute");
    link("relative", root + "/chain");
    // Relative targets are read against the directory of the link holding them.
    link("../other/target.pdf", root + "/sub/up");
    // into-sub also holds a relative target, read against root, so it reaches sub/up and from
    // there the file under other.
    link("sub/up", root + "/into-sub");
    // dangling names a file that does not exist; following it still succeeds and gives the path
    // the link names.
    link("nowhere.pdf", root + "/dangling");
    struct Row {
        const char* name;
        std::string path;
        std::string expected;
    };
    // Expected paths are joined texts, not canonical ones: a relative target replaces the link's
    // last component and any `..` is kept, as in sub/../other/target.pdf. A path that is not a
    // link comes back unchanged, whether the file exists or not and even under a missing
    // directory.
    const std::vector<Row> rows = {
        {"a regular file", root + "/file.pdf", root + "/file.pdf"},
        {"a missing file", root + "/new.pdf", root + "/new.pdf"},
        {"a missing directory on the way", root + "/no/new.pdf", root + "/no/new.pdf"},
        {"a relative link", root + "/relative", root + "/file.pdf"},
        {"an absolute link", root + "/absolute", root + "/file.pdf"},
        {"a chain of links", root + "/chain", root + "/file.pdf"},
        {"a link in another directory", root + "/sub/up", root + "/sub/../other/target.pdf"},
        {"a link to that link", root + "/into-sub", root + "/sub/../other/target.pdf"},
        {"a dangling link", root + "/dangling", root + "/nowhere.pdf"},
        {"a bare relative name", "file.pdf", "file.pdf"},
    };
    // The bare relative name is resolved against the working directory, so the loop runs inside
    // the temporary directory and the old directory is restored after it.
    const std::string previous = std::filesystem::current_path().string();
    std::filesystem::current_path(dir.path());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto followed = follow_symbolic_links(row.path);
        // A failed follow carries an errno value as its code, shown through strerror.
        ASSERT_TRUE(followed.has_value()) << std::strerror(followed.error().code);
        EXPECT_EQ(*followed, row.expected);
    }
    std::filesystem::current_path(previous);
}

// Forty links are followed as the kernel follows them; the forty-first, or a
// loop, is ELOOP.
TEST(FollowSymbolicLinks, LoopsAndLongChainsFailWithEloop) {
    TempDir dir;
    const std::string root = dir.path().string();
    dir.write("end.pdf", "x");
    std::string previous = "end.pdf";
    // Makes l1 point at end.pdf and each l(i) point at l(i-1), so reaching the file from l(i)
    // takes i links; the rows name l40 and l41, which holds the limit at forty.
    for (int i = 1; i <= kMaxSymbolicLinks + 1; ++i) {
        const std::string name = "l" + std::to_string(i);
        link(previous, root + "/" + name);
        previous = name;
    }
    // a and b point at each other and self points at itself, so none of them ever reaches a file.
    link("b", root + "/a");
    link("a", root + "/b");
    link("self", root + "/self");
    struct Row {
        const char* name;
        std::string path;
        bool followed;
    };
    // The last row loops on a directory component rather than on the final name and must still
    // fail with ELOOP.
    const std::vector<Row> rows = {
        {"forty links", root + "/l40", true},
        {"forty-one links", root + "/l41", false},
        {"two links in a loop", root + "/a", false},
        {"a link to itself", root + "/self", false},
        {"a loop on the way to the file", root + "/self/out.pdf", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto followed = follow_symbolic_links(row.path);
        ASSERT_EQ(followed.has_value(), row.followed);
        if (row.followed) {
            EXPECT_EQ(*followed, root + "/end.pdf");
        } else {
            EXPECT_EQ(followed.error().code, ELOOP);
        }
    }
    // Opening agrees with both verdicts.
    EXPECT_EQ(::access((root + "/l40").c_str(), F_OK), 0);
    EXPECT_NE(::access((root + "/l41").c_str(), F_OK), 0);
}

// A link in a sticky world-writable directory (/tmp) is followed only where
// the kernel's fs.protected_symlinks would follow it: for the link's owner,
// or when the directory's owner made it. Elsewhere any link is followed.
// Giving the link or the directory away takes root.
TEST(FollowSymbolicLinks, APlantedLinkInAStickyDirectoryIsNotFollowed) {
    // chown and lchown to another user need root, so the test is skipped for any other caller.
    if (::geteuid() != 0) GTEST_SKIP() << "handing a link to another user takes root";
    // Any uid other than root's can stand for the other user.
    constexpr uid_t kOther = 65534;
    struct Row {
        const char* name;
        mode_t directory_mode;
        bool directory_given_away;
        bool link_given_away;
        bool followed;
    };
    // Only the first row is refused: the link belongs to someone other than the caller, the
    // directory is sticky and world-writable, and the directory's owner did not make the link.
    // Clearing the sticky bit or the write bit for others, or giving the directory to the link's
    // owner, lets the link be followed.
    const std::vector<Row> rows = {
        {"another user's link in a sticky shared directory", 01777, false, true, false},
        {"the caller's own link there", 01777, false, false, true},
        {"the directory owner's link there", 01777, true, true, true},
        {"another user's link in a shared directory without the sticky bit", 0777, false, true, true},
        {"another user's link in a sticky directory others may not write", 01755, false, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh temporary directory, so one row's ownership changes do not carry
        // into the next.
        TempDir dir;
        const std::string root = dir.path().string();
        const std::string shared = root + "/shared";
        ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
        // The mode is set by chmod after mkdir because mkdir's mode is reduced by the umask, which
        // could drop the sticky and write bits.
        ASSERT_EQ(::chmod(shared.c_str(), row.directory_mode), 0);
        if (row.directory_given_away) {
            ASSERT_EQ(::chown(shared.c_str(), kOther, kOther), 0);
        }
        dir.write("secret", "x");
        link(root + "/secret", shared + "/out.pdf");
        if (row.link_given_away) {
            // lchown changes the owner of the link itself, not of the secret file it points to.
            ASSERT_EQ(::lchown((shared + "/out.pdf").c_str(), kOther, kOther), 0);
        }
        auto followed = follow_symbolic_links(shared + "/out.pdf");
        ASSERT_EQ(followed.has_value(), row.followed);
        if (row.followed) {
            EXPECT_EQ(*followed, root + "/secret");
        } else {
            // A refused link fails with EACCES, and the error names the link that was refused.
            EXPECT_EQ(followed.error().code, EACCES);
            EXPECT_EQ(followed.error().planted_link, shared + "/out.pdf");
        }
    }
}

// The rule holds for every link of a chain, not only the first.
TEST(FollowSymbolicLinks, APlantedLinkLaterInAChainIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "handing a link to another user takes root";
    TempDir dir;
    const std::string root = dir.path().string();
    const std::string shared = root + "/shared";
    ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    dir.write("secret", "x");
    // The planted link sits in the sticky directory and is given away; mine.pdf lies outside that
    // directory, is owned by the caller and points at the planted link.
    link(root + "/secret", shared + "/planted");
    ASSERT_EQ(::lchown((shared + "/planted").c_str(), 65534, 65534), 0);
    link(shared + "/planted", root + "/mine.pdf");
    auto followed = follow_symbolic_links(root + "/mine.pdf");
    ASSERT_FALSE(followed.has_value());
    EXPECT_EQ(followed.error().code, EACCES);
    // The error names the second link of the chain, the one in the sticky directory, not the path
    // the caller passed.
    EXPECT_EQ(followed.error().planted_link, shared + "/planted");
}

}  // namespace
}  // namespace zvk
