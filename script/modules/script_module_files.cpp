#include "script/modules/script_module_files.h"

#include "core/app/service_seam.h"
#include "core/io/streams/stream.h"
#include "script/modules/script_image.h"

namespace {
IScriptModuleFiles* g_files = nullptr;
}

IScriptModuleFiles* SetScriptModuleFiles(IScriptModuleFiles* files)
{
    IScriptModuleFiles* previous = g_files;
    g_files = files;
    return previous;
}

IScriptModuleFiles* GetScriptModuleFiles() { return g_files; }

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
    if (!g_files)
        return 0;
    std::unique_ptr<CStream> stream = g_files->OpenByKey(key);
    return stream && stream->IsGood() ? image.ReadScriptImage(*stream) : 0;
}

int IsScriptImageFile(const FileKey& key)
{
    if (!g_files)
        return 0;
    std::unique_ptr<CStream> stream = g_files->OpenByKey(key);
    uint8_t words[8];
    if (!stream || !stream->IsGood() || !stream->Read(words, 8).IsGood())
        return 0;
    auto word = [&](int i) {
        return uint32_t(words[i]) | uint32_t(words[i + 1]) << 8 | uint32_t(words[i + 2]) << 16 |
               uint32_t(words[i + 3]) << 24;
    };
    return word(0) == kScriptImageMagic && word(4) == kScriptImageVersion ? 1 : 0;
}

namespace {
// The seam of the binding above (core/app/service_seam.h).
const CServiceSeam g_scriptModuleFilesSeam{"IScriptModuleFiles", [] { return IsRealService(GetScriptModuleFiles()); }};
} // namespace
