// The tunnel description file (syntax in tunnel_kinds.h): read line by line into the table of
// tunnel kinds. A block is gathered in a copy of its kind and stored at its "}", so a file that
// ends inside a block leaves that kind as it was.

#include "scene/terrain/tunnel_kinds.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/io/streams/file_stream.h"
#include "core/text/name_hash.h"

namespace {

// The loop runs to the end of the key, so text after it on the line is ignored. A line shorter
// than the key fails at its own terminator, which differs from the key's character, and nothing
// past it is read. The casts keep tolower defined for bytes above 127.
bool StartsWith(const char* line, const char* key)
{
    for (; *key != '\0'; ++line, ++key)
        if (std::tolower(static_cast<unsigned char>(*line)) != std::tolower(static_cast<unsigned char>(*key)))
            return false;
    return true;
}
bool Is(const char* line, const char* word) { return EqualsNoCaseText(line, word) != 0; }

// The light is written only when all five numbers parse, so a bad line leaves what the block had
// so far. A line of just "Light1" has 6 characters, and line + 7 would lie past its terminator;
// hence the length test.
bool ReadLight(const char* line, STunnelLight* light)
{
    // The keyword, one separator character, then the five numbers.
    if (std::strlen(line) < 7)
        return false;
    float n[5];
    if (std::sscanf(line + 7, "%f,%f,%f,%f,%f", &n[0], &n[1], &n[2], &n[3], &n[4]) != 5)
        return false;
    light->present = 1;
    light->unused[0] = n[0];
    light->unused[1] = n[1];
    light->colour = SColor3{n[2], n[3], n[4]};
    return true;
}

} // namespace

// A blank line is returned as an empty string with result 1, not skipped, so none may stand
// between a keyword line and its "{".
int32_t ReadTunnelLine(CStream& stream, char* line)
{
    for (;;) {
        line[0] = '\0';
        stream.ReadLine(line, kTunnelLineSize, '\n');
        if (!stream.IsGood())
            return 0;
        size_t length = std::strlen(line);
        // The cast matters where char is signed: bytes above 127 would count as negative and be
        // cut off as blanks. The carriage return of a two-character line end goes here too.
        while (length > 0 && static_cast<unsigned char>(line[length - 1]) <= ' ')
            line[--length] = '\0';
        size_t lead = 0;
        while (line[lead] == ' ' || line[lead] == '\t')
            ++lead;
        // The ranges overlap, so memmove is needed; the extra 1 moves the terminator.
        if (lead > 0)
            std::memmove(line, line + lead, length - lead + 1);
        if (line[0] == '/' && line[1] == '/')
            continue;
        return 1;
    }
}

bool CTunnelKinds::ReadBlock(CStream& stream, int32_t kind, float colorScale)
{
    char line[kTunnelLineSize];
    if (ReadTunnelLine(stream, line) == 0 || !Is(line, "{"))
        return false;
    const bool stored = kind >= 0 && kind < kTunnelKindCount;
    // A number out of range still has its block read to the "}", into a scratch kind, so that the
    // caller goes on at the right line.
    STunnelKind k = stored ? kinds[kind] : STunnelKind{};
    k.light1.present = 0;
    k.light2.present = 0;
    bool given[kTunnelProfilePoints] = {};
    for (;;) {
        if (ReadTunnelLine(stream, line) == 0)
            return false;
        if (Is(line, "}"))
            break;
        if (StartsWith(line, "Point")) {
            int32_t n;
            STunnelProfilePoint p;
            if (std::sscanf(line + 5, "%d,%f,%f,%f,%f,%f", &n, &p.inset, &p.height, &p.v, &p.brightness, &p.alpha) !=
                    6 ||
                n < 0 || n >= kTunnelProfilePoints)
                continue;
            p.alpha *= colorScale;
            k.points[n] = p;
            given[n] = true;
        } else if (StartsWith(line, "Light1")) {
            ReadLight(line, &k.light1);
        } else if (StartsWith(line, "Light2")) {
            ReadLight(line, &k.light2);
        }
    }
    if (!given[0])
        k.points[0] = STunnelProfilePoint{0.0f, 0.0f, 0.0f, 1.0f, 0.5f * colorScale};
    // Going upwards lets a copy pass along: with points 0 and 3 given, 1 and 2 become 0, and 4 and
    // 5 become 3.
    for (int i = 1; i < kTunnelProfilePoints; ++i)
        if (!given[i])
            k.points[i] = k.points[i - 1];
    if (stored)
        kinds[kind] = k;
    return true;
}

int32_t CTunnelKinds::Read(CStream& stream, float colorScale)
{
    char line[kTunnelLineSize];
    if (ReadTunnelLine(stream, line) == 0 || !Is(line, "Tunnels"))
        return 0;
    if (ReadTunnelLine(stream, line) == 0 || !Is(line, "{"))
        return 0;
    bool defined[kTunnelKindCount] = {};
    for (;;) {
        if (ReadTunnelLine(stream, line) == 0)
            return 0;
        if (Is(line, "}"))
            break;
        if (!StartsWith(line, "Tunnel"))
            continue;
        // The number follows the keyword; a block without one names no kind and is passed over.
        int32_t kind = -1;
        if (std::sscanf(line + 6, "%d", &kind) != 1)
            kind = -1;
        if (!ReadBlock(stream, kind, colorScale))
            return 0;
        if (kind >= 0 && kind < kTunnelKindCount)
            defined[kind] = true;
    }
    // Kind 0 has no predecessor and keeps its contents when no block gave it. With blocks for 0
    // and 5 only, 1 to 4 copy 0 and 6 to 63 copy 5.
    for (int k = 1; k < kTunnelKindCount; ++k)
        if (!defined[k])
            kinds[k] = kinds[k - 1];
    return 1;
}

int32_t CTunnelKinds::ReadFile(const char* fileName, float colorScale)
{
    CFileStream file;
    if (fileName == nullptr || file.Open(fileName, kStreamRead) == 0)
        return 0;
    const int32_t read = Read(file, colorScale);
    file.Close();
    return read;
}
