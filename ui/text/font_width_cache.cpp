/*
 * Saves and finds the width table of a font in small files, each holding a key followed by the
 * table. Reading walks the folder until a file has the wanted key and a full table; writing adds a
 * file under a unique name. Both sides must keep the same field order and sizes, since the values
 * are raw bytes with nothing between them to tell them apart.
 */
#include "ui/text/font_width_cache.h"

#include "core/io/streams/file_stream.h"
#include "core/io/files/file_system.h"

#include <vector>

namespace {

constexpr size_t kMaxCachedFaceName = 255;

// Copies raw bytes, so T must have exactly the size of the field in the file.
template <class T>
bool ReadValue(CStream& stream, T* value)
{
    stream.Read(value, sizeof(T));
    return stream.IsGood();
}

// Whether the open file holds the key; leaves the stream at the widths.
bool KeyMatches(CStream& stream, const SFontKey& key)
{
    uint32_t magic = 0, nameLength = 0;
    SFontKey found;
    if (!ReadValue(stream, &magic) || magic != kFontCacheMagic)
        return false;
    if (!ReadValue(stream, &found.height) || !ReadValue(stream, &found.weight) || !ReadValue(stream, &found.italic) ||
        !ReadValue(stream, &found.charset) || !ReadValue(stream, &nameLength))
        return false;
    // Comes before the resize, so a damaged length cannot ask for a huge buffer.
    if (nameLength > kMaxCachedFaceName || found.height != key.height || found.weight != key.weight ||
        found.italic != key.italic || found.charset != key.charset || nameLength != key.face.size())
        return false;
    found.face.resize(nameLength);
    if (nameLength > 0) {
        stream.Read(found.face.data(), static_cast<int>(nameLength));
        if (!stream.IsGood())
            return false;
    }
    return found.face == key.face;
}

} // namespace

bool ReadFontWidthsFromCache(CFileSystem& files, int32_t* widths, const SFontKey& key)
{
    CRefString name;
    const int handle = files.FindFirst("FontsCache\\*.tmp", &name);
    if (handle < 0)
        return false;
    bool found = false;
    // Filled apart from the caller's array, which therefore stays untouched when a file turns out
    // short.
    std::vector<int32_t> table(kFontCodeCount);
    do {
        CFileStream stream(&files);
        // In a do-while, continue jumps to the condition, so the next file is still fetched.
        if (!stream.Open(name.GetText(), kStreamRead))
            continue;
        if (!KeyMatches(stream, key))
            continue;
        int got = 0;
        stream.ReadCounted(table.data(), static_cast<int>(table.size() * sizeof(int32_t)), &got);
        if (got == static_cast<int>(table.size() * sizeof(int32_t))) {
            std::copy(table.begin(), table.end(), widths);
            found = true;
        }
    } while (!found && files.FindNext(handle, &name) == 0);
    files.FindClose(handle);
    return found;
}

void WriteFontWidthsToCache(CFileSystem& files, const int32_t* widths, const SFontKey& key)
{
    CRefString name;
    if (!files.MakeUniqueName(&name, "FontsCache\\????????.tmp"))
        return;
    CFileStream stream(name.GetText(), kStreamWrite, &files);
    if (!stream.IsGood())
        return;
    const uint32_t magic = kFontCacheMagic;
    const uint32_t nameLength = static_cast<uint32_t>(key.face.size());
    stream.Write(&magic, 4);
    stream.Write(&key.height, 2);
    stream.Write(&key.weight, 2);
    stream.Write(&key.italic, 4);
    stream.Write(&key.charset, 4);
    stream.Write(&nameLength, 4);
    if (nameLength > 0)
        stream.Write(key.face.data(), static_cast<int>(nameLength));
    // The table starts at byte 20 plus the name length, 25 for a five-byte face name. A file cut
    // short here is passed over by the reader, which wants all 262,144 bytes of widths.
    stream.Write(widths, kFontCodeCount * 4);
    stream.Close();
}
