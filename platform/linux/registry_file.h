#pragma once

#include <string>

#include "platform/common/memory_registry.h"

namespace korvelin {

// The registry kept in one UTF-8 text file, `registry.reg` in the .reg syntax, in a folder
// of the user's configuration ($XDG_CONFIG_HOME/korvelin by default; the demo has its own).
// The file is read once, here, and written whole after every change, atomically and
// durably; a change the file cannot take is undone and refused.
//
// A file that does not parse is renamed aside ("registry.reg.corrupt-YYYYMMDD-HHMMSS") and
// the store starts empty; when even the rename fails, the store refuses every change for
// this run so that the unreadable file is never written over. A file that cannot be read
// at all (rights, an I/O error) is not damaged as far as anyone knows: it stays where it is,
// and the store starts empty and refuses every change for this run.
//
// Read views of the hardware (the device classes) are mounted with mount(); values written
// under them are kept in the file.
class FileRegistry : public MemoryRegistry {
public:
    explicit FileRegistry(std::string folder);
    // $XDG_CONFIG_HOME/<name>, ~/.config/<name> without it.
    static std::string defaultFolder(const std::string& name = "korvelin");

    const std::string& filePath() const { return path_; }
    std::string unreadableKeptAs() const override { return keptAs_; }
    bool unreadableLeftInPlace() const override { return leftInPlace_; }

protected:
    bool persist() override;

private:
    void load();
    void setAside();

    std::string path_;
    std::string keptAs_; // Windows-1251
    bool frozen_ = false;
    bool leftInPlace_ = false;
};

} // namespace korvelin
