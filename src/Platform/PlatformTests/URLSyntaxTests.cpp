#include <gtest/gtest.h>

#include "Platform/URL.h"

namespace {

using platform::URL;

TEST(URLSyntax, BracketsPortsAndFragmentsFollowTheGrammar) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"http://exa[mple.com/", false},
        {"http://[::1/", false},
        {"http://[example]/", false},
        {"http://us[er@example.com/", false},
        {"http://example.com/pa]th", false},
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
    for (const auto& test : cases) {
        EXPECT_EQ(URL::URLWithString(test.text).has_value(), test.valid) << test.text;
    }
}

}  // namespace
