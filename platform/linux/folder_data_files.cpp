/*
 * Maps each data file name to a file in one folder, read whole and replaced through the atomic
 * write.
 */
#include "platform/linux/folder_data_files.h"

#include "platform/linux/files.h"

namespace korvelin {

DataFiles::Read FolderDataFiles::read(const std::string& name, std::string& contents) {
    const std::string path = folder_ + "/" + name;
    // Copies left by killed writers go before each read, so they do not pile up beside the file.
    removeStaleTemporaries(path);
    switch (readWholeFile(path, contents)) {
    case FileRead::Ok:
        return Read::Ok;
    case FileRead::Missing:
        return Read::Missing;
    case FileRead::Failed:
        break;
    }
    return Read::Failed;
}

bool FolderDataFiles::replace(const std::string& name, const std::string& contents) {
    return writeFileAtomically(folder_ + "/" + name, contents);
}

} // namespace korvelin
