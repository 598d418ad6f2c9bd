// Saving to outputs that are not plain files: a FIFO, a socket, a device or a
// directory is refused and left as it was; a symbolic link is followed and
// its target replaced, the link kept.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "api/options.h"
#include "api/pdf_files.h"
#include "support/pdf_builder.h"
#include "support/temp_dir.h"

namespace zvk {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::string one_page_pdf() {
    return test::build_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
    });
}

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

bool is_pdf_file(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           test::read_file(path).starts_with("%PDF-") &&
           std::system(("qpdf --check '" + path + "' >/dev/null 2>&1").c_str()) == 0;
}

// A bound Unix socket at `path`; its descriptor, closed by the caller.
int bind_socket(const std::string& path) {
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (sock < 0 || path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
    return sock;
}

// The output is examined before anything is written, so each of these fails
// at once, early (check_save_output) as at the write, and stays what it was:
// same inode, same kind, nothing beside it.
TEST(SaveOutput, WhatIsNoRegularFileIsRefusedAndKept) {
    TempDir dir;
    const std::string root = dir.path().string();
    auto doc = load_pdf_document(dir.write("in.pdf", one_page_pdf()), LoadOptions{});
    ASSERT_TRUE(doc.has_value());
    const int sock = bind_socket(root + "/socket");
    ASSERT_GE(sock, 0);
    ASSERT_EQ(::mkfifo((root + "/fifo").c_str(), 0666), 0);
    ASSERT_EQ(::mkdir((root + "/directory").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("fifo", (root + "/link-to-fifo").c_str()), 0);
    // A device node of our own (the null device's numbers) when this process
    // may make one: refusing it is then shown without going near /dev.
    const bool device = ::mknod((root + "/device").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;

    const std::string not_regular = "failed to open PDF: IO error (output is not a regular file: ";
    struct Row {
        const char* name;
        std::string expected;
    };
    std::vector<Row> rows = {
        {"fifo", not_regular + "a FIFO)"},
        {"socket", not_regular + "a socket)"},
        {"link-to-fifo", not_regular + "a FIFO)"},
        {"directory", "failed to open PDF: Is a directory (os error 21)"},
    };
    if (device) rows.push_back({"device", not_regular + "a character device)"});
    const std::set<std::string> before = names_in(dir.path());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = root + "/" + row.name;
        struct stat was {};
        ASSERT_EQ(::lstat(path.c_str(), &was), 0);
        auto early = check_save_output(path);
        ASSERT_FALSE(early.has_value());
        EXPECT_EQ(early.error().display(), row.expected);
        auto saved = save_pdf_document(*doc, path);
        ASSERT_FALSE(saved.has_value());
        EXPECT_EQ(saved.error().display(), row.expected);
        struct stat is {};
        ASSERT_EQ(::lstat(path.c_str(), &is), 0);
        EXPECT_EQ(is.st_ino, was.st_ino);
        EXPECT_EQ(is.st_mode, was.st_mode);
    }
    EXPECT_EQ(names_in(dir.path()), before) << "no temporary file is left";
    ::close(sock);
}

// An output where no file can be created fails at once (check_save_output),
// as the write itself would, naming the output rather than leaving the
// reader to guess which of the call's two files failed; nothing is left in
// a directory that exists.
TEST(SaveOutput, WhereNoFileCanBeCreatedFailsAtOnceNamingTheOutput) {
    TempDir dir;
    const std::string root = dir.path().string();
    auto doc = load_pdf_document(dir.write("in.pdf", one_page_pdf()), LoadOptions{});
    ASSERT_TRUE(doc.has_value());
    dir.write("plain-file", "not a directory");
    struct Row {
        const char* name;
        std::string output;
        std::string reason;
    };
    const std::vector<Row> rows = {
        {"missing directory", root + "/no/such/dir/out.pdf", "No such file or directory (os error 2)"},
        {"a file on the way", root + "/plain-file/out.pdf", "Not a directory (os error 20)"},
    };
    const std::set<std::string> before = names_in(dir.path());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string expected = "failed to open PDF: cannot write the output '" + row.output + "': " + row.reason;
        auto early = check_save_output(row.output);
        ASSERT_FALSE(early.has_value());
        EXPECT_EQ(early.error().display(), expected);
        auto saved = save_pdf_document(*doc, row.output);
        ASSERT_FALSE(saved.has_value());
        EXPECT_EQ(saved.error().display(), expected);
    }
    EXPECT_EQ(names_in(dir.path()), before);
}

// Where a file can be created, the early check leaves nothing behind: its
// trial file is removed, and an existing output is untouched.
TEST(SaveOutput, TheEarlyCheckLeavesTheDirectoryAsItWas) {
    TempDir dir;
    dir.write("in.pdf", one_page_pdf());
    dir.write("earlier.pdf", "the earlier file");
    const std::set<std::string> before = names_in(dir.path());
    ASSERT_TRUE(check_save_output(dir.file("new.pdf")).has_value());
    ASSERT_TRUE(check_save_output(dir.file("earlier.pdf")).has_value());
    EXPECT_EQ(names_in(dir.path()), before);
    EXPECT_EQ(test::read_file(dir.file("earlier.pdf")), "the earlier file");
}

// Links of every shape: the file they reach is replaced by the saved PDF
// (keeping its mode), the links stay links to the same place, and no
// temporary file is left in either directory.
TEST(SaveOutput, ALinkIsFollowedAndItsTargetReplaced) {
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // (link, its target text)
        std::string output;                                      // the path saved to
        std::string target;                                      // the file that gets written
        bool target_exists;
    };
    const std::vector<Row> rows = {
        {"relative link", {{"a/out.pdf", "real.pdf"}}, "a/out.pdf", "a/real.pdf", true},
        {"link into another directory", {{"a/out.pdf", "../b/real.pdf"}}, "a/out.pdf", "b/real.pdf", true},
        {"chain of links", {{"a/out.pdf", "mid.pdf"}, {"a/mid.pdf", "../b/real.pdf"}}, "a/out.pdf", "b/real.pdf",
         true},
        {"dangling link", {{"a/out.pdf", "../b/new.pdf"}}, "a/out.pdf", "b/new.pdf", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const fs::path root = dir.path();
        fs::create_directory(root / "a");
        fs::create_directory(root / "b");
        auto doc = load_pdf_document(dir.write("in.pdf", one_page_pdf()), LoadOptions{});
        ASSERT_TRUE(doc.has_value());
        const std::string target = (root / row.target).string();
        if (row.target_exists) {
            dir.write(row.target, "the earlier file");
            ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        }
        for (const auto& [at, points_to] : row.links) fs::create_symlink(points_to, root / at);
        const std::set<std::string> a_before = names_in(root / "a");

        ASSERT_TRUE(check_save_output((root / row.output).string()).has_value());
        auto saved = save_pdf_document(*doc, (root / row.output).string());
        ASSERT_TRUE(saved.has_value()) << saved.error().display();

        EXPECT_TRUE(is_pdf_file(target));
        for (const auto& [at, points_to] : row.links) {
            ASSERT_TRUE(fs::is_symlink(root / at)) << at;
            EXPECT_EQ(fs::read_symlink(root / at).string(), points_to) << at;
        }
        if (row.target_exists) {
            struct stat info {};
            ASSERT_EQ(::stat(target.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0640u);
        }
        std::set<std::string> a_after = a_before;
        if (row.target.starts_with("a/")) a_after.insert(row.target.substr(2));
        EXPECT_EQ(names_in(root / "a"), a_after);
        if (row.target.starts_with("b/")) {
            EXPECT_EQ(names_in(root / "b"), std::set<std::string>{row.target.substr(2)});
        }
    }
}

TEST(SaveOutput, ALinkLoopFailsBeforeAnythingIsWritten) {
    TempDir dir;
    const std::string root = dir.path().string();
    auto doc = load_pdf_document(dir.write("in.pdf", one_page_pdf()), LoadOptions{});
    ASSERT_TRUE(doc.has_value());
    fs::create_symlink("b.pdf", dir.path() / "a.pdf");
    fs::create_symlink("a.pdf", dir.path() / "b.pdf");
    const std::string expected = "failed to open PDF: Too many levels of symbolic links (os error 40)";
    auto early = check_save_output(root + "/a.pdf");
    ASSERT_FALSE(early.has_value());
    EXPECT_EQ(early.error().display(), expected);
    auto saved = save_pdf_document(*doc, root + "/a.pdf");
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().display(), expected);
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"a.pdf", "b.pdf", "in.pdf"}));
    EXPECT_EQ(fs::read_symlink(dir.path() / "a.pdf").string(), "b.pdf");
}

// The temporary file is made beside the target, not beside the link: a link
// in a directory the caller may not write still saves, as writing through it
// would. Run as a user without privileges (a child process when we are root).
TEST(SaveOutput, TheTemporaryFileGoesBesideTheTarget) {
    TempDir dir;
    const fs::path root = dir.path();
    ::chmod(root.c_str(), 0755);
    fs::create_directory(root / "locked");
    fs::create_directory(root / "open");
    const std::string target = dir.write("open/real.pdf", "the earlier file");
    ::chmod(target.c_str(), 0666);
    ::chmod((root / "open").c_str(), 0777);
    fs::create_symlink("../open/real.pdf", root / "locked" / "out.pdf");
    ::chmod((root / "locked").c_str(), 0555);
    auto doc = load_pdf_document(dir.write("in.pdf", one_page_pdf()), LoadOptions{});
    ASSERT_TRUE(doc.has_value());
    const std::string output = (root / "locked" / "out.pdf").string();
    auto attempt = [&]() -> std::string {
        auto saved = save_pdf_document(*doc, output);
        return saved.has_value() ? "saved" : saved.error().display();
    };
    if (::geteuid() != 0) {
        EXPECT_EQ(attempt(), "saved");
    } else {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
            ::_exit(dropped && attempt() == "saved" ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_TRUE(is_pdf_file(target));
    EXPECT_TRUE(fs::is_symlink(root / "locked" / "out.pdf"));
    EXPECT_EQ(names_in(root / "open"), std::set<std::string>{"real.pdf"});
    ::chmod((root / "locked").c_str(), 0755);
}

}  // namespace
}  // namespace zvk
