// The text form of an effect mesh:
//
//   Dynamic
//   {  ... skipped up to the first line "}" ...  }
//   Object <name>
//   {
//     Type, Mesh, Alpha, Layer, Scale, LightType, Frames, Time, Width2, Width, Size2, Size, Light,
//     Color, Additive, Position2, Position, Object (a nested child block), Texture
//   }
//   [Boxes <n> { ... }]
//
// Keywords are prefixes compared without regard to case (the first of the list above that
// matches wins); the value starts after the keyword and one separator character. Numbers are
// separated by commas. Every y of a position is negated.

#include <cstdlib>
#include <cstring>

#include "core/io/streams/stream.h"
#include "render/render_state.h"
#include "render/textures/texture.h"
#include "scene/mesh/effect_mesh.h"
#include "scene/mesh/mesh_text.h"
#include "scene/mesh/mesh_text_local.h"

namespace {

constexpr int kLineSize = 1024;

char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWith(const char* line, const char* keyword)
{
    for (; *keyword != 0; ++line, ++keyword)
        if (LowerChar(*line) != LowerChar(*keyword))
            return false;
    return true;
}

bool SameWord(const char* a, const char* b) { return StartsWith(a, b) && a[std::strlen(b)] == 0; }

// The value after a keyword and its one separator (nothing when the line ends at the keyword).
const char* ValueOf(const char* line, const char* keyword)
{
    const size_t k = std::strlen(keyword);
    return line[k] != 0 ? line + k + 1 : line + k;
}

struct SKindName {
    const char* text;
    int32_t kind;
};
const SKindName kKindNames[] = {
    {"Explosion", kEffectExplosion},
    {"Track", kEffectTrack},
    {"ScaleableObject", kEffectScaleableObject},
    {"MappedExplosion", kEffectMappedExplosion},
    {"FlatExplosion", kEffectFlatExplosion},
    {"Laser", kEffectLaser},
    {"LaserWall", kEffectLaserWall},
    {"Shockwave", kEffectShockwave},
    {"line", kEffectLine},
    {"ElectricalCannon", kEffectElectricalCannon},
    {"Lighting", kEffectLighting},
    {"Smoke", kEffectSmoke},
    {"Kilwater", kEffectKilwater},
};
const SKindName kLightNames[] = {
    {"Const", kEffectLightConst},
    {"Pyramid", kEffectLightPyramid},
    {"Trapezium", kEffectLightTrapezium},
    {"Random", kEffectLightRandom},
};

template <size_t N>
bool FindName(const SKindName (&names)[N], const char* text, int32_t& out)
{
    for (const SKindName& name : names)
        if (SameWord(text, name.text)) {
            out = name.kind;
            return true;
        }
    return false;
}

int32_t DefaultLayer(int32_t kind)
{
    switch (kind) {
    case kEffectMappedExplosion:
        return 6;
    case kEffectTrack:
        return 2;
    case kEffectKilwater:
        return 8;
    default:
        return 10;
    }
}

void SetRect(float out[4], float left, float top, float right, float bottom)
{
    out[0] = left;
    out[1] = top;
    out[2] = right;
    out[3] = bottom;
}

void SetDefaults(CEffectMesh& e)
{
    SetRect(e.startRect, -0.25f, 0.25f, 0.25f, -0.25f);
    SetRect(e.endRect, -0.25f, 0.25f, 0.25f, -0.25f);
    e.depthOffset = e.halfWidth = 0.25f;
    e.color[0] = e.color[1] = e.color[2] = 1.0f;
    e.lightScale = 1.0f;
    e.alphaStart = e.alphaEnd = 1.0f;
    e.layer = -1;
}

// One value line of an object block; false fails the file.
bool ReadValueLine(const char* line, CEffectMesh& e)
{
    using meshtext::CScan;
    float f[5] = {};
    int32_t n[5] = {};
    if (StartsWith(line, "Type"))
        return FindName(kKindNames, ValueOf(line, "Type"), e.effectKind);
    if (StartsWith(line, "Mesh")) {
        e.meshName = ValueOf(line, "Mesh");
        return true;
    }
    if (StartsWith(line, "Alpha")) {
        CScan scan(ValueOf(line, "Alpha"));
        if (scan.Reals(f, 2) < 2)
            return false;
        e.alphaStart = f[0];
        e.alphaEnd = f[1];
        if (scan.Int(n[0]))
            e.alphaByLife = n[0];
        return true;
    }
    if (StartsWith(line, "Layer")) {
        CScan scan(ValueOf(line, "Layer"));
        if (!scan.Int(n[0]))
            return false;
        e.layer = n[0];
        return true;
    }
    if (StartsWith(line, "Scale")) {
        if (CScan(ValueOf(line, "Scale")).Reals(f, 2) < 2)
            return false;
        e.scaleStart = f[0];
        e.scaleEnd = f[1];
        return true;
    }
    if (StartsWith(line, "LightType")) {
        FindName(kLightNames, ValueOf(line, "LightType"), e.lightType); // unknown texts change nothing
        return true;
    }
    if (StartsWith(line, "Frames")) {
        if (CScan(ValueOf(line, "Frames")).Ints(n, 5) < 5)
            return false;
        e.firstFrame = n[0];
        e.frameCount = static_cast<int32_t>(static_cast<int64_t>(n[1]) - n[0] + 1);
        e.framePeriod = n[2];
        e.frameColumns = n[3];
        e.frameRows = n[4];
        // A looping animation cycles through its frames: without one it has nothing to show.
        if (e.framePeriod != 0 && e.frameCount < 1)
            return false;
        // Without columns or rows the whole texture is one cell.
        e.cellWidth = e.frameColumns > 0 ? 1.0f / static_cast<float>(e.frameColumns) : 1.0f;
        e.cellHeight = e.frameRows > 0 ? 1.0f / static_cast<float>(e.frameRows) : 1.0f;
        return true;
    }
    if (StartsWith(line, "Time")) {
        if (CScan(ValueOf(line, "Time")).Reals(f, 2) < 2)
            return false;
        e.windowStart = meshtext::Truncate(f[0] * 1000.0f, INT32_MIN, INT32_MAX);
        e.windowEndGap = meshtext::Truncate((1.0f - f[1]) * 1000.0f, INT32_MIN, INT32_MAX);
        return true;
    }
    if (StartsWith(line, "Width2")) {
        if (CScan(ValueOf(line, "Width2")).Reals(f, 1) < 1)
            return false;
        SetRect(e.endRect, -f[0] / 2, f[0] / 2, f[0] / 2, -f[0] / 2);
        return true;
    }
    if (StartsWith(line, "Width")) {
        if (CScan(ValueOf(line, "Width")).Reals(f, 1) < 1)
            return false;
        SetRect(e.startRect, -f[0] / 2, f[0] / 2, f[0] / 2, -f[0] / 2);
        SetRect(e.endRect, -f[0] / 2, f[0] / 2, f[0] / 2, -f[0] / 2);
        e.depthOffset = e.halfWidth = f[0] / 2;
        return true;
    }
    if (StartsWith(line, "Size2")) {
        if (CScan(ValueOf(line, "Size2")).Reals(f, 4) < 4)
            return false;
        SetRect(e.endRect, f[0], f[1], f[2], f[3]);
        return true;
    }
    if (StartsWith(line, "Size")) {
        if (CScan(ValueOf(line, "Size")).Reals(f, 5) < 5)
            return false;
        SetRect(e.startRect, f[0], f[1], f[2], f[3]);
        SetRect(e.endRect, f[0], f[1], f[2], f[3]);
        e.depthOffset = f[4];
        e.halfWidth = (f[2] - f[0]) / 2;
        return true;
    }
    if (StartsWith(line, "Light")) {
        if (CScan(ValueOf(line, "Light")).Reals(f, 4) < 4)
            return false;
        for (int c = 0; c < 3; ++c)
            e.lightColor[c] = f[c] * f[3];
        return true;
    }
    if (StartsWith(line, "Color")) {
        if (CScan(ValueOf(line, "Color")).Reals(f, 4) < 4)
            return false;
        for (int c = 0; c < 3; ++c)
            e.color[c] = f[c];
        e.lightScale = f[3];
        return true;
    }
    if (StartsWith(line, "Additive")) {
        e.additive = std::atoi(ValueOf(line, "Additive"));
        return true;
    }
    if (StartsWith(line, "Position2")) {
        CScan(ValueOf(line, "Position2")).Reals(f, 3);
        e.endPosition[0] = f[0];
        e.endPosition[1] = -f[1];
        e.endPosition[2] = f[2];
        return true;
    }
    if (StartsWith(line, "Position")) {
        CScan(ValueOf(line, "Position")).Reals(f, 3);
        e.startPosition[0] = e.endPosition[0] = f[0];
        e.startPosition[1] = e.endPosition[1] = -f[1];
        e.startPosition[2] = e.endPosition[2] = f[2];
        return true;
    }
    if (StartsWith(line, "Texture")) {
        e.SetTexture(LookUpEffectTexture(ValueOf(line, "Texture")));
        return true;
    }
    return false;
}

} // namespace

bool ReadEffectObject(CStream& stream, const char* currentLine, CEffectMesh& effect, int32_t depth)
{
    SetDefaults(effect);
    if (StartsWith(currentLine, "Object")) {
        char line[kLineSize];
        if (!NextMeshLine(stream, line, kLineSize) || std::strcmp(line, "{") != 0)
            return false;
        for (;;) {
            // The end of the input inside the block is an error like any line that is no keyword.
            if (!NextMeshLine(stream, line, kLineSize))
                return false;
            if (std::strcmp(line, "}") == 0)
                break;
            if (StartsWith(line, "Object")) {
                // Children are drawn inside their parent's saved transform: no deeper than the
                // stack. A child that fails fails the file: its remaining lines would otherwise be
                // read as the parent's.
                if (depth + 1 > kModelTransformStackDepth)
                    return false;
                CEffectMesh* child = new CEffectMesh;
                effect.AddChild(child);
                if (!ReadEffectObject(stream, line, *child, depth + 1))
                    return false;
                continue;
            }
            if (!ReadValueLine(line, effect))
                return false;
        }
    }
    if (effect.layer == -1)
        effect.layer = DefaultLayer(effect.effectKind);
    return true;
}

bool ReadEffectMesh(CStream& stream, CEffectMesh& effect)
{
    char line[kLineSize];
    if (!NextMeshLine(stream, line, kLineSize) || !SameWord(line, "Dynamic"))
        return false;
    return ReadEffectMeshBody(stream, effect);
}

bool ReadEffectMeshBody(CStream& stream, CEffectMesh& effect)
{
    char line[kLineSize];
    if (!NextMeshLine(stream, line, kLineSize) || std::strcmp(line, "{") != 0)
        return false;
    // The block is skipped unread; a file that ends inside it is cut short.
    do {
        if (!NextMeshLine(stream, line, kLineSize))
            return false;
    } while (std::strcmp(line, "}") != 0);
    if (!NextMeshLine(stream, line, kLineSize))
        line[0] = 0;
    if (StartsWith(line, "Materials"))
        return false;
    if (StartsWith(line, "Object") && !ReadEffectObject(stream, line, effect, 0))
        return false;
    if (!NextMeshLine(stream, line, kLineSize))
        return true;
    if (StartsWith(line, "Boxes"))
        return ReadMeshBoxes(stream, line, 0, effect);
    return true;
}
