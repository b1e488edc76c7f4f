/*
 * Finds a module's key by file name and opens the body by that key, both through the same file
 * system, so a lookup and the following open agree.
 */
#include "script/modules/file_system_module_files.h"

#include "core/io/streams/file_stream.h"
#include "core/io/files/file_system.h"

#include <cstring>

CFileSystem& CFileSystemModuleFiles::Files() const { return m_fileSystem != nullptr ? *m_fileSystem : FileSystem(); }

bool CFileSystemModuleFiles::FindKey(const char* name, FileKey& key)
{
    SFileInfo info;
    // A file that exists but has no key counts as not found, since modules are opened by key
    // alone.
    if (name == nullptr || Files().FindFile(name, &info) == nullptr || !info.hasKey)
        return false;
    std::memcpy(key.data(), info.key.bytes, key.size());
    return true;
}

std::unique_ptr<CStream> CFileSystemModuleFiles::OpenByKey(const FileKey& key)
{
    auto stream = std::make_unique<CFileStream>(&Files());
    if (!stream->OpenByKey(key.data(), kStreamRead))
        return nullptr;
    return stream;
}
