#pragma once

#include <string>

namespace korvelin {

// Files the program keeps beside its settings, named without a folder: in the program's
// folder of the user's configuration on Linux, in the user's application-data folder on
// Windows.
class DataFiles {
public:
    enum class Read { Ok, Missing, Failed };

    virtual ~DataFiles() = default;
    virtual Read read(const std::string& name, std::string& contents) = 0;
    // Replaces the file so that a crash at any moment leaves the old one or the new one whole:
    // the text goes to a temporary file beside it, which is renamed over it. False when it
    // could not be written (a read-only folder, a full disk); the old file then stays.
    virtual bool replace(const std::string& name, const std::string& contents) = 0;
};

} // namespace korvelin
