// Camera profiles: sets of camera tuning values read from a text file of blocks
//
//     Camera
//     {
//     Friction 0.4
//     Perspective 2.5
//     }
//
// A block starts from the values the settings have when it begins; keys it leaves out keep them.

#include "core/io/streams/file_stream.h"
#include "render/camera/views.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kMaxLine = 259;

// Tests only the start of the line, so a key may be followed by its value.
bool StartsWithNoCase(const std::string& line, const char* key)
{
    const size_t n = std::strlen(key);
    return line.size() >= n && strncasecmp(line.c_str(), key, n) == 0;
}

bool EqualsNoCase(const std::string& line, const char* word) { return strcasecmp(line.c_str(), word) == 0; }

// Lines of the text, each cut to the line limit and trimmed of control characters and blanks.
std::vector<std::string> SplitLines(const char* text, size_t size)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < size) {
        size_t end = start;
        while (end < size && text[end] != '\n')
            ++end;
        // Only the stored copy is cut to the limit; the scan still runs to the newline, so the
        // tail of a long line is dropped and does not become a line of its own.
        std::string line(text + start, std::min(end - start, kMaxLine));
        while (!line.empty() && static_cast<unsigned char>(line.back()) <= 32)
            line.pop_back();
        size_t lead = 0;
        while (lead < line.size() && static_cast<unsigned char>(line[lead]) <= 32)
            ++lead;
        // Blank lines are kept as empty strings, and the parser does not skip them.
        lines.push_back(line.substr(lead));
        start = end + 1;
    }
    return lines;
}

// The keys of a block; a key that begins with another comes first.
struct SProfileKey {
    const char* name;
    float SCameraProfile::*field;
};
// If Friction stood first, the line "FrictionH 0.2" would match it and set friction to 0.2.
constexpr SProfileKey kProfileKeys[] = {
    {"FrictionH", &SCameraProfile::frictionH},
    {"Friction", &SCameraProfile::friction},
    {"ForceH", &SCameraProfile::forceH},
    {"Force", &SCameraProfile::force},
    {"ViewAngleMax", &SCameraProfile::viewAngleMax},
    {"ViewAngleMin", &SCameraProfile::viewAngleMin},
    {"ViewAngleAuto", &SCameraProfile::viewAngleAuto},
    {"ZoomMax", &SCameraProfile::zoomMax},
    {"ZoomMin", &SCameraProfile::zoomMin},
    {"Perspective", &SCameraProfile::perspective},
};

} // namespace

// A file that cannot be opened leaves the text empty, so the old profiles are gone, the settings
// stay as they are and the result is 0.
int CCameraSystem::ReadCameraParameters(const char* fileName)
{
    profiles.clear();
    std::string text;
    CFileStream file;
    if (fileName != nullptr && file.Open(fileName, kStreamRead)) {
        char buffer[4096];
        for (;;) {
            int got = 0;
            file.ReadCounted(buffer, sizeof buffer, &got);
            if (got <= 0)
                break;
            text.append(buffer, static_cast<size_t>(got));
            if (got < static_cast<int>(sizeof buffer))
                break;
        }
        file.Close();
    }
    return ReadCameraParametersText(text.data(), text.size());
}

// Reads blocks until a line does not start with "Camera", so a blank line between blocks ends the
// reading. Inside a block, an unknown or blank line or a missing "}" returns 0 without applying
// anything, though blocks completed before it stay in profiles.
int CCameraSystem::ReadCameraParametersText(const char* text, size_t size)
{
    profiles.clear();
    const std::vector<std::string> lines = SplitLines(text, size);
    size_t i = 0;
    while (i < lines.size() && StartsWithNoCase(lines[i], "Camera")) {
        ++i;
        if (i < lines.size() && EqualsNoCase(lines[i], "{")) {
            // Settings do not change during parsing, so each block starts from the same values and
            // inherits nothing from the block before it.
            SCameraProfile p{settings.friction, settings.force,        settings.frictionH,
                             settings.forceH,   settings.viewAngleMax, settings.viewAngleMin,
                             settings.zoomMax,  settings.zoomMin,      static_cast<float>(settings.viewAngleAuto),
                             globalPerspective};
            for (++i;; ++i) {
                if (i >= lines.size())
                    return 0;
                const std::string& line = lines[i];
                const SProfileKey* key = nullptr;
                for (const SProfileKey& k : kProfileKeys)
                    if (StartsWithNoCase(line, k.name)) {
                        key = &k;
                        break;
                    }
                if (key == nullptr) {
                    if (!EqualsNoCase(line, "}"))
                        return 0;
                    profiles.push_back(p);
                    break;
                }
                // The number follows the key and one separator character.
                const size_t at = std::strlen(key->name) + 1;
                // For "Friction 0.4" the key has 8 characters, so the number is read from position
                // 9. A key with nothing after it gives 0.
                p.*(key->field) = at <= line.size() ? std::strtof(line.c_str() + at, nullptr) : 0.0f;
            }
        }
        ++i;
    }
    return ApplyCameraProfile(0);
}

// An index out of range changes nothing and returns 0. The perspective is copied into each camera
// here, while the limits and forces act when Set or ApplyCameraForce next reads them. Backups keep
// their old perspective, and RestoreViewCamera brings it back.
int CCameraSystem::ApplyCameraProfile(int n)
{
    if (n < 0 || n >= static_cast<int>(profiles.size()))
        return 0;
    const SCameraProfile& p = profiles[n];
    settings.friction = p.friction;
    settings.force = p.force;
    settings.frictionH = p.frictionH;
    settings.forceH = p.forceH;
    settings.viewAngleMax = p.viewAngleMax;
    settings.viewAngleMin = p.viewAngleMin;
    settings.zoomMax = p.zoomMax;
    settings.zoomMin = p.zoomMin;
    settings.viewAngleAuto = static_cast<int32_t>(p.viewAngleAuto);
    globalPerspective = p.perspective;
    for (CCamera& c : cameras)
        c.perspective = p.perspective;
    return 1;
}
