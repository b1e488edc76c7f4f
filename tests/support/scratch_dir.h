#pragma once
// A fresh folder under the system's temporary folder for one test, removed with everything in
// it when the object goes.

#include <filesystem>
#include <string>

namespace testsupport {

class CScratchDir {
public:
    CScratchDir();
    ~CScratchDir();
    CScratchDir(const CScratchDir&) = delete;
    CScratchDir& operator=(const CScratchDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // Path of a file inside the folder.
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// The whole file as text ("" when missing).
std::string ReadTextFile(const std::string& path);
// Writes the file, creating missing folders.
void WriteTextFile(const std::string& path, const std::string& text);

} // namespace testsupport
