#pragma once
// The program's source of compiled modules: names and keys come from the file system's name
// table, bodies are opened by key through CFileStream (the common header is skipped there).

#include "script/modules/script_module_files.h"

class CFileSystem;

class CFileSystemModuleFiles : public IScriptModuleFiles {
public:
    // Uses the given file system, or the program's one when null.
    explicit CFileSystemModuleFiles(CFileSystem* fileSystem = nullptr) : m_fileSystem(fileSystem) {}

    bool FindKey(const char* name, FileKey& key) override;
    std::unique_ptr<CStream> OpenByKey(const FileKey& key) override;

private:
    CFileSystem& Files() const;

    CFileSystem* m_fileSystem;
};
