#pragma once
// A fresh folder under the system's temporary folder for one test, removed with its contents
// when the test ends, and whole-file reads and writes for the files tests prepare and check.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // The full path of a file in the folder.
    std::string File(const std::string& name) const { return (m_path / name).string(); }

    // Writes (reads) a whole file of the folder.
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    void Write(const std::string& name, const std::string& text) const;
    std::vector<uint8_t> Read(const std::string& name) const;

private:
    std::filesystem::path m_path;
};

// The whole file as text ("" when missing).
std::string ReadTextFile(const std::string& path);
// Writes the file, creating missing folders.
void WriteTextFile(const std::string& path, const std::string& text);

} // namespace testsupport
