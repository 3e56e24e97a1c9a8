#pragma once

#include <string>

#include "platform/data_files.h"

namespace korvelin {

// The program's files in one folder of the user's configuration (the settings' folder),
// each replaced atomically as the settings file is.
class FolderDataFiles : public DataFiles {
public:
    explicit FolderDataFiles(std::string folder) : folder_(std::move(folder)) {}
    Read read(const std::string& name, std::string& contents) override;
    bool replace(const std::string& name, const std::string& contents) override;

private:
    std::string folder_;
};

} // namespace korvelin
