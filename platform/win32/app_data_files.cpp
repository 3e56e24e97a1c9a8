/*
 * Reads and replaces the program's data files in one folder. read() first deletes temporary copies
 * left by killed writers, then reads the whole file through a handle opened with full sharing;
 * replace() makes the folder if needed and calls replaceFile(), which writes a uniquely named
 * temporary beside the target, flushes it and moves it over the old file. The Handle wrapper
 * closes each file handle on every return path.
 */
#include "platform/win32/app_data_files.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "platform/win32/wide_text.h"

namespace korvelin::win32 {
namespace {

constexpr wchar_t kTemporaryMark[] = L".tmp-";

// Owns one file handle and closes it when destroyed. close() reports failure so replaceFile can
// stop before moving an unfinished copy; afterwards the handle is INVALID_HANDLE_VALUE, so a later
// close does nothing and returns true.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    bool close() {
        if (!valid()) return true;
        const bool closed = CloseHandle(handle_) != 0;
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE handle_;
};

// WriteFile may write less than asked, so this loops, each call taking at most 1 MiB so the count
// fits a DWORD: when each call writes all it is given, 2.5 MiB goes out as 1, 1 and 0.5 MiB. A
// zero-byte write counts as failure, so the loop cannot spin.
bool writeAll(HANDLE file, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return true;
}

// A new file beside `path` that no one else has open, named by the process and a counter so
// that two instances saving at once each write their own copy and the last move wins whole.
HANDLE createTemporary(const std::wstring& path, std::wstring& temporary) {
    // CREATE_NEW with no sharing fails on a name already taken. Only that error moves on to the
    // next suffix, up to 100 times; any other error returns the invalid handle at once.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        wchar_t suffix[32];
        std::swprintf(suffix, 32, L"%ls%08lx", kTemporaryMark,
                      static_cast<unsigned long>(GetCurrentProcessId() * 131u + GetTickCount() + attempt));
        temporary = path + suffix;
        HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    return INVALID_HANDLE_VALUE;
}

// A copy a killed writer left behind. One being written by a running instance is open without
// delete sharing, so removing it fails and it is left alone.
void removeStaleTemporaries(const std::wstring& path) {
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = path + kTemporaryMark + L"*";
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    // Found names carry no folder, so the part of the path up to its last backslash is put before
    // each; with no backslash that part is empty.
    const std::wstring folder = path.substr(0, path.rfind(L'\\') + 1);
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((folder + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

} // namespace

std::wstring AppDataFiles::defaultFolder() {
    wchar_t appData[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData)) || !appData[0])
        return {};
    return std::wstring(appData) + L"\\Korvelin";
}

std::wstring AppDataFiles::pathOf(const std::string& name) const { return folder_ + L"\\" + wideFromAnsi(name); }

// Only a missing file or folder gives Missing, so a caller can start afresh without mistaking an
// unreadable file for an absent one; a file over INT_MAX bytes fails.
DataFiles::Read AppDataFiles::read(const std::string& name, std::string& contents) {
    if (folder_.empty()) return Read::Failed;
    const std::wstring path = pathOf(name);
    removeStaleTemporaries(path);
    Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Read::Missing : Read::Failed;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > INT_MAX) return Read::Failed;
    std::string text(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        DWORD got = 0;
        if (!ReadFile(file.get(), text.data() + done, static_cast<DWORD>(text.size() - done), &got, nullptr))
            return Read::Failed;
        if (got == 0) break; // cut short by another writer's replace: what was there is read
        done += got;
    }
    text.resize(done);
    contents = std::move(text);
    return Read::Ok;
}

bool replaceFile(const std::wstring& path, const std::string& contents) {
    std::wstring temporary;
    Handle file(createTemporary(path, temporary));
    if (!file.valid()) return false;
    const bool written = writeAll(file.get(), contents) && FlushFileBuffers(file.get());
    // The temporary was opened with no sharing, so it is closed before the move. If the close,
    // write, flush or move fails, the copy is deleted and the old file stays.
    if (!file.close() || !written ||
        !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}

bool AppDataFiles::replace(const std::string& name, const std::string& contents) {
    if (folder_.empty()) return false;
    // Only the last folder level is made here; a folder that already exists is accepted.
    if (!CreateDirectoryW(folder_.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    return replaceFile(pathOf(name), contents);
}

} // namespace korvelin::win32
