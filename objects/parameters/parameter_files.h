#pragma once
// The parameter database of the program and the files it loads. Parameter files are found
// through the file system by their 16-byte identity keys (the key in each file's header), so a
// campaign can name its files by key and the database can tell whether a requested set is the
// one already loaded. The standard file is "Parameters\Torvane.par" (string resources 5120 and
// 5123).
//
// Depends on the file system and file streams (core/io) and the string-resource paths
// (core/text/resource_path.h).

#include <cstdint>
#include <memory>

#include "core/containers/hash_map.h"
#include "core/text/ref_string.h"
#include "objects/parameters/parameter_database.h"

class CFileSystem;
class CStringArray;

// Opens parameter files by key through a file system (the program's unless one is given).
class CFileSystemParameterSource : public CParameterFileSource {
public:
    explicit CFileSystemParameterSource(CFileSystem* fileSystem = nullptr) : m_fileSystem(fileSystem) {}
    std::unique_ptr<CStream> OpenParameterFile(const SKey16& key) override;

private:
    CFileSystem* m_fileSystem;
};

// The program's database.
CParameterDatabase& ParameterDatabase();

// Start-up: sizes the name hashes (199 record buckets, 101 research buckets) while nothing is
// loaded and installs the program's database as the template source of the game objects.
void StartParameterDatabase();
// Shutdown: uninstalls the template source and empties the database.
void StopParameterDatabase();

// The functions below use the program's database and file system unless others are given.

// The key of the file with that name in its header; all zero when the file is not there or
// carries no key.
SKey16 GetParameterFileKey(const char* name, CFileSystem* fileSystem = nullptr);
// The key of the standard file, or all zero.
SKey16 GetDefaultParameterFileKey(CFileSystem* fileSystem = nullptr);
// Loads the standard file alone; the result of LoadParameterFiles.
int OpenParameterFile(CParameterDatabase* database = nullptr, CFileSystem* fileSystem = nullptr);
// Loads the named files in order (names that are not there count as the all-zero key).
int LoadParameterFilesByName(const CStringArray& names, CParameterDatabase* database = nullptr,
                             CFileSystem* fileSystem = nullptr);
// The file registered under the key: its name, the display text of its header (UTF-16, empty
// when none) and its header's value word (0 when the name cannot be looked up). False when no
// file is registered under the key.
bool DescribeParameterFile(const SKey16& key, CRefString* path, CRefWString* text, uint32_t* word,
                           CFileSystem* fileSystem = nullptr);
