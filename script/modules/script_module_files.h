#pragma once
// Where compiled modules come from: the names and keys of the program's files. The runtime asks
// only for these two things, so the module cache is tested with an in-memory fake and the
// program installs the file system behind it.

#include "core/app/program_context.h"

#include <cstdint>
#include <memory>

#include "core/io/saved/file_header.h"

class CStream;
class CScriptImage;

class IScriptModuleFiles {
public:
    virtual ~IScriptModuleFiles() = default;
    // The key that the named file's header carries; false when the name is not known or its
    // file carries no key.
    virtual bool FindKey(const char* name, FileKey& key) = 0;
    // The body (after the common file header) of the file registered under the key, open for
    // reading; null when no file has the key or it cannot be opened.
    virtual std::unique_ptr<CStream> OpenByKey(const FileKey& key) = 0;
};

// The source of module files bound in the program's context
// (ProgramContext().Bind<IScriptModuleFiles>); null when none is.
IScriptModuleFiles* GetScriptModuleFiles();

// Whether every byte of the key is 0: such a key names no module.
bool IsZeroKey(const FileKey& key);

// Reads the module file registered under the key into the empty image; 1, or 0 when no file
// opens or it is not a module.
int OpenScriptImage(CScriptImage& image, const FileKey& key);
// 1 when the file registered under the key begins with the module magic and version, else 0.
int IsScriptImageFile(const FileKey& key);
