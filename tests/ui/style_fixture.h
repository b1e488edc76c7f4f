#pragma once
// A file system on a fresh folder for style-file and font-cache tests: everything written goes
// to its output folder and is found there by name.

#include "core/io/streams/file_stream.h"
#include "core/io/files/file_system.h"
#include "support/temp_dir.h"
#include "ui/interface_style.h"

#include <string>

struct SStyleFiles {
    testsupport::TempDir dir;
    CFileSystem fs;
    SStyleFiles() { fs.SetOutputPath(dir.Path().string().c_str()); }

    // Writes the style file under the name; false when writing failed.
    bool Write(const char* name, const SInterfaceStyleSource& source)
    {
        CFileStream out(name, kStreamWrite, &fs);
        return WriteInterfaceStyle(out, source) && out.Close() == 1;
    }
    // The physical file behind a name.
    std::string PathOf(const char* name) const
    {
        const char* path = fs.FindFile(name, nullptr);
        return path != nullptr ? path : "";
    }
};

// A frame part with borders of the given thickness around a w x h centre.
inline SStylePartSource FramePart(int16_t id, int32_t border, int32_t w, int32_t h, std::vector<int32_t> words = {})
{
    SStylePartSource part;
    part.id = id;
    part.words = std::move(words);
    part.rects[kRectCentre].rect = {border, border, border + w, border + h};
    part.rects[kRectTop].rect = {border, 0, border + w, border};
    part.rects[kRectBottom].rect = {border, border + h, border + w, 2 * border + h};
    part.rects[kRectLeft].rect = {0, border, border, border + h};
    part.rects[kRectRight].rect = {border + w, border, 2 * border + w, border + h};
    return part;
}
