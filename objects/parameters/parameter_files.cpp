/*
 * Ties the parameter database to the file system and to the running program. File names are first
 * turned into 16-byte keys, and the database then opens the files by key through a source object
 * that returns streams. Start-up belongs before the first load, because it sizes the hashes and
 * sets the hook that a load calls at its end. Functions given a null database or file system fall
 * back on the program's own.
 */
#include "objects/parameters/parameter_files.h"

#include "objects/active/active.h"

#include <cstring>

#include "core/containers/string_array.h"
#include "core/io/streams/file_stream.h"
#include "core/io/files/file_system.h"
#include "core/text/resource_path.h"

namespace {

constexpr uint32_t kStandardParameterFile = 5123; // "Torvane.par" in the group of "Parameters"
constexpr int32_t kRecordBuckets = 199;
constexpr int32_t kResearchBuckets = 101;

CFileSystem& Files(CFileSystem* fileSystem) { return fileSystem != nullptr ? *fileSystem : FileSystem(); }
CParameterDatabase& Database(CParameterDatabase* database)
{
    return database != nullptr ? *database : ParameterDatabase();
}

} // namespace

std::unique_ptr<CStream> CFileSystemParameterSource::OpenParameterFile(const SKey16& key)
{
    // Ownership goes to the caller. A null result makes the loader skip this file and go on with
    // the next.
    auto stream = std::make_unique<CFileStream>(m_fileSystem);
    if (stream->OpenByKey(key.bytes, kStreamRead) == 0)
        return nullptr;
    return stream;
}

CParameterDatabase& ParameterDatabase()
{
    static CParameterDatabase database;
    return database;
}

void StartParameterDatabase()
{
    CParameterDatabase& database = ParameterDatabase();
    // Emptied first, since setting the bucket counts drops the names in the hashes.
    database.Clear();
    database.InitNameHashes(kRecordBuckets, kResearchBuckets);
    // Every load hands the experience levels to the active objects; the world layer rebuilds the
    // race table (players/race_table.h) after each load of the parameter files.
    database.SetTableHooks(nullptr, &CActive::LoadExperienceTable);
    ProgramContext().Bind<CTemplateSource>(&database);
}

void StopParameterDatabase()
{
    // Unbound before emptying, so that the program context no longer offers the database when its
    // records go.
    ProgramContext().Bind<CTemplateSource>(nullptr);
    ParameterDatabase().Clear();
}

SKey16 GetParameterFileKey(const char* name, CFileSystem* fileSystem)
{
    SKey16 key{};
    SFileInfo info;
    if (name != nullptr && Files(fileSystem).FindFile(name, &info) != nullptr && info.hasKey)
        std::memcpy(key.bytes, info.key.bytes, sizeof key.bytes);
    return key;
}

SKey16 GetDefaultParameterFileKey(CFileSystem* fileSystem)
{
    CRefString path;
    FormatResourcePath(&path, kStandardParameterFile, nullptr);
    return GetParameterFileKey(path.GetText(), fileSystem);
}

int OpenParameterFile(CParameterDatabase* database, CFileSystem* fileSystem)
{
    CFileSystemParameterSource files(fileSystem);
    // A repeated call reads nothing when this file is already the whole loaded set, and still
    // returns nonzero.
    return Database(database).LoadParameterFiles({GetDefaultParameterFileKey(fileSystem)}, files);
}

int LoadParameterFilesByName(const CStringArray& names, CParameterDatabase* database, CFileSystem* fileSystem)
{
    std::vector<SKey16> keys;
    keys.reserve(static_cast<size_t>(names.GetCount()));
    // Order matters: where two files use the same record name, the file named first keeps it.
    for (int32_t i = 0; i < names.GetCount(); ++i)
        keys.push_back(GetParameterFileKey(names[i].GetText(), fileSystem));
    CFileSystemParameterSource files(fileSystem);
    return Database(database).LoadParameterFiles(keys, files);
}

bool DescribeParameterFile(const SKey16& key, CRefString* path, CRefWString* text, uint32_t* word,
                           CFileSystem* fileSystem)
{
    CRefString name;
    Files(fileSystem).GetNameByKey(&name, key.bytes);
    if (name.IsEmpty())
        return false;
    SFileInfo info;
    // The key can be registered while this lookup by name fails; the text is then empty and the
    // word 0, but the result is still true. Each output may be null.
    const bool found = Files(fileSystem).FindFile(name.GetText(), &info) != nullptr;
    if (path != nullptr)
        *path = name;
    if (text != nullptr)
        *text = found ? ToWideString(info.name.GetText()) : CRefWString();
    if (word != nullptr)
        *word = found ? info.value : 0;
    return true;
}
