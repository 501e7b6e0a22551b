// A folder of its own for a test of a command that writes files, so that what the command
// leaves in it (a copy, a temporary file) can be listed; removed with all it holds.
#pragma once

#include <string>
#include <vector>

namespace fixture {

class ScratchFolder {
public:
    ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();
    const std::string& Get() const { return m_path; }
    std::string Path(const std::string& name) const { return m_path + "/" + name; }
    // The names in it, hidden ones too, sorted.
    std::vector<std::string> Names() const;

private:
    std::string m_path;
};

} // namespace fixture
