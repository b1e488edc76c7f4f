/*
 * Finds the banner files already on disk and stores newly received ones. Both directions use one
 * name pattern read from the string table, so a file written by the storing function matches the
 * later search that gathers the keys.
 */
#include "lobby/lobby_banners.h"

#include "core/io/streams/file_stream.h"
#include "core/io/files/file_system.h"
#include "core/text/resource_path.h"

namespace {

constexpr uint32_t kBannerFolderString = 7424;
constexpr uint32_t kBannerNameString = 7425;

bool IsZeroKey(const SKey16& key)
{
    for (const uint8_t byte : key.bytes)
        if (byte != 0)
            return false;
    return true;
}

} // namespace

CRefString BannerPattern()
{
    CRefString folder;
    CRefString name;
    LoadResourceString(kBannerFolderString, &folder);
    LoadResourceString(kBannerNameString, &name);
    CRefString pattern;
    // The name goes in as an argument of "%s", so its own characters are not read as format
    // directions.
    FormatPath(&pattern, folder.GetText(), "%s", name.GetText());
    return pattern;
}

std::vector<LobbyKey> CollectBannerKeys(CFileSystem& files)
{
    std::vector<LobbyKey> keys;
    const CRefString pattern = BannerPattern();
    CRefString name;
    const int search = files.FindFirst(pattern.GetText(), &name);
    if (search < 0)
        return keys;
    // The first pass uses the name FindFirst delivered; FindNext then continues the search for as
    // long as it returns 0.
    for (int found = 0; found == 0; found = files.FindNext(search, &name)) {
        SFileInfo info;
        // A file without a usable key is skipped, and the search goes on with the next.
        if (files.FindFile(name.GetText(), &info) == nullptr || !info.hasKey || IsZeroKey(info.key))
            continue;
        LobbyKey key;
        std::copy(std::begin(info.key.bytes), std::end(info.key.bytes), key.begin());
        keys.push_back(key);
    }
    files.FindClose(search);
    return keys;
}

bool StoreBannerFile(CFileSystem& files, const uint8_t* data, uint32_t size, CRefString* out)
{
    out->Empty();
    CRefString name;
    if (files.MakeUniqueName(&name, BannerPattern().GetText()) == 0)
        return false;
    CFileStream stream(&files);
    if (stream.Open(name.GetText(), kStreamWrite) == 0)
        return false;
    stream.Write(data, int(size));
    // The name is handed out only after the file has closed successfully, so on each failure the
    // caller sees the empty string set at the start.
    if (stream.Close() == 0)
        return false;
    *out = name;
    return true;
}
