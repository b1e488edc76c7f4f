#pragma once
// The font width cache: the advances of all 65,536 UTF-16 codes of one font (face, height,
// weight, italic, charset) kept in a small file of the folder "FontsCache", so that later starts
// need not measure them again. File names carry no meaning ("FontsCache\????????.tmp", made
// unique); a reader finds its file by the key written inside it.
//
// File (little-endian, no common header): magic 0x1004346, height int16, weight int16, italic
// int32, charset int32, face name length uint32 and bytes, then 65,536 int32 widths.

#include <cstdint>
#include <string>

class CFileSystem;

constexpr uint32_t kFontCacheMagic = 0x1004346;
constexpr int32_t kFontCodeCount = 65536;

struct SFontKey {
    int16_t height = 0;
    int16_t weight = 0;
    int32_t italic = 0;
    int32_t charset = 0;
    std::string face;
};

// Fills widths (65,536 entries) from a cache file with exactly this key; false when none matches.
bool ReadFontWidthsFromCache(CFileSystem& files, int32_t* widths, const SFontKey& key);
// Writes a new cache file; a failure is ignored (the next start measures again).
void WriteFontWidthsToCache(CFileSystem& files, const int32_t* widths, const SFontKey& key);
