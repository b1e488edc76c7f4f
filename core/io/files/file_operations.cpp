#include "core/io/files/file_operations.h"

#include "core/io/saved/file_header.h"
#include "core/io/streams/file_stream.h"
#include "core/io/files/file_system.h"
#include "platform/file/disk.h"

#include <string>

namespace {

CFileSystem& Use(CFileSystem* fileSystem) { return fileSystem != nullptr ? *fileSystem : FileSystem(); }

// Whether a disk path lies inside the output folder.
bool IsInOutputFolder(const CFileSystem& files, const char* path)
{
    if (files.GetOutputPath().IsEmpty())
        return false;
    std::string folder = platform::ResolvePathNoCase(files.GetOutputPath().GetText());
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    const std::string file = platform::ResolvePathNoCase(path);
    return file.size() > folder.size() && file.compare(0, folder.size(), folder) == 0 &&
           file.find("/../") == std::string::npos;
}

// Copies everything the reader holds into the writer; true when the reader ended at the end of
// its data and the writer is still good.
bool CopyStream(CStream& reader, CStream& writer)
{
    char block[16384];
    while (reader.IsGood() && writer.IsGood()) {
        int got = 0;
        reader.ReadCounted(block, sizeof block, &got);
        if (got > 0)
            writer.Write(block, got);
    }
    return reader.GetError() == kStreamEnd && writer.IsGood();
}

} // namespace

int DeleteRegisteredFile(const char* name, CFileSystem* fileSystem)
{
    CFileSystem& files = Use(fileSystem);
    SFileInfo info;
    const char* path = files.FindFile(name, &info);
    if (path == nullptr)
        return 0;
    if (info.size == -1 && IsInOutputFolder(files, path))
        platform::RemoveFile(path);
    files.Unregister(name);
    return 1;
}

int CopyRegisteredFile(const char* destinationName, const char* sourceName, CFileSystem* fileSystem)
{
    CFileSystem& files = Use(fileSystem);
    SFileInfo info;
    const char* found = files.FindFile(sourceName, &info);
    if (found == nullptr || files.GetOutputPath().IsEmpty() || !IsSafeOutputName(destinationName))
        return 0;
    const std::string sourcePath = found; // the text may move when the copy registers a file

    const uint32_t standalone = info.flags & (kFileCompressed | kFileStandaloneCompressed | kFileText);
    if (info.size == -1) {
        // A loose file, header and all. Copied beside the target first, so a failed copy leaves
        // an existing destination alone.
        CRefString target(files.GetOutputPath());
        target += destinationName;
        const std::string targetPath = platform::ResolvePathNoCase(target.GetText());
        const std::string temp = targetPath + ".copy.part";
        CreatePathDirectories(temp.c_str());
        if (!platform::CopyDiskFile(sourcePath.c_str(), temp.c_str()))
            return 0;
        if (!platform::RenameFile(temp.c_str(), targetPath.c_str())) {
            platform::RemoveFile(temp.c_str());
            return 0;
        }
        files.RegisterPath(files.GetOutputPath().GetText(), destinationName);
        return 1;
    }

    if (standalone == (kFileCompressed | kFileStandaloneCompressed) || standalone == 0) {
        // The stored bytes are the stand-alone form: copy them unchanged.
        CRawFileStream reader(sourcePath.c_str(), kStreamRead, info.offset, info.size);
        CFileStream writer(destinationName, kStreamWrite, &files);
        if (!CopyStream(reader, writer)) {
            writer.SetError(kStreamFailed);
            return 0;
        }
        return writer.Close();
    }

    CFileStream reader(sourceName, kStreamRead, &files);
    uint32_t mode = kStreamWrite;
    if ((info.flags & kFileText) != 0)
        mode |= kStreamText;
    if ((info.flags & kFileStandaloneCompressed) != 0)
        mode |= 0x6000;
    CFileStream writer(destinationName, mode, &files);
    if (!CopyStream(reader, writer)) {
        writer.SetError(kStreamFailed); // its close deletes the partial copy
        return 0;
    }
    return writer.Close();
}
