/*
 * Loads the registry from registry.reg once, at construction, and writes it back whole through
 * persist(). load() first clears stale temporaries, then either fills the trees, freezes the store
 * for an unreadable file, or moves an unparseable file aside. Once frozen_ is set, persist()
 * refuses every write, so a file left at path_ is never replaced.
 */
#include "platform/linux/registry_file.h"

#include <cstdio>
#include <ctime>
#include <sys/stat.h>

#include "app/text.h"
#include "platform/linux/files.h"
#include "platform/linux/reg_text.h"

namespace korvelin {
namespace {

// lstat, not stat, so that a dangling link also counts as a taken name.
bool pathExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// "registry.reg.corrupt-20261212-213000", with "-2", "-3", ... when that name is taken.
std::string asideName(const std::string& path) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path + ".corrupt-" + stamp;
    std::string name = base;
    // The first clash gets "-2", the next "-3", until a free name is found.
    for (int n = 2; pathExists(name); ++n) name = base + "-" + std::to_string(n);
    return name;
}

} // namespace

FileRegistry::FileRegistry(std::string folder) : path_(std::move(folder) + "/registry.reg") { load(); }

std::string FileRegistry::defaultFolder(const std::string& name) { return xdgConfigHome() + "/" + name; }

void FileRegistry::load() {
    removeStaleTemporaries(path_);
    std::string text;
    const FileRead read = readWholeFile(path_, text);
    // No file yet: the store starts empty and the first persist() creates it.
    if (read == FileRead::Missing) return;
    if (read == FileRead::Failed) {
        // Not known to be damaged: it stays where it is and is never written over this run.
        frozen_ = true;
        leftInPlace_ = true;
        return;
    }
    if (auto trees = parseRegText(text)) {
        replaceTrees(std::move(*trees));
        return;
    }
    setAside();
}

void FileRegistry::setAside() {
    const std::string aside = asideName(path_);
    // The damaged file still sits at path_, so freezing keeps persist() from writing over it, and
    // keptAs_ reports that original path.
    if (std::rename(path_.c_str(), aside.c_str()) != 0) {
        frozen_ = true;
        keptAs_ = ansi(path_);
        return;
    }
    // Syncing the folder makes the rename itself survive a crash.
    syncFolder(folderOf(path_));
    keptAs_ = ansi(aside);
}

bool FileRegistry::persist() {
    if (frozen_) return false;
    const auto text = formatRegText(trees());
    // A tree that formatRegText cannot write yields false, so the change is refused.
    return text && writeFileAtomically(path_, *text);
}

} // namespace korvelin
