/*
 * Turns a string-table id into a file path and asks the file system about that path. The variadic
 * functions only open and close the argument list; FormatResourcePathArgs picks the folder and the
 * pattern, and FormatPathArgs formats and joins them. The two lookups at the end build the path
 * the same way and differ only in what they take from FindFile.
 */
#include "core/text/resource_path.h"

#include "core/io/files/file_system.h"
#include "platform/resources/resource_file.h"

#include <cstring>
#include <string>

bool LoadResourceString(uint32_t id, CRefString* out)
{
    std::u16string text;
    if (!platform::ProgramResources().FindString(id, &text)) {
        out->Empty();
        return false;
    }
    CRefWString wide(text.c_str(), static_cast<int32_t>(text.size()));
    wide.ToNarrow(*out);
    return true;
}

bool ResourceStringExists(uint32_t id) { return platform::ProgramResources().HasString(id); }

// The folder and the arguments may point into out's own text, since out is written only after both
// have been read. A null format gives an empty name.
void FormatPathArgs(CRefString* out, const char* folder, const char* nameFormat, va_list args)
{
    // The folder is joined after formatting, so no "%" in it is ever taken as a placeholder.
    CRefString name;
    name.FormatV(nameFormat != nullptr ? nameFormat : "", args);
    if (folder == nullptr || folder[0] == 0) {
        *out = name;
        return;
    }
    CRefString joined(folder);
    joined += "\\";
    joined += name;
    *out = joined;
}

void FormatPath(CRefString* out, const char* folder, const char* nameFormat, ...)
{
    va_list args;
    va_start(args, nameFormat);
    FormatPathArgs(out, folder, nameFormat, args);
    va_end(args);
}

void FormatResourcePathArgs(CRefString* out, uint32_t id, const char* nameFormat, va_list args)
{
    CRefString folder;
    // The mask gives the group's first id: 4865 is 0x1301, so the folder is string 0x1300, which
    // is 4864. A missing folder string is no error: folder stays empty and the path is the bare
    // name.
    LoadResourceString(id & ~0xFFu, &folder);
    CRefString pattern;
    if (nameFormat != nullptr && nameFormat[0] != 0)
        pattern = nameFormat;
    else
        LoadResourceString(id, &pattern);
    FormatPathArgs(out, folder.GetText(), pattern.GetText(), args);
}

void FormatResourcePath(CRefString* out, uint32_t id, const char* nameFormat, ...)
{
    va_list args;
    va_start(args, nameFormat);
    FormatResourcePathArgs(out, id, nameFormat, args);
    va_end(args);
}

int ResourceFileExists(uint32_t id, const char* nameFormat, ...)
{
    CRefString path;
    va_list args;
    va_start(args, nameFormat);
    FormatResourcePathArgs(&path, id, nameFormat, args);
    va_end(args);
    return FileSystem().FindFile(path.GetText(), nullptr) != nullptr ? 1 : 0;
}

void FindFileByResourcePath(uint8_t keyOut[16], uint32_t id, const char* nameFormat, ...)
{
    CRefString path;
    va_list args;
    va_start(args, nameFormat);
    FormatResourcePathArgs(&path, id, nameFormat, args);
    va_end(args);
    SFileInfo info;
    // Cleared before the lookup because the copy below runs only for a known file with a key.
    std::memset(keyOut, 0, 16);
    if (FileSystem().FindFile(path.GetText(), &info) != nullptr && info.hasKey)
        std::memcpy(keyOut, info.key.bytes, 16);
}
