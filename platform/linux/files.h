#pragma once

#include <functional>
#include <string>

// Files of the user's configuration: where they live, read whole, replaced atomically.
namespace korvelin {

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::string xdgConfigHome();

// Makes `folder` and any missing folder above it (mode 0700); true when it exists after.
bool makeFolders(const std::string& folder);

enum class FileRead { Ok, Missing, Failed };
FileRead readWholeFile(const std::string& path, std::string& contents);

// Replaces the file at `path` by `contents` so that a crash at any moment leaves either the
// old file or the new one whole: the text goes to a temporary file of its own in the same
// folder (a writer at the same time has another), which is flushed to the disk and renamed
// over the old one, and then the folder itself is flushed so that the rename survives a
// power cut. The folder is created when missing. The copy is locked while it is written, so
// that one left by a writer that died can be told apart and removed (removeStaleTemporaries).
// `beforeRename` runs between the flush and the rename (tests stop the writer there).
bool writeFileAtomically(const std::string& path, const std::string& contents, int mode = 0600,
                         const std::function<void()>& beforeRename = {});

// Removes the copies ("<file>.tmp-<8 hex digits>") that writers of `path` killed mid-save left
// beside it: this user's plain files that no writer holds locked. Answers how many went.
int removeStaleTemporaries(const std::string& path);

// Flushes a folder's entries (a rename or a new name in it) to the disk.
bool syncFolder(const std::string& folder);

std::string folderOf(const std::string& path);

} // namespace korvelin
