// The day cycle's two text files: the terrain's lighting file and the interface scheme's
// panel-light file (syntax in day_cycle.h). Both are read line by line; every reader stops at
// the end of the file, so an unclosed block cannot keep it reading.

#include "scene/day_cycle.h"

#include "core/io/streams/file_stream.h"
#include "core/text/name_hash.h"
#include "scene/mesh/mesh.h"
#include "scene/mesh/mesh_cache.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kLineSize = 260;

// Lines of a lighting file: comment and empty lines skipped, trimmed of control characters and
// blanks at both ends; the end of the file reads as an empty line with AtEnd() set.
class CLightingLines {
public:
    explicit CLightingLines(CStream& stream) : m_stream(stream) {}

    const char* Next()
    {
        m_line[0] = '\0';
        m_stream.ReadToken(m_line, kLineSize, kTokenLineComments, nullptr);
        m_end = m_line[0] == '\0' && !m_stream.IsGood();
        char* end = m_line + std::strlen(m_line);
        while (end > m_line && static_cast<unsigned char>(end[-1]) <= ' ')
            *--end = '\0';
        char* start = m_line;
        while (*start != '\0' && static_cast<unsigned char>(*start) <= ' ')
            ++start;
        return start;
    }
    bool AtEnd() const { return m_end; }

private:
    CStream& m_stream;
    char m_line[kLineSize] = {};
    bool m_end = false;
};

bool Is(const char* line, const char* word) { return EqualsNoCaseText(line, word) != 0; }

bool StartsWith(const char* line, const char* key, size_t length)
{
    return std::strlen(line) >= length && strncasecmp(line, key, length) == 0;
}
bool StartsWith(const char* line, const char* key) { return StartsWith(line, key, std::strlen(key)); }

// The text from position `from` on, trimmed; empty when the line is shorter.
std::string ValueFrom(const char* line, size_t from)
{
    const size_t length = std::strlen(line);
    if (from >= length)
        return {};
    std::string value(line + from);
    const size_t first = value.find_first_not_of(" \t");
    const size_t last = value.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
}

// The numbers after the item name and one separator character; null when the line is shorter.
const char* ItemValues(const char* line, const char* itemName)
{
    const size_t at = std::strlen(itemName) + 1;
    return std::strlen(line) >= at ? line + at : nullptr;
}

// A list header: the list name, one separator and the count, which must be 8.
bool IsListOfEight(const char* line, const char* listName)
{
    const size_t at = std::strlen(listName) + 1;
    return std::strlen(line) > at && std::atoi(line + at) == kDayKeys;
}

// The body of a list: "{", eight item lines handed to `item` (false ends the list), "}".
template <class F>
int ReadListBody(CLightingLines& lines, F item)
{
    if (!Is(lines.Next(), "{"))
        return 0;
    for (int k = 0; k < kDayKeys; ++k) {
        const char* line = lines.Next();
        if (lines.AtEnd() || !item(line, k))
            return 0;
    }
    return Is(lines.Next(), "}") ? 1 : 0;
}

// The numbers of an item line after its name and one separator, "%f,%f,..." with `count` (3, 4
// or 6) numbers; false when the line is shorter or holds fewer numbers.
bool ParseNumbers(const char* line, const char* itemName, int count, float* v)
{
    const char* values = ItemValues(line, itemName);
    if (values == nullptr)
        return false;
    const char* format = count == 3 ? "%f,%f,%f" : count == 4 ? "%f,%f,%f,%f" : "%f,%f,%f,%f,%f,%f";
    return std::sscanf(values, format, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) == count;
}

// A list body of items named `itemName` (compared over its first `compare` characters) with
// `count` numbers each: a line of another beginning leaves its key unchanged, a line that does
// not parse ends the list. `store` takes the numbers of key k.
template <class F>
int ReadNumberList(CLightingLines& lines, const char* itemName, size_t compare, int count, F store)
{
    return ReadListBody(lines, [&](const char* line, int k) {
        if (!StartsWith(line, itemName, compare))
            return true;
        float v[6];
        if (!ParseNumbers(line, itemName, count, v))
            return false;
        store(v, k);
        return true;
    });
}

// Three floats per key; only the first seven characters of the item name are compared.
int ReadColorList3(CLightingLines& lines, const char* header, const char* listName, const char* itemName,
                   SColor3* table)
{
    if (!IsListOfEight(header, listName))
        return 0;
    return ReadNumberList(lines, itemName, 7, 3, [&](const float* v, int k) { table[k] = {v[0], v[1], v[2]}; });
}

// Four floats per key; the alpha is given as 0..1 and stored as 0..255.
int ReadColorList4(CLightingLines& lines, const char* header, const char* listName, const char* itemName,
                   SColor4* table)
{
    if (!IsListOfEight(header, listName))
        return 0;
    return ReadNumberList(lines, itemName, std::strlen(itemName), 4, [&](const float* v, int k) {
        table[k] = {v[0], v[1], v[2], v[3] * 255.0f};
    });
}

int ReadFogParameters(CLightingLines& lines, const char* header, const char* listName, const char* itemName, float* a,
                      float* b, float* c)
{
    if (!IsListOfEight(header, listName))
        return 0;
    return ReadNumberList(lines, itemName, std::strlen(itemName), 3, [&](const float* v, int k) {
        a[k] = v[0];
        b[k] = v[1];
        c[k] = v[2];
    });
}

// A light block without a count line: "{", eight items, "}".
int ReadPanelLightList(CLightingLines& lines, const char* itemName, SColor3* colours, SColor3* positions)
{
    return ReadNumberList(lines, itemName, std::strlen(itemName), 6, [&](const float* v, int k) {
        colours[k] = {v[0], v[1], v[2]};
        positions[k] = {v[3], v[4], v[5]};
    });
}

int ReadPanelColorList(CLightingLines& lines, const char* itemName, SColor3* table)
{
    return ReadNumberList(lines, itemName, std::strlen(itemName), 3, [&](const float* v, int k) {
        table[k] = {v[0], v[1], v[2]};
    });
}

} // namespace

int CDayCycle::ReadLightingFile(CStream& stream)
{
    CLightingLines lines(stream);
    if (!Is(lines.Next(), "terrain") || !Is(lines.Next(), "{"))
        return 0;
    for (;;) {
        const char* line = lines.Next();
        if (lines.AtEnd())
            return 0;
        if (Is(line, "}"))
            return 1;
        const size_t length = std::strlen(line);
        if (StartsWith(line, "FogType") && length > 8) {
            const std::string value = ValueFrom(line, 8);
            if (Is(value.c_str(), "black"))
                terrainFogBlack = true;
            else if (Is(value.c_str(), "any"))
                terrainFogBlack = false;
        } else if (StartsWith(line, "MeshTextures") && length > 8) {
            SetMeshTextureFolder(ValueFrom(line, 12).c_str());
        } else if (StartsWith(line, "BumpMeshTextures") && length > 8) {
            SetBumpMeshTextureFolder(ValueFrom(line, 16).c_str());
        } else if (StartsWith(line, "MainMeshTextures") && length > 8) {
            SetMainMeshTextureFolder(ValueFrom(line, 16).c_str());
        } else if (StartsWith(line, "BumpMainMeshTextures") && length >= 9) {
            SetBumpMainMeshTextureFolder(ValueFrom(line, 20).c_str());
        } else if (StartsWith(line, "SunLightAngle") && length >= 15) {
            sunLightAngle = std::atoi(line + 13);
        } else if (StartsWith(line, "ambients")) {
            ReadColorList3(lines, line, "ambients", "ambient", keys.ambient);
        } else if (StartsWith(line, "diffuses")) {
            ReadColorList3(lines, line, "diffuses", "diffuse", keys.diffuse);
        } else if (StartsWith(line, "FogColors")) {
            ReadColorList3(lines, line, "FogColors", "FogColor", keys.fogColor);
        } else if (StartsWith(line, "RainDropColors")) {
            ReadColorList4(lines, line, "RainDropColors", "RainDropColor", keys.rainDrop);
        } else if (StartsWith(line, "RainDropEndColors")) {
            ReadColorList4(lines, line, "RainDropEndColors", "RainDropEndColor", keys.rainDropEnd);
        } else if (StartsWith(line, "SnowflakeColors")) {
            ReadColorList4(lines, line, "SnowflakeColors", "SnowflakeColor", keys.snowflake);
        } else if (StartsWith(line, "SnowflakeEndColors")) {
            ReadColorList4(lines, line, "SnowflakeEndColors", "SnowflakeEndColor", keys.snowflakeEnd);
        } else if (StartsWith(line, "FogParameters")) {
            ReadFogParameters(lines, line, "FogParameters", "FogParameter", keys.fogA, keys.fogB, keys.fogC);
        }
    }
}

int CDayCycle::ReadPanelLightFile(CStream& stream)
{
    CLightingLines lines(stream);
    if (!Is(lines.Next(), "Lights") || !Is(lines.Next(), "{"))
        return 0;
    for (;;) {
        const char* line = lines.Next();
        if (lines.AtEnd())
            return 0;
        if (Is(line, "}"))
            return 1;
        if (!StartsWith(line, "Light"))
            continue;
        const int light = std::strlen(line) > 6 ? std::atoi(line + 6) : -1;
        if (light == 0 || light == 1)
            ReadPanelLightList(lines, "ColorAndPos", keys.panelColor[light], keys.panelPosition[light]);
        else if (light == 2)
            ReadPanelColorList(lines, "Color", keys.panelColor[2]);
    }
}

int CDayCycle::LoadEnvironmentLighting(const char* texturePath)
{
    m_host->LoadTerrainTextures(texturePath);
    SetTerrainDefaults();
    terrainFogBlack = false;
    SetMeshTextureFolder("");
    const size_t length = texturePath != nullptr ? std::strlen(texturePath) : 0;
    if (length >= 3) {
        std::string path(texturePath, length - 3);
        path += "lgh";
        CFileStream file;
        if (file.Open(path.c_str(), kStreamRead) != 0)
            ReadLightingFile(file);
    }
    ReloadAllMeshTextures();
    m_host->SetTerrainFogBlack(terrainFogBlack);
    return 1;
}

int CDayCycle::LoadPanelLights(const char* path)
{
    SetPanelLightDefaults();
    if (path != nullptr && path[0] != '\0') {
        CFileStream file;
        if (file.Open(path, kStreamRead) != 0)
            ReadPanelLightFile(file);
    }
    for (int light = 0; light < 3; ++light)
        current.panelColor[light] = keys.panelColor[light][0];
    for (int light = 0; light < 2; ++light)
        current.panelPosition[light] = keys.panelPosition[light][0];
    return 1;
}
