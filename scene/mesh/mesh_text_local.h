#pragma once
// What the text mesh reader's files share: the scanner of a line's numbers, the lists of one
// "Object" section, and the weld table that turns face corners into shared vertices.

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

class CMesh;
class CMeshPart;
class CTexture;

namespace meshtext {

// Reads numbers as the C library's "%d,%d,..." and "%f,%f,..." formats do: blanks before a
// number are skipped, a comma must follow directly before the next one; reading stops at the
// first number that is not there. Count() is how many were read.
class CScan {
public:
    explicit CScan(const char* text) : m_p(text) {}
    bool Int(int32_t& value);
    bool Real(float& value);
    int Count() const { return m_count; }
    // Reads up to n reals (missing ones stay as they are); the number read.
    int Reals(float* out, int n);
    int Ints(int32_t* out, int n);

private:
    bool Separator();
    const char* m_p;
    int m_count = 0;
    bool m_stopped = false;
};

// Float to integer with the C truncation, NaN as 0 and the result clamped to the range.
int32_t Truncate(float value, int32_t low, int32_t high);
inline int16_t TruncateShort(float value) { return static_cast<int16_t>(Truncate(value, -32767, 32767)); }

struct SVec3 {
    float x, y, z;
};
struct SVec2 {
    float u, v;
};

// One "Face" line: vertex, UV and normal indices of the three corners, material, flags.
struct STextFace {
    int32_t vertex[3];
    int32_t uv[3];
    int32_t normal[3];
    int32_t material;
    int32_t flags;
};

// The lists of one "Object" section; they live while the section is read.
struct SObjectLists {
    std::vector<SVec3> vertices;
    std::vector<SVec2> uvs;
    std::vector<SVec3> normals;
    std::vector<STextFace> faces;
    int32_t patchFaces = 0;
};

// One welded vertex: the list indices it was made from and its index in the part.
struct SWeldEntry {
    int32_t position, uv, normal, vertex;
};

// State of the whole file.
struct SReaderState {
    std::vector<CTexture*> materials; // one reference each
    int32_t format = 0;
    int32_t nesting = 0;
    // The last part of the mesh's list (new parts are appended behind it).
    CMeshPart* last = nullptr;
    // The weld table of the root part, when the root section's faces all share one material.
    std::vector<SWeldEntry> rootWeld;
};

// Turns a section's faces into parts (its own part for the first material, new parts behind the
// list's last part for the others): welded vertices, faces, reverse faces, tangent frames.
// False when an index lies outside its list or a part would hold too many vertices.
bool BuildSectionParts(SReaderState& state, CMeshPart& own, SObjectLists& lists, bool root);

// Binds skin weights to the welded vertices of the root part and stores each part's inverse
// bind matrix; false when a skin entry names no vertex of the root part.
bool PrepareSkin(CMesh& mesh, const std::vector<SWeldEntry>& rootWeld);

} // namespace meshtext
