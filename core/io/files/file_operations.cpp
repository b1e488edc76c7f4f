#include "core/io/files/file_operations.h"

#include "core/io/saved/file_header.h"
#include "core/io/streams/file_stream.h"
#include "core/io/files/file_system.h"
#include "core/io/streams/memory_stream.h"
#include "platform/file/disk.h"

#include <algorithm>
#include <cstdlib>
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

namespace {

// Reads the stream's data whole into out (appended); true when it ended at the end of its data.
bool AppendStream(CStream& reader, std::vector<uint8_t>* out)
{
    char block[16384];
    while (reader.IsGood()) {
        int got = 0;
        reader.ReadCounted(block, sizeof block, &got);
        if (got > 0)
            out->insert(out->end(), block, block + got);
    }
    return reader.GetError() == kStreamEnd;
}

} // namespace

int ReadStandaloneFile(const char* name, std::vector<uint8_t>* out, bool* compressed, CFileSystem* fileSystem)
{
    out->clear();
    *compressed = false;
    CFileSystem& files = Use(fileSystem);
    SFileInfo info;
    const char* found = files.FindFile(name, &info);
    if (found == nullptr)
        return 0;
    const std::string path = found;
    if (info.size == -1) {
        // A loose file: its header, when it has one, says whether the body is compressed.
        *compressed = (info.flags & kFileCompressed) != 0;
        CRawFileStream reader(path.c_str(), kStreamRead);
        return reader.IsGood() && AppendStream(reader, out) ? 1 : 0;
    }

    // An archive member: the header from its entry, then the body in its stand-alone form.
    const bool storedCompressed = (info.flags & kFileCompressed) != 0;
    const bool standaloneCompressed = storedCompressed && (info.flags & kFileStandaloneCompressed) != 0;
    *compressed = standaloneCompressed;
    std::vector<uint8_t> header = {kHeaderSignature[0], kHeaderSignature[1], kHeaderSignature[2], 0};
    uint8_t flags = info.flags & kFileText;
    if (standaloneCompressed)
        flags |= kFileCompressed;
    const size_t nameLength = std::min<size_t>(info.name.GetLength(), 255);
    if (nameLength != 0) {
        flags |= kFileHasName;
        header.push_back(static_cast<uint8_t>(nameLength));
        header.insert(header.end(), info.name.GetText(), info.name.GetText() + nameLength);
    }
    if (info.value != 0) {
        flags |= kFileHasValue;
        for (int i = 0; i < 4; ++i)
            header.push_back(static_cast<uint8_t>(info.value >> (8 * i)));
    }
    if (info.hasKey) {
        flags |= kFileHasKey;
        header.insert(header.end(), info.key.bytes, info.key.bytes + 16);
    }
    header[3] = flags;
    if (!standaloneCompressed) {
        *out = std::move(header);
        // A plain member is its body as stored; a compressed one is decompressed.
        if (!storedCompressed) {
            CRawFileStream reader(path.c_str(), kStreamRead, info.offset, info.size);
            return reader.IsGood() && AppendStream(reader, out) ? 1 : 0;
        }
        CFileStream reader(name, kStreamRead, &files);
        return reader.IsGood() && AppendStream(reader, out) ? 1 : 0;
    }
    // Compressed stand-alone form: the header is a zlib stream of its own, the body the member's
    // stored zlib stream right after it.
    void* block = nullptr;
    int length = 0;
    {
        CMemoryStream writer(&block, &length, kStreamWriteCompressed);
        writer.Write(header.data(), static_cast<int>(header.size()));
        if (writer.Close() == 0) {
            std::free(block);
            return 0;
        }
    }
    out->assign(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + length);
    std::free(block);
    CRawFileStream reader(path.c_str(), kStreamRead, info.offset, info.size);
    return reader.IsGood() && AppendStream(reader, out) ? 1 : 0;
}
