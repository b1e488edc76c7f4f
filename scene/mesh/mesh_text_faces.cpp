// A text mesh section's faces turned into parts: split by material, corners welded into shared
// vertices (a hashed weld table, so the cost stays linear while the vertex order is the order in
// which corners first appear), reverse faces, and the tangent frames of every vertex.

#include <algorithm>
#include <cmath>

#include "render/textures/texture.h"
#include "scene/mesh/mesh.h"
#include "scene/mesh/mesh_text_local.h"

namespace meshtext {

namespace {

// Identifies a vertex by its indices into the section's lists, not by coordinates, so two list
// entries with equal values still give two vertices. A uv of -1 means the corner has no texture
// coordinate.
struct SWeldKey {
    int32_t position, uv, normal;
    bool operator==(const SWeldKey&) const = default;
};

struct SWeldKeyHash {
    size_t operator()(const SWeldKey& k) const
    {
        // Each index goes through uint32_t so that a uv of -1 is not sign-extended. The
        // multiplications push the differences into the high bits and the last shift folds them
        // back down. Collisions only cost time, as equality decides the match.
        uint64_t h = static_cast<uint32_t>(k.position) * 0x9E3779B97F4A7C15ull;
        h ^= (static_cast<uint32_t>(k.uv) + 0x7F4A7C15ull) * 0xC2B2AE3D27D4EB4Full;
        h ^= (static_cast<uint32_t>(k.normal) + 0x165667B1ull) * 0x165667B19E3779F9ull;
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

// The weld table of one part: every vertex made so far with the list indices it came from.
class CWeldTable {
public:
    // The position table can be sized once because the vertex list does not grow while faces are
    // built. The normal table grows on demand, since reverse faces append normals to the list.
    explicit CWeldTable(const SObjectLists& lists) : m_lists(lists), m_firstOfPosition(lists.vertices.size(), -1)
    {
        m_exact.reserve(lists.faces.size() * 2);
    }

    // The vertex of (position, uv, normal): an earlier one with the same indices (any UV when uv
    // is -1), or a new one. -1 when an index lies outside its list or the part is full.
    int32_t Weld(int32_t p, int32_t t, int32_t n)
    {
        if (p < 0 || p >= static_cast<int32_t>(m_lists.vertices.size()) || t < -1 ||
            t >= static_cast<int32_t>(m_lists.uvs.size()) || n < 0 || n >= static_cast<int32_t>(m_lists.normals.size()))
            return -1;
        // A corner without UV takes the first vertex made for its position and normal, whatever
        // that vertex's UV. The opposite does not hold: after (3,-1,1), a corner (3,5,1) finds no
        // exact match and makes a second vertex.
        if (t == -1) {
            if (auto found = m_anyUv.find(PositionNormal(p, n)); found != m_anyUv.end())
                return found->second;
        } else if (auto found = m_exact.find({p, t, n}); found != m_exact.end()) {
            return found->second;
        }
        const int32_t index = static_cast<int32_t>(m_vertices.size());
        // The limit also protects the casts to int16_t below, so it must never be raised beyond
        // what that type holds.
        if (index >= kMaxPartVertices)
            return -1;
        SMeshVertex vertex{};
        const SVec3& position = m_lists.vertices[static_cast<size_t>(p)];
        const SVec3& normal = m_lists.normals[static_cast<size_t>(n)];
        vertex.position[0] = position.x;
        vertex.position[1] = position.y;
        vertex.position[2] = position.z;
        vertex.normal[0] = normal.x;
        vertex.normal[1] = normal.y;
        vertex.normal[2] = normal.z;
        if (t >= 0) {
            vertex.u = m_lists.uvs[static_cast<size_t>(t)].u;
            // The v axis is turned over: 0.25 in the file becomes 0.75 here. BuildTangentFrames
            // relies on the stored direction.
            vertex.v = 1.0f - m_lists.uvs[static_cast<size_t>(t)].v;
        }
        // Holds the first vertex made from this position. Corners at positions 7, 9, 7 with
        // differing normals make vertices 0, 1, 2 with owners 0, 1, 0; the chain runs 0, 1, end
        // and leaves out vertex 2.
        int32_t& owner = m_firstOfPosition[static_cast<size_t>(p)];
        if (owner < 0) {
            // A new position: the chain of distinct positions goes on to this vertex.
            owner = index;
            if (m_lastOwner >= 0)
                m_vertices[static_cast<size_t>(m_lastOwner)].nextPosition = static_cast<int16_t>(index);
            vertex.nextPosition = -1;
            m_lastOwner = index;
        }
        vertex.positionOwner = static_cast<int16_t>(owner);
        if (static_cast<size_t>(n) >= m_firstOfNormal.size())
            m_firstOfNormal.resize(static_cast<size_t>(n) + 1, -1);
        int32_t& normalOwner = m_firstOfNormal[static_cast<size_t>(n)];
        // Unlike positionOwner, the first user of a normal stores -1 rather than its own index;
        // later users store the index of that first one.
        vertex.normalShare = static_cast<int16_t>(normalOwner);
        if (normalOwner < 0)
            normalOwner = index;
        m_vertices.push_back(vertex);
        m_entries.push_back({p, t, n, index});
        m_exact.emplace(SWeldKey{p, t, n}, index);
        // emplace leaves an existing entry alone, so the lookup without UV keeps giving the
        // earliest vertex for the pair.
        m_anyUv.emplace(PositionNormal(p, n), index);
        return index;
    }

    std::vector<SMeshVertex>& Vertices() { return m_vertices; }
    std::vector<SWeldEntry>& Entries() { return m_entries; }

private:
    static uint64_t PositionNormal(int32_t p, int32_t n)
    {
        return static_cast<uint64_t>(static_cast<uint32_t>(p)) << 32 | static_cast<uint32_t>(n);
    }

    // A reference, not a copy: normals appended to the lists during welding must be visible here,
    // and the lists must outlive the table.
    const SObjectLists& m_lists;
    std::vector<SMeshVertex> m_vertices;
    std::vector<SWeldEntry> m_entries;
    std::unordered_map<SWeldKey, int32_t, SWeldKeyHash> m_exact;
    std::unordered_map<uint64_t, int32_t> m_anyUv;
    std::vector<int32_t> m_firstOfPosition;
    std::vector<int32_t> m_firstOfNormal;
    int32_t m_lastOwner = -1;
};

// The index of the first normal within 0.001 of minus normal n, appending it when there is none.
// The answer for one n never changes (the list only grows at its end), so it is remembered.
int32_t FindOrAddNegatedNormal(SObjectLists& lists, std::unordered_map<int32_t, int32_t>& known, int32_t n)
{
    // The -1 is passed on to Weld, which refuses it, so a bad normal index ends the build there.
    if (n < 0 || n >= static_cast<int32_t>(lists.normals.size()))
        return -1;
    if (auto found = known.find(n); found != known.end())
        return found->second;
    // Copied by value, because the push_back below may move the list's storage.
    const SVec3 negated{-lists.normals[static_cast<size_t>(n)].x, -lists.normals[static_cast<size_t>(n)].y,
                        -lists.normals[static_cast<size_t>(n)].z};
    int32_t result = -1;
    for (size_t i = 0; i < lists.normals.size() && result < 0; ++i) {
        const SVec3& c = lists.normals[i];
        if (std::fabs(c.x - negated.x) < 0.001f && std::fabs(c.y - negated.y) < 0.001f &&
            std::fabs(c.z - negated.z) < 0.001f)
            result = static_cast<int32_t>(i);
    }
    if (result < 0) {
        result = static_cast<int32_t>(lists.normals.size());
        lists.normals.push_back(negated);
    }
    known.emplace(n, result);
    return result;
}

// Pass 1 of every face, plus 2 when it looks upward, plus the file's flags.
uint16_t FaceWord(const std::vector<SMeshVertex>& vertices, const int32_t corner[3], int32_t flags)
{
    const float* a = vertices[static_cast<size_t>(corner[0])].position;
    const float* b = vertices[static_cast<size_t>(corner[1])].position;
    const float* c = vertices[static_cast<size_t>(corner[2])].position;
    // The normal is (c - b) x (b - a), so corners running clockwise as seen from +z look upward:
    // (0,0), (0,1), (1,1) gives z = +1.
    const float e1[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
    const float e2[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Upward means within 60 degrees of +z. A face without area has length 0 and counts as not
    // upward, which also avoids the division by zero.
    const bool upward = length > 0 && n[2] / length > 0.5f;
    return static_cast<uint16_t>(1 + (upward ? 2 : 0) + (flags & 0xFFFF));
}

// Reports the length from before scaling. A vector of 1e-7 or shorter stays unscaled, so callers
// must test the length to know whether the result is a unit vector.
void Normalise(float v[3], float& length)
{
    length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 1e-7f)
        for (int i = 0; i < 3; ++i)
            v[i] /= length;
}

// Tangent and binormal from the texture coordinates' slopes over each face, then the
// tangent-space normal; vertices without a usable frame get the unit axes.
void BuildTangentFrames(std::vector<SMeshVertex>& vertices, const SFaceList& faces)
{
    for (SMeshVertex& v : vertices)
        for (int i = 0; i < 3; ++i)
            v.tangent[i] = v.binormal[i] = 0;
    for (const SMeshFace& face : faces) {
        SMeshVertex* corner[3] = {&vertices[face.index[0]], &vertices[face.index[1]], &vertices[face.index[2]]};
        for (int q = 0; q < 3; ++q) {
            const float d1[3] = {corner[1]->position[q] - corner[0]->position[q], corner[1]->u - corner[0]->u,
                                 corner[1]->v - corner[0]->v};
            const float d2[3] = {corner[2]->position[q] - corner[0]->position[q], corner[2]->u - corner[0]->u,
                                 corner[2]->v - corner[0]->v};
            // For each axis q, the corners are taken as points (position, u, v) in a plane with
            // normal (c0, c1, c2), which makes -c1/c0 the change of position per u and -c2/c0 per
            // v. If x goes from 0 to 2 while u goes from 0 to 1, the tangent's x gains 2.
            const float c0 = d1[1] * d2[2] - d1[2] * d2[1];
            const float c1 = d1[2] * d2[0] - d1[0] * d2[2];
            const float c2 = d1[0] * d2[1] - d1[1] * d2[0];
            // c0 is the face's area in texture space and is the same for all three axes, so a face
            // with collapsed UVs adds nothing to its corners.
            if (std::fabs(c0) <= 1e-7f)
                continue;
            for (SMeshVertex* v : corner) {
                v->tangent[q] += -c1 / c0;
                v->binormal[q] += -c2 / c0;
            }
        }
    }
    for (SMeshVertex& v : vertices) {
        float lt = 0, lb = 0, ln = 0;
        Normalise(v.tangent, lt);
        Normalise(v.binormal, lb);
        float* t = v.tangent;
        float* b = v.binormal;
        v.tangentNormal[0] = t[1] * b[2] - t[2] * b[1];
        v.tangentNormal[1] = t[2] * b[0] - t[0] * b[2];
        v.tangentNormal[2] = t[0] * b[1] - t[1] * b[0];
        Normalise(v.tangentNormal, ln);
        // Must follow the cross product, which uses the unturned binormal. As Weld stored 1 - v,
        // the negated binormal points along the file's growing v.
        for (float& c : v.binormal)
            c = -c;
        const float* n = v.normal;
        // Mirrored texture coordinates turn the cross product to the back of the surface; this
        // brings it to the vertex normal's side.
        if (v.tangentNormal[0] * n[0] + v.tangentNormal[1] * n[1] + v.tangentNormal[2] * n[2] < 0)
            for (float& c : v.tangentNormal)
                c = -c;
        // Written as negated comparisons so that a NaN length also selects the unit axes. The
        // third length catches a tangent and binormal that are parallel.
        if (!(lt > 1e-7f) || !(lb > 1e-7f) || !(ln > 1e-7f)) {
            const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
            std::copy(x, x + 3, v.tangent);
            std::copy(y, y + 3, v.binormal);
            std::copy(z, z + 3, v.tangentNormal);
        }
    }
}

template <class T>
void CopyInto(CDynArray<T>& out, const std::vector<T>& in)
{
    out.SetSize(static_cast<int32_t>(in.size()));
    std::copy(in.begin(), in.end(), out.GetData());
}

} // namespace

// Sorting makes each material one run, and each run with a valid material becomes a part with its
// own weld table, so parts share no vertices. The negated normals are remembered across the whole
// section. On false, parts already appended stay in the mesh's list.
bool BuildSectionParts(SReaderState& state, CMeshPart& own, SObjectLists& lists, bool root)
{
    // The sort must be stable: vertices are numbered by first appearance, so faces of one material
    // have to keep their file order.
    std::stable_sort(lists.faces.begin(), lists.faces.end(),
                     [](const STextFace& a, const STextFace& b) { return a.material < b.material; });
    const int32_t materials = static_cast<int32_t>(state.materials.size());
    std::unordered_map<int32_t, int32_t> negated;
    CMeshPart* lastFilled = nullptr;
    std::vector<SWeldEntry> lastWeld;
    size_t first = 0;
    while (first < lists.faces.size()) {
        const int32_t material = lists.faces[first].material;
        size_t end = first;
        while (end < lists.faces.size() && lists.faces[end].material == material)
            ++end;
        // A dropped run does not use up the section's own part; the first run with a valid
        // material still goes there. Its indices are never checked.
        if (material < 0 || material >= materials) { // faces of no material are dropped
            first = end;
            continue;
        }
        CMeshPart* part = &own;
        if (lastFilled != nullptr) {
            part = state.last = state.last->Append(new CMeshPart);
            // The pending nesting goes to the first appended part only. Further parts get flags 0,
            // which leaves them at the same depth when the list is walked.
            part->flags = static_cast<uint32_t>(state.nesting);
            state.nesting = 0;
        }
        if (CTexture* texture = state.materials[static_cast<size_t>(material)]) {
            // The materials list keeps its own reference, so the part needs another one.
            texture->AddRef();
            part->SetTexture(texture);
        }
        CWeldTable weld(lists);
        std::vector<SMeshFace> faces;
        faces.reserve((end - first) * 2);
        for (size_t f = first; f < end; ++f) {
            const STextFace& face = lists.faces[f];
            int32_t corner[3];
            for (int k = 0; k < 3; ++k)
                if ((corner[k] = weld.Weld(face.vertex[k], face.uv[k], face.normal[k])) < 0)
                    return false;
            const uint16_t word = FaceWord(weld.Vertices(), corner, face.flags);
            faces.push_back(
                {{static_cast<uint16_t>(corner[0]), static_cast<uint16_t>(corner[1]), static_cast<uint16_t>(corner[2])},
                 word});
            if ((face.flags & 0x8000) != 0) {
                // Swapping the last two corners reverses the winding. With the opposite normals,
                // the back normally gets vertices of its own and can be lit separately.
                const int order[3] = {0, 2, 1};
                int32_t reverse[3];
                for (int k = 0; k < 3; ++k) {
                    const int c = order[k];
                    const int32_t normal = FindOrAddNegatedNormal(lists, negated, face.normal[c]);
                    if ((reverse[k] = weld.Weld(face.vertex[c], face.uv[c], normal)) < 0)
                        return false;
                }
                // Computed again because the reverse looks the other way: with flags 0x8000, a
                // front facing straight up gets 0x8003 and its reverse 0x8001.
                const uint16_t reverseWord = FaceWord(weld.Vertices(), reverse, face.flags);
                faces.push_back({{static_cast<uint16_t>(reverse[0]), static_cast<uint16_t>(reverse[1]),
                                  static_cast<uint16_t>(reverse[2])},
                                 reverseWord});
            }
        }
        CopyInto(part->faces, faces);
        // The frames are written into the weld table's vertices, so this has to come after the
        // faces are stored and before the vertices are copied out.
        BuildTangentFrames(weld.Vertices(), part->faces);
        CopyInto(part->vertices, weld.Vertices());
        part->vertexCount = part->vertices.GetCount();
        lastFilled = part;
        lastWeld.swap(weld.Entries());
        first = end;
    }
    // With two or more filled parts, lastFilled is an appended one, whose vertex numbers mean
    // nothing in the root part; rootWeld is then left as it was.
    if (root && lastFilled == &own)
        state.rootWeld.swap(lastWeld);
    return true;
}

} // namespace meshtext
