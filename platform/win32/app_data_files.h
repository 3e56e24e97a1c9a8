#pragma once

#include <string>

#include "platform/data_files.h"

namespace korvelin::win32 {

// Replaces the file at `path` so that a crash at any moment leaves the old one or the new one
// whole: a temporary copy beside it, flushed, then moved over it. False when it could not be
// done; the old file then stays and no copy is left.
bool replaceFile(const std::wstring& path, const std::string& contents);

// The program's files in one folder, %APPDATA%\Korvelin by default (the settings themselves
// live in the registry, which is no place for a file that grows by a row a day). Each file is
// replaced through a temporary copy beside it that is flushed and moved over it.
class AppDataFiles : public DataFiles {
public:
    explicit AppDataFiles(std::wstring folder = defaultFolder()) : folder_(std::move(folder)) {}

    // The user's roaming application-data folder with "\Korvelin"; "" when Windows gives none,
    // which makes every read and write fail and the history stay in memory.
    static std::wstring defaultFolder();

    Read read(const std::string& name, std::string& contents) override;
    bool replace(const std::string& name, const std::string& contents) override;

private:
    std::wstring pathOf(const std::string& name) const;

    std::wstring folder_;
};

} // namespace korvelin::win32
