// The text mesh reader: the file's sections, line by line. Faces become parts in
// mesh_text_faces.cpp; the loader's finishing steps are in mesh_text_post.cpp.

#include "scene/mesh/mesh_text.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/io/streams/stream.h"
#include "render/render_state.h"
#include "render/textures/texture.h"
#include "scene/mesh/mesh.h"
#include "scene/mesh/mesh_text_local.h"

using namespace meshtext;

namespace meshtext {

// The first value stands directly at the start of the text; a later one must have a comma exactly
// where the previous number ended. "1,2;3" therefore gives 1 and 2 and then stops, and so does "1
// ,2" after the 1, because of the blank. The stop is final: later reads on the same scan fail
// without looking at the text again.
bool CScan::Separator()
{
    if (m_stopped)
        return false;
    if (m_count > 0) {
        if (*m_p != ',') {
            m_stopped = true;
            return false;
        }
        ++m_p;
    }
    return true;
}

// A failed read leaves value untouched, so callers zero their variables first and a short line
// simply keeps the zeros. Reading an integer from "1.5" gives 1, and the next read then stops at
// the point because it is not a comma.
bool CScan::Int(int32_t& value)
{
    if (!Separator())
        return false;
    char* end = nullptr;
    const long long read = std::strtoll(m_p, &end, 10);
    if (end == m_p) {
        m_stopped = true;
        return false;
    }
    m_p = end;
    // The number is read in 64 bits and then clamped, so 3000000000 becomes 2147483647 instead of
    // wrapping to a negative value.
    value = static_cast<int32_t>(read < INT32_MIN ? INT32_MIN : (read > INT32_MAX ? INT32_MAX : read));
    ++m_count;
    return true;
}

bool CScan::Real(float& value)
{
    if (!Separator())
        return false;
    char* end = nullptr;
    const float read = std::strtof(m_p, &end);
    if (end == m_p) {
        m_stopped = true;
        return false;
    }
    m_p = end;
    value = read;
    ++m_count;
    return true;
}

// Returns how many values were filled, counted from the front; entries after that keep what the
// caller put there. With n equal to 0 nothing is read and the scan does not move.
int CScan::Reals(float* out, int n)
{
    int read = 0;
    while (read < n && Real(out[read]))
        ++read;
    return read;
}

int CScan::Ints(int32_t* out, int n)
{
    int read = 0;
    while (read < n && Int(out[read]))
        ++read;
    return read;
}

// Converting a float to an integer it does not fit is undefined in C++, so the limits are tested
// before the cast. Fractions are cut toward zero: -1.9 becomes -1.
int32_t Truncate(float value, int32_t low, int32_t high)
{
    // NaN is the one value unequal to itself. It would pass both limit tests below and reach the
    // cast, so it is turned into 0 here, whatever the limits are.
    if (!(value == value))
        return 0;
    if (value <= static_cast<float>(low))
        return low;
    // The limit is compared as a float: INT32_MAX rounds up to 2147483648 there, and with >= that
    // value is still caught, so what reaches the cast fits.
    if (value >= static_cast<float>(high))
        return high;
    return static_cast<int32_t>(value);
}

} // namespace meshtext

namespace {

constexpr int kLineSize = 1024;
// Formats above this one use the newer slot, light and box lines.
constexpr int32_t kOlderLayoutLast = 132;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The line starts with the keyword (any case).
bool Is(const char* line, const char* keyword)
{
    for (; *keyword != 0; ++line, ++keyword)
        if (Lower(*line) != Lower(*keyword))
            return false;
    // A line shorter than the keyword fails at its terminating zero, so the loop does not run past
    // the end. This is a prefix test: "Lights" also matches the keyword "Light", and a caller that
    // needs the whole word uses Equals or strcmp.
    return true;
}

// The prefix test has to come first: it proves the line is at least as long as the word, which
// makes the index that follows valid.
bool Equals(const char* line, const char* word) { return Is(line, word) && line[std::strlen(word)] == 0; }

// The values after a keyword and its one separator character.
const char* After(const char* line, const char* keyword)
{
    const size_t k = std::strlen(keyword);
    // A line that ends right after the keyword gives an empty string, not a pointer past the
    // terminator; Count then returns 0 and a scan finds no values.
    return line[k] != 0 ? line + k + 1 : line + k;
}

// The values directly after a keyword (blanks before them are skipped by the number reads).
const char* RightAfter(const char* line, const char* keyword) { return line + std::strlen(keyword); }

int32_t Count(const char* line, const char* keyword) { return std::atoi(After(line, keyword)); }

void StoreVector(float out[3], float x, float y, float z)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// One slot kind of the newer layout: names, first slot number, how many, layout flags, extra
// value count and what else the slot sets.
enum ESlotEffect { kNoEffect, kBcPoint, kSsPoint, kMountFlag, kPackedValue };

// A row maps two letters and a one-based number to an index in the mesh's slot array, which is
// base + number - 1: "MI3" in the newer table is 4 + 3 - 1 = 6.
struct SSlotKind {
    char name[3];
    int32_t base;
    int32_t max;
    // The bits say which values follow in the line: 1 the position, 2 a second point, 4 an angle,
    // 8 another angle. ReadNewerSlot also stores them in the slot as valueFlags; ReadOlderSlot
    // does not use them.
    int32_t layout;
    // These come after the values announced by layout, so an "SL" line has 3 + 2 = 5 numbers.
    int32_t extras;
    ESlotEffect effect;
};

// The newer layout's table in its order; "BC1".."BC4" and the like are one row each family.
const SSlotKind kNewSlots[] = {
    {"PR", 46, 1, 3, 0, kNoEffect}, {"MV", 47, 1, 3, 0, kNoEffect}, {"LN", 48, 1, 3, 0, kNoEffect},
    {"BC", 0, 4, 7, 0, kBcPoint},   {"SC", 0, 4, 7, 0, kBcPoint},   {"MI", 4, 4, 3, 0, kMountFlag},
    {"SS", 8, 4, 3, 0, kSsPoint},   {"TR", 20, 4, 3, 0, kNoEffect}, {"WT", 32, 4, 1, 0, kNoEffect},
    {"HT", 24, 4, 1, 1, kNoEffect}, {"SM", 28, 4, 1, 0, kNoEffect}, {"CH", 36, 2, 1, 0, kNoEffect},
    {"ST", 38, 2, 1, 0, kNoEffect}, {"SE", 40, 2, 1, 0, kNoEffect}, {"SK", 42, 2, 1, 0, kNoEffect},
    {"IN", 44, 1, 1, 0, kNoEffect}, {"CE", 45, 1, 1, 0, kNoEffect}, {"SL", 49, 1, 1, 2, kPackedValue},
};

// The older layout's table: letters, highest number, first slot.
const SSlotKind kOldSlots[] = {
    {"PR", 46, 1, 0, 0, kNoEffect}, {"MV", 47, 1, 0, 0, kNoEffect}, {"LN", 48, 1, 0, 0, kNoEffect},
    {"BC", 0, 4, 0, 0, kBcPoint},   {"SC", 0, 4, 0, 0, kBcPoint},   {"MI", 4, 4, 0, 0, kMountFlag},
    {"SS", 8, 4, 0, 0, kSsPoint},   {"TR", 20, 4, 0, 0, kNoEffect}, {"WT", 32, 4, 0, 0, kNoEffect},
    {"HT", 24, 4, 0, 0, kNoEffect}, {"SM", 28, 4, 0, 0, kNoEffect}, {"CH", 36, 2, 0, 0, kNoEffect},
    {"FR", 36, 0, 0, 0, kNoEffect}, {"ST", 38, 2, 0, 0, kNoEffect}, {"SE", 40, 2, 0, 0, kNoEffect},
    {"SK", 42, 2, 0, 0, kNoEffect}, {"IN", 44, 1, 0, 0, kNoEffect}, {"CE", 45, 1, 0, 0, kNoEffect},
    {"SL", 49, 1, 0, 0, kNoEffect},
};

template <size_t N>
const SSlotKind* FindSlotKind(const SSlotKind (&table)[N], char a, char b)
{
    for (const SSlotKind& kind : table)
        if (Lower(kind.name[0]) == Lower(a) && Lower(kind.name[1]) == Lower(b))
            return &kind;
    // Null means that the letters are not in the table, which both slot readers treat as a failed
    // load.
    return nullptr;
}

// Turns a direction into 256 steps per full circle. The factor is negative because callers pass
// the file's y, while stored positions have y negated: dy = 1, dx = 0 gives about -64, which the
// mask wraps to 192.
uint8_t DirectionByte(float dy, float dx)
{
    return static_cast<uint8_t>(Truncate(std::atan2(dy, dx) * -128.0f / 3.14159f, -1000, 1000) & 0xFF);
}

// Reads by recursive descent: a method is entered with its keyword line in m_line and consumes the
// stream up to and including its closing brace. Because m_line is shared, counts and names must be
// taken from it before the next line is read. A false result passes straight up and ends the load.
class CTextReader {
public:
    CTextReader(CStream& stream, CMesh& mesh) : m_stream(stream), m_mesh(mesh) {}
    // The reader is a local of ReadMeshText, so the textures are released on a failed load too.
    // Entries may be null, hence the test.
    ~CTextReader()
    {
        for (CTexture* texture : m_state.materials)
            if (texture != nullptr)
                texture->Release();
    }

    bool Read(const char* firstLine);

private:
    bool NextLine() { return NextMeshLine(m_stream, m_line, kLineSize); }
    // The brace must be alone on its line. NextMeshLine removes blanks in front and control
    // characters at the end, but a trailing blank stays and makes the comparison fail.
    bool Expect(const char* brace) { return NextLine() && std::strcmp(m_line, brace) == 0; }

    bool ReadHeader();
    bool ReadMaterials();
    bool ReadObject(CMeshPart& part, int32_t depth);
    bool ReadVectors(int32_t count, const char* keyword, int values, std::vector<SVec3>* out3,
                     std::vector<SVec2>* out2);
    bool ReadFaces(int32_t count, SObjectLists& lists);
    bool ReadPatches(int32_t count, SObjectLists& lists);
    bool ReadSlots(int32_t count, CMeshPart& part);
    bool ReadNewerSlot(const char* values, CMeshPart& part);
    bool ReadOlderSlot(const char* values, CMeshPart& part);
    void ApplySlotEffect(const SSlotKind& kind, int32_t d, const float position[3], CMeshPart& part);
    bool ReadLights(int32_t count);
    bool ReadLight(const char* line);
    bool ReadWeights(CMeshPart& part);
    bool ReadAnimation(CMeshPart& part);
    bool ReadBones();

    bool Newer() const { return m_state.format > kOlderLayoutLast; }

    CStream& m_stream;
    CMesh& m_mesh;
    // Shared by the whole descent: the format number, the textures, the last part in the chain and
    // the count of objects closed since a part was last opened.
    SReaderState m_state;
    char m_line[kLineSize] = {};
    // Newer files do not number their lights, so these two counters supply the numbers, running on
    // over all Lights blocks of the mesh.
    int32_t m_spotLights = 0;
    int32_t m_omniLights = 0;
};

bool CTextReader::Read(const char* firstLine)
{
    std::strncpy(m_line, firstLine, kLineSize - 1);
    m_line[kLineSize - 1] = 0;
    m_state.last = &m_mesh.Root();
    // The header block is optional. Without it the first line must already be the Materials line,
    // and the format stays at the reader state's initial value.
    if (Equals(m_line, "Globals") || Equals(m_line, "Static")) {
        if (!ReadHeader() || !NextLine())
            return false;
    }
    m_mesh.formatNumber = static_cast<uint16_t>(m_state.format);
    if (!Is(m_line, "Materials") || !ReadMaterials())
        return false;
    m_state.nesting = 0;
    // A file that ends after its materials, or goes on with something other than an object, is
    // accepted here and leaves the root without content from the file.
    if (NextLine() && Is(m_line, "Object")) {
        m_mesh.Root().name = After(m_line, "Object");
        if (!ReadObject(m_mesh.Root(), 0))
            return false;
    }
    // Holds the objects closed after the last nested one was opened, the root included. For a root
    // with children A and B in a row it is 2: B and the root.
    m_mesh.closingCount = m_state.nesting;
    const float scale = RenderState().texCoordScale;
    // This has to wait until the objects are read, because the vertices it scales are in parts
    // that are built when an object closes.
    if (scale != 1)
        for (CMeshPart* part = &m_mesh.Root(); part != nullptr; part = part->next)
            for (SMeshVertex& vertex : part->vertices) {
                vertex.u *= scale;
                vertex.v *= scale;
            }
    // The root's flag stands for the whole mesh: ReadWeights sets it there as well as on the part
    // that has the weights.
    if ((m_mesh.Root().flags & kPartSkinned) != 0 && !PrepareSkin(m_mesh, m_state.rootWeld))
        return false;
    return true;
}

// The block must hold exactly one line, PlugIn, with a number from 1 to 65535. A missing number
// reads as 0 and fails.
bool CTextReader::ReadHeader()
{
    if (!Expect("{") || !NextLine() || !Is(m_line, "PlugIn"))
        return false;
    m_state.format = Count(m_line, "PlugIn");
    // The format number is kept in 16 bits.
    return m_state.format > 0 && m_state.format <= 0xFFFF && Expect("}");
}

bool CTextReader::ReadMaterials()
{
    const int32_t count = Count(m_line, "Materials");
    if (!Expect("{"))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!NextLine() || !Is(m_line, "Texture"))
            return false;
        // The result is added even when it is null, so a texture's place in the list is its place
        // in the file.
        m_state.materials.push_back(GetMeshTexture(After(m_line, "Texture")));
    }
    return Expect("}");
}

// Handles one object from its opening to its closing brace and calls itself for nested ones. The
// lists are local, so a nested object has its own and the outer object's data is still there
// afterwards. Sections may come in any order, but an unknown keyword fails the load.
bool CTextReader::ReadObject(CMeshPart& part, int32_t depth)
{
    if (!Expect("{"))
        return false;
    SObjectLists lists;
    for (;;) {
        if (!NextLine())
            return false;
        const char* line = m_line;
        bool ok = true;
        if (Is(line, "Position")) {
            float p[3] = {};
            CScan(After(line, "Position")).Reals(p, 3);
            // The file's y axis points the opposite way from the game's, so y is negated here as
            // it is for vertices, normals and slots.
            StoreVector(part.position, p[0], -p[1], p[2]);
        } else if (Is(line, "Barrel")) {
            // The result is cut to a whole number: 1.5708 gives 64, while 0.02 gives 0.81 and so
            // 0, which counts as no barrel value and leaves the flag unset.
            const int32_t barrel =
                Truncate(static_cast<float>(std::atof(After(line, "Barrel")) * 40.7436998462562), INT32_MIN, INT32_MAX);
            if (barrel != 0) {
                part.barrelValue = barrel;
                part.flags |= kPartBarrel;
            }
        } else if (Is(line, "ViewerFaced")) {
            if (Count(line, "ViewerFaced") != 0)
                part.flags |= kPartFacesViewer;
        } else if (Is(line, "Rotor")) {
            if (Count(line, "Rotor") != 0)
                part.flags |= kPartRotor;
        } else if (Is(line, "Screw")) {
        } else if (Is(line, "VertexList")) {
            ok = ReadVectors(Count(line, "VertexList"), "Vertex", 3, &lists.vertices, nullptr);
        } else if (Is(line, "Lights")) {
            ok = ReadLights(Count(line, "Lights"));
        } else if (Is(line, "UVVertexList")) {
            ok = ReadVectors(Count(line, "UVVertexList"), "UVVertex", 2, nullptr, &lists.uvs);
        } else if (Is(line, "NormalList")) {
            ok = ReadVectors(Count(line, "NormalList"), "Normal", 3, &lists.normals, nullptr);
        } else if (Is(line, "FaceList")) {
            ok = ReadFaces(Count(line, "FaceList"), lists);
        } else if (Is(line, "PatchFaceList")) {
            ok = ReadPatches(Count(line, "PatchFaceList"), lists);
        } else if (Is(line, "Boxes")) {
            ok = ReadMeshBoxes(m_stream, line, m_state.format, m_mesh);
        } else if (Is(line, "Slots")) {
            ok = ReadSlots(Count(line, "Slots"), part);
        } else if (Is(line, "Object")) {
            // The drawer saves at most 15 transforms.
            if (depth + 1 > kModelTransformStackDepth)
                return false;
            CMeshPart* nested = new CMeshPart;
            // Appending to the last part rather than to the parent makes one chain in file order;
            // the tree survives only in the close counts.
            m_state.last = m_state.last->Append(nested);
            // The low byte tells how many objects closed since the previous one opened. In root {
            // A { } B { } } A gets 0 and B gets 1, so B is a child of the root and not of A. The
            // limit tested at the end of this method keeps the count out of the other flag bits.
            nested->flags = kPartNested | static_cast<uint32_t>(m_state.nesting);
            nested->name = After(line, "Object");
            // The count starts again at 0 for the new object and must be reset after it is stored
            // above and before the recursion adds to it.
            m_state.nesting = 0;
            ok = ReadObject(*nested, depth + 1);
        } else if (std::strcmp(line, "}") == 0) {
            break;
        } else if (Is(line, "Animation")) {
            ok = ReadAnimation(part);
        } else if (Is(line, "WeightsList")) {
            ok = ReadWeights(part);
        } else if (Is(line, "BonesList")) {
            ok = ReadBones();
        } else {
            return false;
        }
        if (!ok)
            return false;
    }
    // Faces refer to vertices, texture coordinates and normals by index, and the lists may come in
    // any order, so parts are built only once the closing brace is reached. An object with patch
    // faces gets no parts from its face list.
    if (!lists.faces.empty() && lists.patchFaces == 0 && !BuildSectionParts(m_state, part, lists, depth == 0))
        return false;
    // The close count is kept in the part flags' low byte.
    if (++m_state.nesting > static_cast<int32_t>(kPartCloseMask))
        return false;
    return true;
}

// Exactly one of the two output lists is given. The count must match the lines in the block;
// numbers missing from a line stay 0. "Vertex 1,2,3" is stored as 1, -2, 3, while texture
// coordinates keep their sign.
bool CTextReader::ReadVectors(int32_t count, const char* keyword, int values, std::vector<SVec3>* out3,
                              std::vector<SVec2>* out2)
{
    if (!Expect("{"))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!NextLine() || !Is(m_line, keyword))
            return false;
        float v[3] = {};
        CScan(After(m_line, keyword)).Reals(v, values);
        if (out3 != nullptr)
            out3->push_back({v[0], -v[1], v[2]});
        else
            out2->push_back({v[0], v[1]});
    }
    return Expect("}");
}

bool CTextReader::ReadFaces(int32_t count, SObjectLists& lists)
{
    if (!Expect("{"))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!NextLine() || !Is(m_line, "Face"))
            return false;
        // Ten numbers are three vertex, three texture coordinate and three normal indices and the
        // material; an eleventh gives the flags. Seven are the same without texture coordinates.
        // With eight or nine the line is read as the short form and the rest is ignored.
        int32_t n[11] = {};
        const int read = CScan(After(m_line, "Face")).Ints(n, 11);
        STextFace face{};
        if (read >= 10) {
            for (int k = 0; k < 3; ++k) {
                face.vertex[k] = n[k];
                face.uv[k] = n[3 + k];
                face.normal[k] = n[6 + k];
            }
            face.material = n[9];
            face.flags = read == 11 ? n[10] : 0;
        } else if (read >= 7) {
            for (int k = 0; k < 3; ++k) {
                face.vertex[k] = n[k];
                // Since 0 is a valid index, -1 marks a corner without texture coordinates.
                face.uv[k] = -1;
                face.normal[k] = n[3 + k];
            }
            face.material = n[6];
        } else {
            return false;
        }
        lists.faces.push_back(face);
    }
    return Expect("}");
}

// Patch faces are checked for their 26 or 20 numbers and counted, but their values are not kept.
// The count matters to ReadObject, which builds no parts when it is above 0.
bool CTextReader::ReadPatches(int32_t count, SObjectLists& lists)
{
    if (!Expect("{"))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!NextLine())
            return false;
        const bool quad = Is(m_line, "QuadFace");
        if (!quad && !Is(m_line, "TriFace"))
            return false;
        int32_t n[26];
        const int wanted = quad ? 26 : 20;
        if (CScan(RightAfter(m_line, quad ? "QuadFace" : "TriFace")).Ints(n, wanted) < wanted)
            return false;
        ++lists.patchFaces;
    }
    return Expect("}");
}

bool CTextReader::ReadSlots(int32_t count, CMeshPart& part)
{
    if (!Expect("{"))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!NextLine() || !Is(m_line, "Slot"))
            return false;
        const char* values = After(m_line, "Slot");
        if (!(Newer() ? ReadNewerSlot(values, part) : ReadOlderSlot(values, part)))
            return false;
    }
    return Expect("}");
}

// Sets what a slot means outside the slot array. The number d is one-based and was checked against
// the row's maximum by both callers, so it is a valid index after subtracting 1. The points belong
// to the mesh, the mount flag to the part whose block has the slot.
void CTextReader::ApplySlotEffect(const SSlotKind& kind, int32_t d, const float position[3], CMeshPart& part)
{
    switch (kind.effect) {
    case kBcPoint:
        StoreVector(m_mesh.bcPoints[d - 1], position[0], -position[1], position[2]);
        break;
    case kSsPoint:
        StoreVector(m_mesh.ssPoints[d - 1], position[0], -position[1], position[2]);
        break;
    case kMountFlag:
        part.flags |= kPartMountSlot1 << (d - 1);
        break;
    default:
        break;
    }
}

// Table-driven: the row's layout decides which numbers are taken, in the order position, second
// point, angles, extras. Numbers missing at the end of the line count as 0.
bool CTextReader::ReadNewerSlot(const char* values, CMeshPart& part)
{
    // Two letters, then a digit and a comma, or the comma (or blank) at once.
    if (values[0] == 0 || values[1] == 0 || values[2] == 0)
        return false;
    const SSlotKind* kind = FindSlotKind(kNewSlots, values[0], values[1]);
    if (kind == nullptr)
        return false;
    // Without a digit the slot is number 1, so "PR,1,2,3" and "PR1,1,2,3" fill the same slot. A
    // digit 0 is refused below.
    int32_t d = 1;
    const char* numbers = values + 3;
    if (values[2] >= '0' && values[2] <= '9') {
        d = values[2] - '0';
        numbers = values[3] == ',' ? values + 4 : values + 3;
    }
    if (d < 1 || d > kind->max)
        return false;
    float r[13] = {};
    CScan scan(numbers);
    scan.Reals(r, 3);
    // Index of the next free entry in r. It moves only for values the layout has, so the extras
    // follow directly: they begin at r[3] for layout 1 and at r[6] for layout 3.
    int next = 3;
    float* second = nullptr;
    float* angle = nullptr;
    float* angle2 = nullptr;
    if ((kind->layout & 3) == 3) {
        second = r + next;
        scan.Reals(second, 3);
        next += 3;
    }
    if ((kind->layout & 7) == 7)
        scan.Reals(angle = r + next++, 1);
    if ((kind->layout & 0xB) == 0xB)
        scan.Reals(angle2 = r + next++, 1);
    float* extras = r + next;
    scan.Reals(extras, kind->extras);

    SMeshSlot& slot = m_mesh.slots[kind->base + d - 1];
    // Slots belong to the mesh, not to the part. Clearing first means that a later line for the
    // same slot replaces the earlier one completely.
    slot = SMeshSlot{};
    slot.valueFlags = kind->layout;
    slot.extraCount = static_cast<uint8_t>(kind->extras);
    // The value for rows without an angle; it is what 180 degrees converts to in the formula
    // below.
    slot.angle = 128;
    // Positions are fixed point with 8 bits of fraction: 1.5 is stored as 384, and as -384 for y
    // because of the turned axis.
    slot.position[0] = TruncateShort(r[0] * 256);
    slot.position[1] = TruncateShort(r[1] * -256);
    slot.position[2] = TruncateShort(r[2] * 256);
    if (second != nullptr) {
        slot.target[0] = TruncateShort(second[0] * 256);
        slot.target[1] = TruncateShort(second[1] * -256);
        slot.target[2] = TruncateShort(second[2] * 256);
        // Uses the file's y values, not the negated ones stored above; DirectionByte makes the
        // turn itself.
        slot.direction = DirectionByte(second[1] - r[1], second[0] - r[0]);
    }
    // Degrees to 256 steps per circle: 90 gives 64, and -90 gives -64, which the mask wraps to
    // 192.
    if (angle != nullptr)
        slot.angle = static_cast<uint8_t>((Truncate(*angle, -100000, 100000) * 128 / 180) & 0xFF);
    if (angle2 != nullptr)
        slot.angle2 = static_cast<uint8_t>((Truncate(*angle2, -100000, 100000) * 128 / 180) & 0xFF);
    for (int i = 0; i < kind->extras; ++i)
        slot.extra[i] = extras[i];
    // Two fixed-point values share 32 bits, the first in the low half: 1.5 and 2 give 384 and 512,
    // together 0x02000180. The mask keeps the sign bits of a negative first value out of the upper
    // half.
    if (kind->effect == kPackedValue)
        slot.packedValue =
            static_cast<int32_t>((static_cast<uint32_t>(Truncate(extras[0] * 256, -32768, 32767)) & 0xFFFF) |
                                 static_cast<uint32_t>(Truncate(extras[1] * 256, -32768, 32767)) << 16);
    ApplySlotEffect(*kind, d, r, part);
    return true;
}

// Here the number is a field of its own after the letters, as in "BC,2,...", and the count of
// numbers found, not the table, decides what follows the two points.
bool CTextReader::ReadOlderSlot(const char* values, CMeshPart& part)
{
    if (values[0] == 0 || values[1] == 0 || values[2] != ',')
        return false;
    const SSlotKind* kind = FindSlotKind(kOldSlots, values[0], values[1]);
    CScan scan(values + 3);
    int32_t n = 0;
    if (kind == nullptr || !scan.Int(n))
        return false;
    // Kinds that exist once may be numbered 0 or 1 in the file; both mean the first slot.
    if (n == 0 && kind->max == 1)
        n = 1;
    if (n < 1 || n > kind->max)
        return false;
    float r[9] = {};
    const int reals = scan.Reals(r, 9);
    SMeshSlot& slot = m_mesh.slots[kind->base + n - 1];
    slot = SMeshSlot{};
    slot.position[0] = TruncateShort(r[0] * 256);
    slot.position[1] = TruncateShort(r[1] * -256);
    slot.position[2] = TruncateShort(r[2] * 256);
    slot.direction = DirectionByte(r[4] - r[1], r[3] - r[0]);
    // Nine values: none after the second point; ten: an angle; eleven: the two packed values.
    slot.angle = reals == 7 ? static_cast<uint8_t>(Truncate(r[6] * 128 / 3.1415927f, -100000, 100000) & 0xFF) : 128;
    if (reals >= 8)
        slot.packedValue = Truncate(r[6] * 256, -32768, 32767) + Truncate(r[7] * 256, -32768, 32767) * 65536;
    ApplySlotEffect(*kind, n, r, part);
    return true;
}

bool CTextReader::ReadLights(int32_t count)
{
    if (!Expect("{"))
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (!NextLine() || !ReadLight(m_line))
            return false;
    return Expect("}");
}

// Takes a position whose y is already negated, as stored in the light, so the sign is not changed
// again. The slot's other fields keep their values.
void PlaceLightSlot(SMeshSlot& slot, const float position[3])
{
    slot.position[0] = TruncateShort(position[0] * 256);
    slot.position[1] = TruncateShort(position[1] * 256);
    slot.position[2] = TruncateShort(position[2] * 256);
}

// The derived values of a spot light from its file values (y as the file has it).
void FillSpotLight(SMeshSpotLight& light, const float p[3], const float target[3], const float color[3], float cone,
                   float radiusCone, float intensity)
{
    const float dx = std::fabs(target[0] - p[0]), dy = std::fabs(target[1] - p[1]), dz = std::fabs(target[2] - p[2]);
    // The distance is estimated without a square root: the largest difference plus half the middle
    // one plus a quarter of the smallest. For 3, 4 and 12 that is 12 + 2 + 0.75 = 14.75, where the
    // exact length is 13.
    const float high = std::fmax(dx, std::fmax(dy, dz)), low = std::fmin(dx, std::fmin(dy, dz));
    const float middle = dx + dy + dz - high - low;
    StoreVector(light.position, p[0], -p[1], p[2]);
    StoreVector(light.color, color[0], color[1], color[2]);
    light.length = high + middle / 2 + low / 4;
    light.direction = Truncate(std::atan2(target[1] - p[1], target[0] - p[0]) * 40.7437f, -1000, 1000) & 0xFF;
    // The cone is the full opening angle in radians, hence the half: 1.5708 gives a tangent of 1.
    light.halfConeTangent = std::tan(cone / 2);
    light.coneRadius = light.length * radiusCone * 0.5f;
    const float horizontal = std::fmax(dx, dy) + std::fmin(dx, dy) / 2;
    light.slope = dx * dx + dy * dy < 0.001f ? (target[1] - p[1]) * 10000 : (target[2] - p[2]) / horizontal;
    light.intensity = intensity;
}

// Lines with too few numbers are skipped and the load goes on; an unknown keyword or a light
// number outside 1 to 4 fails it.
bool CTextReader::ReadLight(const char* line)
{
    const bool spot = Is(line, "Light");
    if (!spot && !Is(line, "Omni"))
        return false;
    const char* values = After(line, spot ? "Light" : "Omni");
    float v[13] = {};
    int32_t k = 0;
    int read = 0;
    if (Newer()) {
        // Four characters (a name, not used), a comma, then the numbers.
        if (std::strlen(values) < 5 || values[4] != ',')
            return true;
        read = CScan(values + 5).Reals(v, spot ? 11 : 7);
        if (read < (spot ? 11 : 7))
            return true;
        // Counted only after the numbers proved complete, so a skipped line does not use up one of
        // the four lights.
        k = spot ? ++m_spotLights : ++m_omniLights;
    } else {
        CScan scan(values);
        if (!scan.Int(k))
            return true;
        read = scan.Reals(v, spot ? 12 : 7);
        if (read < (spot ? 12 : 7))
            return true;
    }
    // A mesh holds four lights of each kind.
    if (k < 1 || k > 4)
        return false;
    if (spot) {
        SMeshSpotLight& light = m_mesh.spotLights[k - 1];
        if (Newer()) // x y z, target, colour, cone, intensity
            FillSpotLight(light, v, v + 3, v + 6, v[9], v[9], v[10]);
        else // x y z, target, cone, cone 2, intensity, colour
            FillSpotLight(light, v, v + 3, v + 9, v[6], v[7], v[8]);
        // Spot lights 1 to 4 take slots 12 to 15 and omni lights slots 16 to 19, the gap the slot
        // tables leave between "SS" and "TR".
        PlaceLightSlot(m_mesh.slots[11 + k], light.position);
    } else {
        SMeshOmniLight& light = m_mesh.omniLights[k - 1];
        StoreVector(light.position, v[0], -v[1], v[2]);
        if (Newer()) { // x y z, colour, range
            StoreVector(light.color, v[3], v[4], v[5]);
            light.range = v[6];
        } else { // x y z, range, colour
            light.range = v[3];
            StoreVector(light.color, v[4], v[5], v[6]);
        }
        PlaceLightSlot(m_mesh.slots[15 + k], light.position);
    }
    return true;
}

bool CTextReader::ReadWeights(CMeshPart& part)
{
    // Must be read before Expect, which overwrites m_line.
    const int32_t count = Count(m_line, "WeightsList");
    if (!Expect("{"))
        return false;
    part.flags |= kPartSkinned;
    // Read looks at the root's flag alone to decide whether the skin has to be prepared.
    m_mesh.Root().flags |= kPartSkinned;
    part.skinVertexIndices.RemoveAll();
    part.skinWeights.RemoveAll();
    // Entries the file does not fill would add nothing (weight 0): only the lines read are kept.
    for (;;) {
        if (!NextLine())
            return false;
        if (!Is(m_line, "Weight"))
            return std::strcmp(m_line, "}") == 0;
        // The announced count is an upper limit: more lines fail the load, fewer are accepted. The
        // two arrays grow together, so an index means the same entry in both.
        if (part.skinVertexIndices.GetCount() >= count)
            return false;
        CScan scan(RightAfter(m_line, "Weight"));
        int32_t vertex = 0;
        float weight = 0;
        if (!scan.Int(vertex) || !scan.Real(weight))
            return false;
        part.skinVertexIndices.Add(vertex);
        part.skinWeights.Add(weight);
    }
}

// The rotation of a key at frame f after the previous one: the accumulated rotation S turned
// about the key's axis by its angle in (f - p) equal steps; each step's frame gets F S F.
class CRotationKeys {
public:
    explicit CRotationKeys(CMeshPart& part) : m_keys(part.rotationKeys) {}

    bool Add(int32_t frame, int32_t length, const float axis[3], float angle)
    {
        // Keys must come in rising frame order inside the animation's length; a repeated frame
        // fails. This also keeps the indices below within the array, which is grown to that
        // length.
        if (frame < 0 || frame >= length || (m_previous >= 0 && frame <= m_previous))
            return false;
        if (m_keys.GetCount() < length) {
            const int32_t old = m_keys.GetCount();
            m_keys.SetSize(length);
            for (int32_t i = old; i < length; ++i)
                StoreKey(m_keys[i], SMatrix44());
        }
        // Frame 0 has no earlier frame to turn from, so its axis and angle are not used and the
        // accumulated rotation is stored as it is.
        if (frame == 0) {
            StoreKey(m_keys[0], m_turn);
            m_previous = 0;
            return true;
        }
        // A first key after frame 0 is spread from frame 0 on: at frame 10 it fills frames 1 to
        // 10. After a key at 10, one at 14 with an angle of 0.8 turns by 0.2 in each of frames 11
        // to 14.
        const int32_t from = m_previous < 0 ? 0 : m_previous;
        const float x = axis[0], y = axis[1], z = axis[2];
        // For an axis along z the yaw would come from rounding noise in x and y, so it is fixed at
        // 0. Only the axis direction enters these formulas; its length does not matter.
        const float yaw = std::fabs(x) <= 1e-6f && std::fabs(y) <= 1e-6f ? 0.0f : std::atan2(y, x);
        const float pitch = std::atan2(-z, std::sqrt(x * x + y * y));
        SMatrix44 step;
        step.RotateZ(yaw);
        step.RotateY(pitch);
        step.RotateX(-angle / static_cast<float>(frame - from));
        step.RotateY(-pitch);
        step.RotateZ(-yaw);
        for (int32_t f = from + 1; f <= frame; ++f) {
            // The angle is relative to the previous key, so the rotation is carried on from key to
            // key and not started afresh.
            m_turn = Product(m_turn, step);
            StoreKey(m_keys[f], m_turn);
        }
        m_previous = frame;
        return true;
    }

private:
    static SMatrix44 Product(const SMatrix44& a, const SMatrix44& b)
    {
        SMatrix44 out;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                out.m[r][c] =
                    a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] + a.m[r][3] * b.m[3][c];
        return out;
    }
    // F S F with F = diag(1, -1, 1, 1): the file's y axis turned into the game's.
    static void StoreKey(SMeshKeyMatrix& key, const SMatrix44& s)
    {
        static const float f[4] = {1, -1, 1, 1};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                key.value[r * 4 + c] = f[r] * s.m[r][c] * f[c];
    }

    CDynArray<SMeshKeyMatrix>& m_keys;
    SMatrix44 m_turn;
    // -1 means that no key has been added yet; 0 would be taken for a key at frame 0.
    int32_t m_previous = -1;
};

// Translation and scale keys: each key appends the values from the previous key's frame to its
// own, on a straight line (translations) or a geometric one (scales).
bool AddVectorKeys(CDynArray<SMeshKeyVector>& keys, int32_t& previous, int32_t frame, int32_t length,
                   const float value[3], bool geometric)
{
    if (frame < 0 || frame >= length || frame <= previous)
        return false;
    // What a first key starts from: no shift for translations, factor 1 for scales.
    const float start[3] = {geometric ? 1.0f : 0.0f, geometric ? 1.0f : 0.0f, geometric ? 1.0f : 0.0f};
    const float* from = keys.IsEmpty() ? start : keys[keys.GetCount() - 1].value;
    float base[3] = {from[0], from[1], from[2]};
    // With previous at -1 a first key at frame 3 makes four entries, for frames 0 to 3. A
    // translation of 8 gives 2, 4, 6, 8; a scale of 16 gives 2, 4, 8, 16.
    const int32_t steps = frame - previous;
    for (int32_t j = 1; j <= steps; ++j) {
        SMeshKeyVector key;
        const float t = static_cast<float>(j) / static_cast<float>(steps);
        // The last step takes the file's value itself, so rounding in the interpolation does not
        // shift the key or carry over into the next one.
        for (int c = 0; c < 3; ++c)
            key.value[c] = j == steps ? value[c]
                                      : (geometric ? base[c] * std::pow(value[c] / base[c], t)
                                                   : base[c] + (value[c] - base[c]) * t);
        keys.Add(key);
    }
    previous = frame;
    return true;
}

bool CTextReader::ReadAnimation(CMeshPart& part)
{
    CScan header(After(m_line, "Animation"));
    int32_t index = 0, length = 0;
    header.Int(index);
    header.Int(length);
    // Four animations, each with a 16-bit length.
    if (index < 0 || index > 3 || length < 0 || length > 0xFFFF || !Expect("{"))
        return false;
    part.animationIndex = index;
    m_mesh.animationLengths[index] = static_cast<uint16_t>(length);
    // Lives for one Animation block, so rotation accumulates over the keys of that block and
    // starts anew in the next.
    CRotationKeys rotations(part);
    int32_t lastTranslation = -1, lastScale = -1;
    for (;;) {
        if (!NextLine())
            return false;
        const char* line = m_line;
        if (std::strcmp(line, "}") == 0)
            return true;
        int32_t frame = 0;
        float v[4] = {};
        bool ok = true;
        if (Is(line, "TcbRotation")) {
            CScan scan(After(line, "TcbRotation"));
            ok = scan.Int(frame) && scan.Reals(v, 4) >= 0 && rotations.Add(frame, length, v, v[3]);
        } else if (Is(line, "Translation")) {
            CScan scan(RightAfter(line, "Translation"));
            scan.Int(frame);
            scan.Reals(v, 3);
            // Translations are turned to the game's y axis here; rotations get this in StoreKey,
            // and scale factors are the same in both directions of an axis.
            v[1] = -v[1];
            ok = AddVectorKeys(part.translationKeys, lastTranslation, frame, length, v, false);
        } else if (Is(line, "TcbScale")) {
            CScan scan(After(line, "TcbScale"));
            scan.Int(frame);
            scan.Reals(v, 3);
            ok = AddVectorKeys(part.scaleKeys, lastScale, frame, length, v, true);
        } else if (!Is(line, "Texture")) {
            // Texture lines are passed over without effect; other keywords fail the load.
            return false;
        }
        if (!ok)
            return false;
    }
}

// Checks that the block holds nothing but Bone lines and skips them; no bone data is kept.
bool CTextReader::ReadBones()
{
    if (!Expect("{"))
        return false;
    for (;;) {
        if (!NextLine())
            return false;
        if (std::strcmp(m_line, "}") == 0)
            return true;
        if (!Is(m_line, "Bone"))
            return false;
    }
}

} // namespace

// Returns the line without blanks and tabs in front and without control characters, such as a
// carriage return, at the end. An empty line comes back as an empty string and counts as a line,
// so it fails where a keyword or brace is expected. False means that the stream gave no line.
bool NextMeshLine(CStream& stream, char* line, int size)
{
    char buffer[kLineSize];
    if (!stream.ReadLine(buffer, kLineSize, '\n').IsGood())
        return false;
    const char* start = buffer;
    while (*start == ' ' || *start == '\t')
        ++start;
    size_t length = std::strlen(start);
    while (length > 0 && static_cast<unsigned char>(start[length - 1]) >= 1 &&
           static_cast<unsigned char>(start[length - 1]) <= 31)
        --length;
    // Text longer than the caller's buffer is cut, with one byte left for the terminating zero.
    const size_t kept = length < static_cast<size_t>(size - 1) ? length : static_cast<size_t>(size - 1);
    std::memmove(line, start, kept);
    line[kept] = 0;
    return true;
}

// Works outside the reader class, so the format comes as a parameter and lines go into a buffer of
// its own. Two boxes on the same cell leave the height and sides of the later one.
bool ReadMeshBoxes(CStream& stream, const char* boxesLine, int32_t format, CMeshBase& mesh)
{
    const int32_t count = Count(boxesLine, "Boxes");
    char line[kLineSize];
    if (!NextMeshLine(stream, line, kLineSize) || std::strcmp(line, "{") != 0)
        return false;
    const bool newer = format > kOlderLayoutLast;
    for (int32_t i = 0; i < count; ++i) {
        if (!NextMeshLine(stream, line, kLineSize) || !Is(line, "Box"))
            return false;
        CScan scan(After(line, "Box"));
        float p[3] = {};
        scan.Reals(p, 3);
        int32_t n[9] = {};
        int32_t s[4] = {};
        if (newer) {
            scan.Ints(n, 9);
            // Newer lines have nine numbers, of which four are used, put into the order in which
            // older lines give the sides.
            s[0] = n[6];
            s[1] = n[0];
            s[2] = n[2];
            s[3] = n[8];
        } else {
            scan.Ints(s, 4);
        }
        // The file's y runs from 0 down to -3, so x = 2, y = -1 gives cell 2 + 4 = 6. The limits
        // of 1000 keep the arithmetic from overflowing on wild input.
        const int32_t cell = Truncate(p[0], -1000, 1000) - 4 * Truncate(p[1], -1000, 1000);
        // The footprint has 4 x 4 cells.
        if (cell < 0 || cell > 15)
            return false;
        // Cell 0 is the highest of the 16 bits: cell 6 sets bit 9, which is 0x200.
        mesh.footprintMask |= 1 << (15 - cell);
        mesh.boxHeights[cell] = TruncateShort(p[2] * 256);
        mesh.boxSides[cell] =
            static_cast<uint8_t>((s[0] != 0 ? 1 : 0) | (s[1] != 0 ? 2 : 0) | (s[2] != 0 ? 4 : 0) | (s[3] != 0 ? 8 : 0));
    }
    return NextMeshLine(stream, line, kLineSize) && std::strcmp(line, "}") == 0;
}

// The caller has already read the first line and passes it in; the stream stands after it. The
// reader writes straight into the mesh, so after a false result the mesh may be partly filled.
bool ReadMeshText(CStream& stream, const char* firstLine, CMesh& mesh)
{
    CTextReader reader(stream, mesh);
    // The nesting test relies on the close counts the reader stored, so it runs only after a
    // complete read.
    return reader.Read(firstLine) && mesh.HasSoundNesting();
}
