#pragma once
// The player information of a session: at the start of a network game every human player
// announces whether it takes part in voice chat, the keys of its two banner pictures and the
// keys of the compiled unit scripts it has. Each peer records this per player
// (CGameInterface's player-information table, net_order_state.h), installs the banners it also
// has, and knows once every present player has been heard from; until then the interface sends
// no designs and no script changes. The key lists are also what the session setup compares and
// what the technology object checks designs against.

#include "core/containers/hash_map.h"
#include "core/text/ref_string.h"

#include <vector>

class CUnitDesign;
struct SByteBuffer;
struct SPlayerInfoSlot;

// The path of "BannerUser.tex" (FindStatBannerFile: "BannerUserStat.tex") in the profile folder:
// 1 when the file system knows it; otherwise 0 and the path empty.
int FindBannerFile(CRefString* out);
int FindStatBannerFile(CRefString* out);
// The local path of the file with a key, or false when the file system has none.
bool LocalFileOfKey(const uint8_t key[16], CRefString* path);
// The key of a file the file system knows; all zero when it has none.
void FileKeyOf(const CRefString& path, uint8_t key[16]);
bool IsZeroFileKey(const uint8_t key[16]);
// The keys of the local unit scripts, then the banner key and the statistics banner key when the
// file exists and its key is not zero.
void ListLocalFileKeys(std::vector<SKey16>* keys);
// The index of the key in the list, -1 when absent.
int FindFileKey(const std::vector<SKey16>& keys, const uint8_t key[16]);
// Clears the design's script key and extra pairs and gives it the default script of its class.
void ResetDesignScript(CUnitDesign& design);
// Writes the player-information payload of a slot into the buffer: its size (the size field
// holds all 32 bits of it), 0 when it cannot be written.
uint32_t WritePlayerInfoMessage(SByteBuffer& buffer, int playerIndex, int voice, const SPlayerInfoSlot& slot);
