#include "Platform/URL.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>
#include <utility>

#include "TestSupport/TemporaryRoot.h"

namespace {

using platform::URL;

std::string resolved(std::string_view reference, std::string_view base = "http://a/b/c/d;p?q") {
    const auto url = URL::URLWithString(reference, URL::URLWithString(base));
    return url ? url->absoluteString() : "(null)";
}

// The examples of RFC 3986, section 5.4, normal and abnormal, one of each kind.
TEST(URL, ResolvesTheExamplesOfRFC3986) {
    const std::pair<const char*, const char*> examples[] = {
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/../x", "http://a/b/c/g?y/../x"},
        {"g#s/../x", "http://a/b/c/g#s/../x"},
        {"http:g", "http:g"},
    };
    for (const auto& [reference, expected] : examples) {
        EXPECT_EQ(resolved(reference), expected) << reference;
    }
}

TEST(URL, AcceptsOnlyTextThatFollowsTheGrammar) {
    const std::pair<const char*, bool> cases[] = {
        {"file:///a b", false},
        {"/x/%zz", false},
        {"/x/%4", false},
        {"1http://a/", false},
        {"caf\xc3\xa9", false},
        {"a<b", false},
        {"http://exa[mple.com/", false},
        {"http://[::1/", false},
        {"http://[example]/", false},
        {"http://us[er@example.com/", false},
        {"http://example.com/?q=[1]", false},
        {"http://example.com:8o/", false},
        {"http://example.com:80:81/", false},
        {"http://[::1]x/", false},
        {"http://example.com/a#b#c", false},
        {"http://[::1]:8080/x", true},
        {"http://[v1.fe80::a+en1]/", true},
        {"http://user:secret@example.com:/a?b/c?#d?e", true},
        {"//example.com:443", true},
    };
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(URL::URLWithString(text).has_value(), valid) << text;
    }
    // Without a base a relative reference stays relative.
    EXPECT_EQ(URL::URLWithString("a/../b%20c")->absoluteString(), "a/../b%20c");
}

TEST(URL, ResolvedPathsThatWouldReadAsAnotherPartAreWrittenToReadBack) {
    // Removing the dot segments leaves a path that starts with "//" but has no authority, or a
    // relative path whose first segment holds a colon.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"/..//h/p", "a:/x", "a:/.//h/p"}, {"../x:y/z", "", "./x:y/z"}, {"..//h", "a/b", "/.//h"}};
    for (const auto& [reference, base, expected] : cases) {
        const auto url = URL::URLWithString(reference, URL::URLWithString(base));
        ASSERT_TRUE(url);
        EXPECT_EQ(url->absoluteString(), expected);
        EXPECT_EQ(URL::URLWithString(url->absoluteString()), url) << reference << " against " << base;
    }
}

TEST(URL, FileURLsEncodeTheirPathAndMarkFolders) {
    const URL file = URL::fileURLWithPath("/tmp/a b/n\xc3\xa9#1?.log");
    EXPECT_EQ(file.absoluteString(), "file:///tmp/a%20b/n%C3%A9%231%3F.log");
    EXPECT_EQ(file.path(), "/tmp/a b/n\xc3\xa9#1?.log");
    EXPECT_EQ(file.lastPathComponent(), "n\xc3\xa9#1?.log");
    EXPECT_EQ(file.pathExtension(), "log");
    EXPECT_FALSE(file.hasDirectoryPath());
    const URL folder = URL::fileURLWithPath("/no/such/folder/");
    EXPECT_EQ(folder.absoluteString(), "file:///no/such/folder/");
    EXPECT_EQ(folder.path(), "/no/such/folder");
    EXPECT_EQ(URL::fileURLWithPath("/").path(), "/");
    EXPECT_EQ(URL::fileURLWithPath("/a//b", true).absoluteString(), "file:///a/b/");
    EXPECT_EQ(URL::fileURLWithPath("/a/b/", false).absoluteString(), "file:///a/b");
}

TEST(URL, AppendingAndDeletingComponents) {
    const URL folder = URL::fileURLWithPath("/x/y", true);
    EXPECT_EQ(folder.URLByAppendingPathComponent("a b.txt", false).absoluteString(), "file:///x/y/a%20b.txt");
    EXPECT_EQ(folder.URLByAppendingPathComponent("/sub/", false).absoluteString(), "file:///x/y/sub/");
    EXPECT_EQ(URL::fileURLWithPath("/x/y", false).URLByAppendingPathComponent("z", true).absoluteString(),
              "file:///x/y/z/");
    EXPECT_EQ(URL::fileURLWithPath("/x/y/z.txt", false).URLByDeletingLastPathComponent().absoluteString(),
              "file:///x/y/");
    EXPECT_EQ(folder.URLByDeletingLastPathComponent().absoluteString(), "file:///x/");
    EXPECT_EQ(URL::URLWithString("http://h/a/b?q#f")->URLByDeletingLastPathComponent().absoluteString(),
              "http://h/a/?q#f");
}

class FileURLTest : public kvltest::TemporaryRootTest {};

TEST_F(FileURLTest, ExistingFoldersAndRelativePathsFollowTheFileSystem) {
    writeFile("dir/file.txt", "x");
    EXPECT_EQ(URL::fileURLWithPath(root() + "/dir").absoluteString(), "file://" + root() + "/dir/");
    const URL folder = URL::fileURLWithPath(root());
    EXPECT_EQ(folder.URLByAppendingPathComponent("dir").absoluteString(), "file://" + root() + "/dir/");

    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(root() + "/dir");
    const URL relative = URL::fileURLWithPath("../dir/./file.txt");
    const URL current = URL::fileURLWithPath("");
    std::filesystem::current_path(previous);
    EXPECT_EQ(relative.path(), root() + "/dir/file.txt");
    EXPECT_FALSE(relative.hasDirectoryPath());
    EXPECT_EQ(current.absoluteString(), "file://" + root() + "/dir/");
}

}  // namespace
