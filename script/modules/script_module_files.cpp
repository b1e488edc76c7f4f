/*
 * Opens module files by key through the source bound in the program's context, either to read an
 * image or to test its first eight bytes. Both routes return 0 when no source is bound or the
 * stream is null or not good.
 */
#include "script/modules/script_module_files.h"

#include "core/io/streams/stream.h"
#include "script/modules/script_image.h"

namespace {
const TServiceSlot<IScriptModuleFiles> g_filesSlot{"IScriptModuleFiles", nullptr};
} // namespace

IScriptModuleFiles* GetScriptModuleFiles() { return g_filesSlot.Find(); }

bool IsZeroKey(const FileKey& key)
{
    for (uint8_t byte : key) {
        if (byte != 0)
            return false;
    }
    return true;
}

int OpenScriptImage(CScriptImage& image, const FileKey& key)
{
    if (!GetScriptModuleFiles())
        return 0;
    std::unique_ptr<CStream> stream = GetScriptModuleFiles()->OpenByKey(key);
    return stream && stream->IsGood() ? image.ReadScriptImage(*stream) : 0;
}

int IsScriptImageFile(const FileKey& key)
{
    if (!GetScriptModuleFiles())
        return 0;
    std::unique_ptr<CStream> stream = GetScriptModuleFiles()->OpenByKey(key);
    uint8_t words[8];
    if (!stream || !stream->IsGood() || !stream->Read(words, 8).IsGood())
        return 0;
    // `i` is a byte offset, not a word number; bytes 04 03 02 01 give 0x01020304 on any host.
    auto word = [&](int i) {
        return uint32_t(words[i]) | uint32_t(words[i + 1]) << 8 | uint32_t(words[i + 2]) << 16 |
               uint32_t(words[i + 3]) << 24;
    };
    return word(0) == kScriptImageMagic && word(4) == kScriptImageVersion ? 1 : 0;
}
