#pragma once

#include <map>
#include <string>

#include "platform/data_files.h"

namespace korvelin::sim {

// The simulated machine's program folder, in memory. A test may make it read-only, or
// unreadable, as a folder on a real disk can be.
class SimDataFiles : public DataFiles {
public:
    Read read(const std::string& name, std::string& contents) override {
        if (!readable) return Read::Failed;
        const auto it = files.find(name);
        if (it == files.end()) return Read::Missing;
        contents = it->second;
        return Read::Ok;
    }
    bool replace(const std::string& name, const std::string& contents) override {
        ++writes;
        if (!writable) return false;
        files[name] = contents;
        return true;
    }

    std::map<std::string, std::string> files; // name -> contents
    bool writable = true;
    bool readable = true;
    int writes = 0; // replacements asked for, refused ones included
};

} // namespace korvelin::sim
