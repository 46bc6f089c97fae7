/*
 * Checks WideToUtf8 on a table of texts. Well-formed UTF-16 must become its UTF-8 bytes, any lone
 * surrogate anywhere must turn the whole result into an empty string, and a null pointer must also
 * give an empty string.
 */
#include <gtest/gtest.h>

#include <string>

#include "runner/utils.h"
#include "tests/test_support.h"

namespace {

// utf8 holds the expected bytes, and an empty utf8 for a non-empty text means the conversion is
// rejected.
struct Utf8Case {
    const char *name;
    std::wstring text;
    std::string utf8;
};

class WideToUtf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(WideToUtf8Test, Converts)
{
    // Both sides go through test::Hex before the comparison.
    EXPECT_EQ(test::Hex(WideToUtf8(GetParam().text.c_str())), test::Hex(GetParam().utf8));
}

// The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600, four UTF-8 bytes F0 9F 98 80.
// The "b" sits in its own literal so that it is not read as another hex digit of \xd800.
INSTANTIATE_TEST_SUITE_P(Texts, WideToUtf8Test,
                         ::testing::Values(Utf8Case{"empty", L"", ""},
                                           Utf8Case{"ascii", L"--flag=value", "--flag=value"},
                                           Utf8Case{"latin", L"h\u00e9llo w\u00f6rld", "h\xc3\xa9llo w\xc3\xb6rld"},
                                           Utf8Case{"cjk", L"\u65e5\u672c", "\xe6\x97\xa5\xe6\x9c\xac"},
                                           Utf8Case{"surrogatePair", L"\xd83d\xde00", "\xf0\x9f\x98\x80"},
                                           Utf8Case{"loneHighSurrogate",
                                                    L"a\xd800"
                                                    L"b",
                                                    ""},
                                           Utf8Case{"loneLowSurrogate", L"a\xdc00", ""},
                                           Utf8Case{"highSurrogateAtEnd", L"abc\xdbff", ""}),
                         [](const auto &info) { return std::string(info.param.name); });

// Null is accepted and treated like empty text.
TEST(WideToUtf8, NoTextGivesAnEmptyString) { EXPECT_EQ(WideToUtf8(nullptr), ""); }

}  // namespace
