/*
 * Finds local files by name or 16-byte key and packs their keys into the message that peers
 * exchange. The banner lookups share FindProfileFile, which joins the current player's name and a
 * file name from the string table into a path. FileKeyOf turns a path into a key and leaves it all
 * zero when there is none, which is why ListLocalFileKeys tests for zero before adding a banner.
 * WritePlayerInfoMessage takes its keys from the slot it is given and does not search for files
 * itself.
 */
#include "interface/session/player_information.h"

#include "core/io/files/file_system.h"
#include "core/text/resource_path.h"
#include "interface/interface_host.h"
#include "interface/session/net_messages.h"
#include "interface/session/net_order_state.h"
#include "objects/designs/unit_design.h"
#include "objects/designs/unit_scripts.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kBannerName = 6916;     // "BannerUser.tex"
constexpr uint32_t kStatBannerName = 6918; // "BannerUserStat.tex"

// The file name is read from the string table once into the caller's holder.
int FindProfileFile(uint32_t nameId, CRefString& fileName, CRefString* out)
{
    // The holder is a static of the calling function. If loading leaves it empty, the next call
    // tries again.
    if (fileName.IsEmpty())
        LoadResourceString(nameId, &fileName);
    *out = "";
    // The output is already empty here, so each early return below leaves no stale path behind.
    const char* player = InterfaceHost().CurrentPlayerName();
    if (player == nullptr || player[0] == '\0' || fileName.IsEmpty())
        return 0;
    CRefString path;
    FormatPath(&path, "Players", "%s\\%s", player, fileName.GetText());
    if (FileSystem().FindFile(path.GetText(), nullptr) == nullptr)
        return 0;
    *out = path;
    return 1;
}

} // namespace

bool LocalFileOfKey(const uint8_t key[16], CRefString* path)
{
    // Knowing a name for the key is not enough: the file must also be found. When that second test
    // fails, the path stays filled although the result is false.
    FileSystem().GetNameByKey(path, key);
    return !path->IsEmpty() && FileSystem().FindFile(path->GetText(), nullptr) != nullptr;
}

bool IsZeroFileKey(const uint8_t key[16])
{
    return std::all_of(key, key + 16, [](uint8_t b) { return b == 0; });
}

void FileKeyOf(const CRefString& path, uint8_t key[16])
{
    // Cleared first, so a missing file and a file without a key both give the all-zero result.
    std::memset(key, 0, 16);
    SFileInfo info;
    if (FileSystem().FindFile(path.GetText(), &info) != nullptr && info.GetKey() != nullptr)
        std::memcpy(key, info.GetKey()->bytes, 16);
}

int FindBannerFile(CRefString* out)
{
    static CRefString name;
    return FindProfileFile(kBannerName, name, out);
}

int FindStatBannerFile(CRefString* out)
{
    static CRefString name;
    return FindProfileFile(kStatBannerName, name, out);
}

void ListLocalFileKeys(std::vector<SKey16>* keys)
{
    ListUnitScriptKeys(keys);
    CRefString path;
    SKey16 key{};
    if (FindBannerFile(&path) != 0) {
        FileKeyOf(path, key.bytes);
        if (!IsZeroFileKey(key.bytes))
            keys->push_back(key);
    }
    if (FindStatBannerFile(&path) != 0) {
        // The key variable still holds the first banner's key; FileKeyOf clears it before it
        // looks, so that key cannot be added twice by mistake.
        FileKeyOf(path, key.bytes);
        if (!IsZeroFileKey(key.bytes))
            keys->push_back(key);
    }
}

// A linear search; with duplicates in the list the lowest index is returned.
int FindFileKey(const std::vector<SKey16>& keys, const uint8_t key[16])
{
    for (size_t i = 0; i < keys.size(); ++i)
        if (std::memcmp(keys[i].bytes, key, 16) == 0)
            return static_cast<int>(i);
    return -1;
}

void ResetDesignScript(CUnitDesign& design)
{
    std::memset(design.identifier, 0, sizeof design.identifier);
    design.extraPairs.Clear();
    // Starts at zero, so the design ends up with a zero key if the lookup writes none.
    SKey16 key{};
    GetDefaultScriptKeyForDesign(design, &key, 0);
    std::memcpy(design.identifier, key.bytes, 16);
}

uint32_t WritePlayerInfoMessage(SByteBuffer& buffer, int playerIndex, int voice, const SPlayerInfoSlot& slot)
{
    const uint64_t n = slot.scriptKeys.size();
    // Computed in 64 bits so that a size beyond 32 bits is noticed below instead of wrapping to a
    // small one. Three keys add 48 bytes to the header.
    const uint64_t size = NetMessage::kPlayerInfoHeader + 16 * n;
    if (size > 0xFFFFFFFFu)
        return 0;
    uint8_t* m = buffer.Grow(static_cast<uint32_t>(size));
    // Clearing the header is enough: header bytes not set below go out as zero, and the loop at
    // the end fills the whole key area behind it.
    std::memset(m, 0, NetMessage::kPlayerInfoHeader);
    m[0] = NetMessage::kPlayerInfo;
    // The whole size: 4,093 keys or more would not fit its low 16 bits.
    PutU32(m + NetMessage::kSizeOffset, static_cast<uint32_t>(size));
    m[NetMessage::kSenderOffset] = static_cast<uint8_t>(playerIndex);
    PutU32(m + 12, static_cast<uint32_t>(voice));
    std::memcpy(m + 16, slot.bannerKey, 16);
    std::memcpy(m + 32, slot.statBannerKey, 16);
    PutU32(m + 48, static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; ++i)
        std::memcpy(m + NetMessage::kPlayerInfoHeader + 16 * i, slot.scriptKeys[i].bytes, 16);
    return static_cast<uint32_t>(size);
}
