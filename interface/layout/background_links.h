#pragma once
// Background links: full-screen background pictures are named after their screen code
// ("Interface\Bkg%04x.tex"), and many screens share one picture. The text file
// "Interface\BkgLinks.dat" maps a picture name to the file actually used, one entry a line:
//     <name> <file used>
// Lines are trimmed; empty lines and lines beginning with "//" are skipped; the name ends at the
// first blank and the rest (with its inner blanks) is the file; a name given again replaces the
// earlier entry; names match without regard to case. The file is read at most once per run, on
// the first look-up, also when it cannot be read; callers that get no link use the name itself.

#include "core/containers/hash_map.h"
#include "core/text/ref_string.h"

#include <cstdint>

class CFileSystem;

// A case-insensitive map from narrow names to narrow texts.
using CStringMap = CHashMap<CRefString, CRefString>;

class CBackgroundLinks {
public:
    // Reads through the given file system (the program's one when null).
    explicit CBackgroundLinks(CFileSystem* files = nullptr) : m_files(files), m_links(17, 10) {}

    // 1 and the link in *link (its old value replaced) when the name has one, else 0 and *link
    // untouched.
    int Lookup(const char* name, CRefString* link);
    // The same for the picture of a screen code, "Interface\Bkg%04x.tex".
    int LookupById(uint32_t id, CRefString* link);

    int32_t GetCount() const { return m_links.GetCount(); }
    bool WasRead() const { return m_read; }

private:
    void ReadFile();

    CFileSystem* m_files;
    CStringMap m_links;
    bool m_read = false;
};

// The program's links.
CBackgroundLinks& BackgroundLinks();
int LookupBackgroundLink(const char* name, CRefString* link);
int LookupBackgroundLinkById(uint32_t id, CRefString* link);
