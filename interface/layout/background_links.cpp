/*
 * Reads a text file of name pairs into a map on the first look-up and answers later look-ups from
 * memory. A look-up by id formats the picture name and then goes through the look-up by name, so
 * both share the same lazy read. One instance, built on first use, serves the free functions.
 */
#include "interface/layout/background_links.h"

#include "core/io/streams/file_stream.h"
#include "core/text/resource_path.h"

#include <cstring>

namespace {

constexpr uint32_t kStringLinksFile = 5649;  // "BkgLinks.dat" in "Interface"
constexpr uint32_t kStringBackground = 5641; // "Bkg%04x.tex" in "Interface"
constexpr int kMaxLine = 1024;

// The cast matters where char is signed: a byte such as 0xE4 would be negative and be trimmed like
// a space.
bool IsSpace(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

void CBackgroundLinks::ReadFile()
{
    // Set before the file is opened, so that the early return below counts as read too.
    m_read = true;
    CRefString path;
    FormatResourcePath(&path, kStringLinksFile, "");
    CFileStream file(m_files);
    if (file.Open(path.GetText(), kStreamRead) == 0 || !file.IsGood())
        return;
    char line[kMaxLine + 1];
    while (file.ReadLine(line, sizeof line, '\n').IsGood()) {
        const char* start = line;
        const char* end = line + std::strlen(line);
        while (start < end && IsSpace(*start))
            ++start;
        while (end > start && IsSpace(end[-1]))
            --end;
        if (start == end || (end - start >= 2 && start[0] == '/' && start[1] == '/'))
            continue;
        const char* blank = start;
        while (blank < end && !IsBlank(*blank))
            ++blank;
        // Without a blank, the scan has run to end: a line holding only a name makes no entry.
        if (blank == start || blank >= end - 1)
            continue;
        const char* value = blank;
        while (value < end && IsBlank(*value))
            ++value;
        // A line "a.tex  my pic.tex" gives the name "a.tex" and the file "my pic.tex".
        m_links[CRefString(start, static_cast<int32_t>(blank - start))] =
            CRefString(value, static_cast<int32_t>(end - value));
    }
}

int CBackgroundLinks::Lookup(const char* name, CRefString* link)
{
    if (!m_read)
        ReadFile();
    const CRefString* found = name != nullptr ? m_links.Find(name) : nullptr;
    if (found == nullptr)
        return 0;
    *link = *found;
    return 1;
}

int CBackgroundLinks::LookupById(uint32_t id, CRefString* link)
{
    CRefString name;
    FormatResourcePath(&name, kStringBackground, "", id);
    return Lookup(name.GetText(), link);
}

CBackgroundLinks& BackgroundLinks()
{
    static CBackgroundLinks links;
    return links;
}

int LookupBackgroundLink(const char* name, CRefString* link) { return BackgroundLinks().Lookup(name, link); }
int LookupBackgroundLinkById(uint32_t id, CRefString* link) { return BackgroundLinks().LookupById(id, link); }
