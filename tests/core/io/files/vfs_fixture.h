#pragma once
// Fixture of the file system and file stream tests: a data folder and an output folder under a
// fresh temporary folder, a file system of the test's own, and writers for loose files (with or
// without the common header) and archives with chosen times.

#include "core/io/files/archive.h"
#include "core/io/files/file_system.h"
#include "core/io/streams/raw_file_stream.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vfstest {

using Bytes = std::vector<uint8_t>;

// Windows file times of the fixtures (100 ns units since 1601): whole seconds in 2020.
constexpr uint64_t kOld = 132223104000000000ull;
constexpr uint64_t kMid = kOld + 36000000000ull;
constexpr uint64_t kNew = kMid + 36000000000ull;

FileKey MakeKey(uint8_t seed);

struct SMemberSpec {
    SMemberSpec(std::string n, std::string d, bool c = false, uint8_t f = 0)
        : name(std::move(n)), data(std::move(d)), compress(c), flags(f)
    {
    }
    static SMemberSpec Link(std::string n, std::string target)
    {
        SMemberSpec m(std::move(n), "");
        m.link = std::move(target);
        return m;
    }

    std::string name;
    std::string data;
    bool compress = false;
    uint8_t flags = 0; // extra flag bits (stand-alone compressed, text)
    const FileKey* key = nullptr;
    uint32_t value = 0;
    std::string link;
};

// Sets a file's last-write time to a Windows file time.
void SetFileTime(const std::string& path, uint64_t fileTime);

class VfsTest : public ::testing::Test {
protected:
    void SetUp() override;

    std::string DataDir() const { return dir.File("data"); }
    std::string OutDir() const { return dir.File("out"); }

    // Writes data/<relative> (slashes) with the given text and last-write time (0: now).
    std::string WriteLoose(const std::string& relative, const std::string& text, uint64_t time = 0);
    // Writes data/<relative> as a file with the common header and a body.
    std::string WriteHeaded(const std::string& relative, const std::string& body, const FileKey* key, uint32_t value,
                            bool compressed, uint64_t time = 0);
    // Writes data/<relative> as an archive with the given directory time.
    std::string WriteArchive(const std::string& relative, const std::vector<SMemberSpec>& members,
                             uint64_t directoryTime, bool compressedDirectory = false, const FileKey* key = nullptr);
    // Reads a registered file by name through the file system ("" when it cannot be opened).
    std::string ReadByName(const char* name, uint32_t mode = kStreamRead);

    testsupport::TempDir dir;
    CFileSystem fs;
};

} // namespace vfstest
