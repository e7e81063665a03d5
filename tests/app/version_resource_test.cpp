// What Explorer shows under the .exe's Properties > Details: the product, its version (the
// project's one, as --version prints it) and the licence.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dedupe {
namespace {

// Cuts the path twice: the first cut drops the running test's file name, the second its folder, so
// the program is looked for one folder above the tests. For example, C:\b\tests\t.exe becomes
// C:\b\tests and then C:\b\dedupe-transactions.exe.
std::wstring program() {
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
    path.resize(path.find_last_of(L'\\'));
    return path.substr(0, path.find_last_of(L'\\') + 1) + L"dedupe-transactions.exe";
}

// Empty when the resource has no such value in this one language block, which makes the caller's
// comparison fail.
std::wstring field(const std::vector<char>& info, const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(info.data(), query.c_str(), &value, &length) || length == 0) {
        return {};
    }
    // The value found lies inside info's buffer, so it is copied into a string that can outlive
    // it.
    return static_cast<const wchar_t*>(value);
}

TEST(VersionResource, NamesTheProductItsVersionAndItsLicence) {
    const std::wstring path = program();
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));
    const std::string version = DEDUPE_VERSION;
    EXPECT_EQ(field(info, L"ProductName"), L"dedupe-transactions");
    // Widened one char at a time, which is right for ASCII version text.
    EXPECT_EQ(field(info, L"ProductVersion"), std::wstring(version.begin(), version.end()));
    EXPECT_EQ(field(info, L"FileVersion"), std::wstring(version.begin(), version.end()));
    EXPECT_NE(field(info, L"LegalCopyright").find(L"MIT License"), std::wstring::npos);
}

}  // namespace
}  // namespace dedupe
