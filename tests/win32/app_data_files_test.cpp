#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/app_data_files.h"
#include "platform/win32/wide_text.h"

namespace korvelin::win32 {
namespace {

// A fresh folder of the test's own under the temporary folder, removed with what is in it.
class Folder {
public:
    explicit Folder(const wchar_t* name) {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        path = std::wstring(temp) + name;
        clear();
    }
    ~Folder() { clear(); }
    std::vector<std::wstring> entries() const {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return names;
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..") names.push_back(name);
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return names;
    }
    void clear() {
        for (const std::wstring& name : entries()) {
            const std::wstring entry = path + L"\\" + name;
            if (!DeleteFileW(entry.c_str())) RemoveDirectoryW(entry.c_str());
        }
        RemoveDirectoryW(path.c_str());
    }
    std::wstring path;
};

TEST(AppDataFiles, TheDefaultFolderIsKorvelinInTheUsersApplicationData) {
    wchar_t appData[MAX_PATH] = {};
    ASSERT_GT(GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH), 0u);
    EXPECT_EQ(AppDataFiles::defaultFolder(), std::wstring(appData) + L"\\Korvelin");
}

TEST(AppDataFiles, AFileIsMadeWithItsFolderReplacedWholeAndReadBack) {
    Folder folder(L"korvelin_data_files_test");
    AppDataFiles files(folder.path);
    std::string text = "untouched";
    EXPECT_EQ(files.read("traffic-history.csv", text), DataFiles::Read::Missing);
    EXPECT_EQ(text, "untouched");

    // The folder is made by the first write; every byte goes through, a CR LF and a zero included.
    const std::string first("day,received\r\n2026-12-13,1\0x\n", 29);
    ASSERT_TRUE(files.replace("traffic-history.csv", first));
    ASSERT_EQ(files.read("traffic-history.csv", text), DataFiles::Read::Ok);
    EXPECT_EQ(text, first);

    const std::string shorter = "day\n";
    ASSERT_TRUE(files.replace("traffic-history.csv", shorter));
    ASSERT_EQ(files.read("traffic-history.csv", text), DataFiles::Read::Ok);
    EXPECT_EQ(text, shorter);
    ASSERT_TRUE(files.replace("traffic-history.csv", ""));
    // No temporary copy is left beside it.
    EXPECT_EQ(folder.entries(), std::vector<std::wstring>{L"traffic-history.csv"});
    ASSERT_EQ(files.read("traffic-history.csv", text), DataFiles::Read::Ok);
    EXPECT_EQ(text, "");

    // A copy a killed writer left is cleared by the next reading, and the file is kept.
    const std::wstring stale = folder.path + L"\\traffic-history.csv.tmp-0000beef";
    HANDLE left = CreateFileW(stale.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(left, INVALID_HANDLE_VALUE);
    CloseHandle(left);
    ASSERT_EQ(files.read("traffic-history.csv", text), DataFiles::Read::Ok);
    EXPECT_EQ(folder.entries(), std::vector<std::wstring>{L"traffic-history.csv"});
}

TEST(AppDataFiles, AWriteThatCannotBeDoneFailsCleanlyAndLeavesTheOldFile) {
    Folder folder(L"korvelin_data_files_fail_test");
    AppDataFiles files(folder.path);
    ASSERT_TRUE(files.replace("traffic-history.csv", "old"));

    // Held open by another program that shares no deleting: the move over it is refused.
    const std::wstring path = folder.path + L"\\traffic-history.csv";
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(files.replace("traffic-history.csv", "new"));
    CloseHandle(held);
    EXPECT_EQ(folder.entries(), std::vector<std::wstring>{L"traffic-history.csv"}); // no copy left
    std::string text;
    ASSERT_EQ(files.read("traffic-history.csv", text), DataFiles::Read::Ok);
    EXPECT_EQ(text, "old");

    // A folder that cannot be made (a file stands in its way) and a name that is a folder.
    AppDataFiles blocked(path + L"\\inner");
    EXPECT_FALSE(blocked.replace("traffic-history.csv", "new"));
    AppDataFiles unmade(folder.path + L"\\no\\such");
    EXPECT_EQ(unmade.read("traffic-history.csv", text), DataFiles::Read::Missing);
    EXPECT_FALSE(unmade.replace("traffic-history.csv", "new"));
    ASSERT_TRUE(CreateDirectoryW((folder.path + L"\\sub").c_str(), nullptr));
    EXPECT_EQ(files.read("sub", text), DataFiles::Read::Failed);
    EXPECT_FALSE(files.replace("sub", "new"));
    EXPECT_EQ(text, "old");

    // No application-data folder at all: nothing is read or written.
    AppDataFiles nowhere(L"");
    EXPECT_EQ(nowhere.read("traffic-history.csv", text), DataFiles::Read::Failed);
    EXPECT_FALSE(nowhere.replace("traffic-history.csv", "new"));
    RemoveDirectoryW((folder.path + L"\\sub").c_str());
}

} // namespace
} // namespace korvelin::win32
