/*
 * Prepares the disk for the file system tests. SetUp creates the data and output folders, the
 * writers put loose files, headed files and archives under the data folder, and ReadByName reads
 * back through the fixture's own file system. The writers do not register anything: a test has to
 * mount or register what it wrote.
 */
#include "vfs_fixture.h"

#include "core/io/streams/file_stream.h"

#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>

namespace vfstest {

// Byte i is seed * 17 + i, reduced to eight bits: seed 1 gives 17 to 32 and seed 2 gives 34 to 49,
// so neighbouring small seeds share no byte.
FileKey MakeKey(uint8_t seed)
{
    FileKey key;
    for (int i = 0; i < 16; ++i)
        key[i] = static_cast<uint8_t>(seed * 17 + i);
    return key;
}

void SetFileTime(const std::string& path, uint64_t fileTime)
{
    // Moves the origin from 1601 to 1970, still in 100 ns units; kOld becomes 1577836800 seconds.
    // A time before 1970 would wrap, as the type is unsigned.
    const uint64_t since1970 = fileTime - 116444736000000000ull;
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(since1970 / 10000000ull);
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>((since1970 % 10000000ull) * 100);
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

void VfsTest::SetUp()
{
    std::filesystem::create_directories(DataDir());
    std::filesystem::create_directories(OutDir());
    fs.SetOutputPath(OutDir().c_str());
}

std::string VfsTest::WriteLoose(const std::string& relative, const std::string& text, uint64_t time)
{
    dir.Write("data/" + relative, text);
    const std::string path = dir.File("data/" + relative);
    if (time != 0)
        SetFileTime(path, time);
    return path;
}

std::string VfsTest::WriteHeaded(const std::string& relative, const std::string& body, const FileKey* key,
                                 uint32_t value, bool compressed, uint64_t time)
{
    const std::string path = dir.File("data/" + relative);
    {
        // The inner block ends the stream before the time is set, because later writing would
        // change the last-write time again.
        CRawFileStream out(path.c_str(), compressed ? kStreamWriteCompressed : kStreamWrite);
        out.WriteHeader(key != nullptr ? key->data() : nullptr, nullptr, value, 1);
        out.Write(body.data(), static_cast<int>(body.size()));
        EXPECT_EQ(out.Close(), 1);
    }
    if (time != 0)
        SetFileTime(path, time);
    return path;
}

std::string VfsTest::WriteArchive(const std::string& relative, const std::vector<SMemberSpec>& members,
                                  uint64_t directoryTime, bool compressedDirectory, const FileKey* key)
{
    const std::string path = dir.File("data/" + relative);
    CRawFileStream out(path.c_str(), kStreamWrite);
    CArchiveWriter writer(&out);
    EXPECT_TRUE(writer.Begin(compressedDirectory, key, nullptr));
    for (const SMemberSpec& spec : members) {
        SArchiveMember m{spec.name,
                         spec.flags,
                         0,
                         0,
                         std::string(),
                         spec.value,
                         spec.key != nullptr,
                         spec.key != nullptr ? *spec.key : FileKey{},
                         spec.link};
        EXPECT_TRUE(writer.AddMember(m, spec.data.data(), static_cast<int>(spec.data.size()), spec.compress));
    }
    // Finish follows the last member and stores the directory time inside the archive; the
    // last-write time of the file is not touched.
    EXPECT_TRUE(writer.Finish(directoryTime));
    EXPECT_EQ(out.Close(), 1);
    return path;
}

std::string VfsTest::ReadByName(const char* name, uint32_t mode)
{
    CFileStream in(name, mode, &fs);
    std::string out;
    char c;
    // The loop ends at the first byte that cannot be read.
    while (in.GetByte(&c).IsGood())
        out.push_back(c);
    return out;
}

} // namespace vfstest
