// The resources of vantorel.exe: version block, icon 101 and manifest.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

std::wstring ProgramPath() { return test::ProgramFolder() + L"\\vantorel.exe"; }

std::vector<BYTE> VersionBlock()
{
    const std::wstring path = ProgramPath();
    DWORD handle = 0;
    // A size of 0 means the file has no version resource or could not be read. The block then
    // comes back empty, and each test asserts on that first.
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &handle);
    std::vector<BYTE> block(size);
    if (size == 0 || !::GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
        block.clear();
    return block;
}

struct StringCase {
    const wchar_t *name;
    const wchar_t *value;
};

class VersionStringTest : public ::testing::TestWithParam<StringCase> {};

TEST_P(VersionStringTest, ReadsBackFromTheUsEnglishBlock)
{
    std::vector<BYTE> block = VersionBlock();
    ASSERT_FALSE(block.empty());
    // The string table key joins language 0409 and code page 04e4, which is 1252. These are the
    // same pair the Translation entry is expected to hold.
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904e4\\") + GetParam().name;
    wchar_t *value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void **>(&value), &length));
    // VerQueryValueW points value into block, so block must stay alive until this comparison.
    EXPECT_EQ(std::wstring(value), std::wstring(GetParam().value));
}

INSTANTIATE_TEST_SUITE_P(
    Strings, VersionStringTest,
    ::testing::Values(StringCase{L"CompanyName", L"Tarvik App Development"},
                      StringCase{L"FileDescription", L"Vantorel"}, StringCase{L"FileVersion", L"1.0.5+13"},
                      StringCase{L"InternalName", L"Vantorel"}, StringCase{L"ProductName", L"Vantorel"},
                      StringCase{L"ProductVersion", L"1.0.5+13"}, StringCase{L"OriginalFilename", L"vantorel.exe"}),
    [](const auto &info) {
        // Test names must be narrow strings, so the ASCII key names are narrowed one character at
        // a time.
        std::string name;
        for (const wchar_t *c = info.param.name; *c; ++c)
            name += static_cast<char>(*c);
        return name;
    });

TEST(VersionBlock, FixedPartAndTranslation)
{
    std::vector<BYTE> block = VersionBlock();
    ASSERT_FALSE(block.empty());
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, (1u << 16) | 0u);
    // Each version DWORD holds two 16-bit parts: the MS word gives 1 and 0, and the LS word gives
    // 5 and 13. For example, (5 << 16) | 13 = 0x0005000D.
    EXPECT_EQ(fixed->dwFileVersionLS, (5u << 16) | 13u);
    EXPECT_EQ(fixed->dwProductVersionMS, (1u << 16) | 0u);
    EXPECT_EQ(fixed->dwProductVersionLS, (5u << 16) | 13u);
    // No flag that the mask declares meaningful may be set.
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u);
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    // A Translation entry is a 16-bit language followed by a 16-bit code page. A length of exactly
    // one pair means the block has a single translation.
    struct Translation {
        WORD language;
        WORD code_page;
    } *translation = nullptr;
    ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void **>(&translation),
                                 &length));
    ASSERT_EQ(length, sizeof(Translation));
    EXPECT_EQ(translation->language, 0x0409);
    EXPECT_EQ(translation->code_page, 1252);
}

class ProgramResourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program is loaded only as a data file and image resource, so its resources can be
        // read without running its code.
        module =
            ::LoadLibraryExW(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override
    {
        if (module)
            ::FreeLibrary(module);
    }
    HMODULE module = nullptr;
};

TEST_F(ProgramResourcesTest, Icon101Loads)
{
    EXPECT_NE(::FindResourceW(module, MAKEINTRESOURCEW(101), RT_GROUP_ICON), nullptr);
    // Every one of these sizes must load from the same icon group 101.
    for (int size : {16, 32, 48, 256}) {
        HICON icon = static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(101), IMAGE_ICON, size, size, 0));
        EXPECT_NE(icon, nullptr) << size;
        if (icon)
            ::DestroyIcon(icon);
    }
}

TEST_F(ProgramResourcesTest, ManifestAsksForAsInvokerPerMonitorV2AndWindows10)
{
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_NE(resource, nullptr);
    HGLOBAL loaded = ::LoadResource(module, resource);
    ASSERT_NE(loaded, nullptr);
    // Resource data is not NUL-terminated, so the string is built with SizeofResource as its
    // length.
    const std::string manifest(static_cast<const char *>(::LockResource(loaded)), ::SizeofResource(module, resource));
    EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"), std::string::npos);
    // Only the end of the element is matched, so any attributes on its opening tag are accepted.
    EXPECT_NE(manifest.find(">PerMonitorV2</dpiAwareness>"), std::string::npos);
    EXPECT_NE(manifest.find("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"), std::string::npos);
}

}  // namespace
