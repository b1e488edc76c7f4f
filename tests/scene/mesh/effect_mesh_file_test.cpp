// Effect mesh files: the text form's keywords, defaults and refusals, nesting, the binary round
// trip with children and texture, the footprint words, the cache's choice of CEffectMesh, and
// fuzzing of both readers down to nested blocks.
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/io/files/file_system.h"
#include "core/io/streams/memory_stream.h"
#include "render/textures/texture.h"
#include "scene/mesh/effect_mesh.h"
#include "scene/mesh/mesh_cache.h"
#include "support/fuzz.h"
#include "support/owned_stream.h"
#include "support/temp_dir.h"

namespace effect_mesh_file_test {

namespace {

// Returns null when the reader refuses the text, so a test tells "read" from "refused" by the
// pointer alone; a partly filled effect is destroyed here and never reaches a test.
std::unique_ptr<CEffectMesh> Parse(const std::string& text)
{
    testsupport::COwnedStream stream(text);
    auto effect = std::make_unique<CEffectMesh>();
    if (!ReadEffectMesh(stream, *effect))
        return nullptr;
    return effect;
}

// A file with one object block of the given lines.
std::string Effect(const std::string& lines, const std::string& after = "")
{
    // The junk line in the first block shows that its contents are skipped. Since "}" has to start
    // its own line, a non-empty lines argument must end with a newline. The after text follows the
    // object's closing brace, which is where Boxes blocks go.
    return "Dynamic\n{\nanything at all\n}\nObject Fire\n{\n" + lines + "}\n" + after;
}

// The order is left, top, right, bottom with y pointing up, so a centred rectangle of half size 1
// reads -1, 1, 1, -1.
void ExpectRect(const float r[4], float left, float top, float right, float bottom)
{
    EXPECT_FLOAT_EQ(r[0], left);
    EXPECT_FLOAT_EQ(r[1], top);
    EXPECT_FLOAT_EQ(r[2], right);
    EXPECT_FLOAT_EQ(r[3], bottom);
}

// Saves into memory and returns a copy of the bytes. The inner scope ends the stream before block
// and length are read, and the block is then owned here, so it has to be freed.
std::string Save(const CEffectMesh& effect)
{
    void* block = nullptr;
    int length = 0;
    {
        CMemoryStream stream(&block, &length, kStreamWrite);
        EXPECT_TRUE(effect.Save(stream));
    }
    std::string bytes(static_cast<char*>(block), static_cast<size_t>(length));
    std::free(block);
    return bytes;
}

// The binary counterpart of Parse: null means the record was refused.
std::unique_ptr<CEffectMesh> Load(const std::string& bytes)
{
    testsupport::COwnedStream stream(bytes);
    auto effect = std::make_unique<CEffectMesh>();
    if (!effect->Load(stream))
        return nullptr;
    return effect;
}

// Keeps one texture alive under the name that "Texture Fire.tex" resolves to, so tests can compare
// GetTexture() with the pointer itself. The folders are global state, hence the clearing in
// TearDown.
class EffectMeshFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMainMeshTextureFolder("Textures");
        // The name must be the folder set above, a backslash and the file name; with any other
        // name the lookup of "Fire.tex" would not arrive at this object.
        fire = CreateTexture(1, 1, 1, 0, "Textures\\Fire.tex");
    }
    void TearDown() override
    {
        // Drops the fixture's own reference. Effects made in a test body are locals and are
        // already gone by now.
        fire->Release();
        SetMainMeshTextureFolder("");
        SetMeshTextureFolder("");
    }
    CTexture* fire = nullptr;
};

TEST_F(EffectMeshFileTest, SmallestFileTakesTheDefaults)
{
    // The lower-case keyword is deliberate: its case does not matter, and the object's name is
    // free.
    const auto e = Parse("dynamic\n{\n}\nObject Anything\n{\n}\n");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, 1);
    EXPECT_EQ(e->effectKind, kEffectNone);
    EXPECT_EQ(e->layer, 10);
    ExpectRect(e->startRect, -0.25f, 0.25f, 0.25f, -0.25f);
    ExpectRect(e->endRect, -0.25f, 0.25f, 0.25f, -0.25f);
    EXPECT_FLOAT_EQ(e->depthOffset, 0.25f);
    EXPECT_FLOAT_EQ(e->halfWidth, 0.25f);
    EXPECT_FLOAT_EQ(e->color[1], 1.0f);
    EXPECT_FLOAT_EQ(e->lightScale, 1.0f);
    EXPECT_FLOAT_EQ(e->alphaStart, 1.0f);
    EXPECT_FLOAT_EQ(e->alphaEnd, 1.0f);
    EXPECT_EQ(e->GetTexture(), nullptr);

    // Without an object block the effect keeps the zero values of a new one.
    const auto bare = Parse("Dynamic\n{\n}\nSomething else\n");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->layer, 0);
    EXPECT_FLOAT_EQ(bare->halfWidth, 0.0f);
}

TEST_F(EffectMeshFileTest, KeywordsFillTheirFields)
{
    // Line order matters here: Width sets both rectangles, and the Size2 after it replaces only
    // the end one.
    const auto e = Parse(Effect("Type=laser\nWidth 2\nSize2 0,0,0,0\nFrames 4,11,2,4,4\nTime 0.25, 0.75\n"
                                "Position 1,2,3\nPosition2 4,5,6\nAlpha 0.5,0.25,1\nScale 1,3\nLightType Pyramid\n"
                                "LightType Flicker\nLight 1,0.5,0,2\nColor 0.5,0.25,1,0.75\nAdditive 1\n"
                                "Mesh Tank Turret\nTexture Fire.tex\n"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->effectKind, kEffectLaser);
    // Width 2 is halved to 1, which gives the rectangle -1, 1, 1, -1 and also becomes depthOffset
    // and halfWidth.
    ExpectRect(e->startRect, -1, 1, 1, -1);
    ExpectRect(e->endRect, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(e->depthOffset, 1.0f);
    EXPECT_FLOAT_EQ(e->halfWidth, 1.0f);
    EXPECT_EQ(e->firstFrame, 4);
    // Frames names the first and last frame, both included: 11 - 4 + 1 = 8. The third number is
    // the period, and the last two are the columns and rows, so a cell is 1/4 = 0.25 of the
    // texture each way.
    EXPECT_EQ(e->frameCount, 8);
    EXPECT_EQ(e->framePeriod, 2);
    EXPECT_FLOAT_EQ(e->cellWidth, 0.25f);
    EXPECT_FLOAT_EQ(e->cellHeight, 0.25f);
    // Times are stored in thousandths, the second as a gap from the end: 0.25 gives 250, and 0.75
    // gives 1000 - 750 = 250.
    EXPECT_EQ(e->windowStart, 250);
    EXPECT_EQ(e->windowEndGap, 250);
    // The file's y is negated on reading, for Position and Position2 alike.
    EXPECT_FLOAT_EQ(e->startPosition[1], -2.0f);
    EXPECT_FLOAT_EQ(e->endPosition[0], 4.0f);
    EXPECT_FLOAT_EQ(e->endPosition[1], -5.0f);
    EXPECT_FLOAT_EQ(e->alphaStart, 0.5f);
    EXPECT_FLOAT_EQ(e->alphaEnd, 0.25f);
    EXPECT_EQ(e->alphaByLife, 1);
    EXPECT_FLOAT_EQ(e->scaleEnd, 3.0f);
    EXPECT_EQ(e->lightType, kEffectLightPyramid); // an unknown light type changes nothing
    // The fourth Light number multiplies the colour: 0.5 * 2 = 1.
    EXPECT_FLOAT_EQ(e->lightColor[1], 1.0f);
    EXPECT_FLOAT_EQ(e->color[0], 0.5f);
    // Unlike in Light, the fourth Color number is kept apart in lightScale; color[0] above is
    // still 0.5, not 0.375.
    EXPECT_FLOAT_EQ(e->lightScale, 0.75f);
    EXPECT_EQ(e->additive, 1);
    // A mesh name runs to the end of the line, so its space survives.
    EXPECT_EQ(e->meshName, "Tank Turret");
    EXPECT_EQ(e->GetTexture(), fire);

    const auto sized = Parse(Effect("Size -1,2,3,-4,0.5\n"));
    ASSERT_NE(sized, nullptr);
    // Half the rectangle's width: (3 - (-1)) / 2 = 2. The fifth Size number is the depth offset,
    // and without a Size2 line the end rectangle equals the start one.
    EXPECT_FLOAT_EQ(sized->halfWidth, 2.0f);
    EXPECT_FLOAT_EQ(sized->depthOffset, 0.5f);
    ExpectRect(sized->endRect, -1, 2, 3, -4);

    // Layers: the kind's default unless a line other than -1 set one.
    const struct {
        // Layer 0 is a real choice and must not be taken for "not set"; only -1 falls back to the
        // default. Smoke shows the general default of 10.
        const char* lines;
        int32_t layer;
    } layers[] = {{"Type Track\n", 2},           {"Type Track\nLayer -1\n", 2}, {"Type Track\nLayer 0\n", 0},
                  {"Type MappedExplosion\n", 6}, {"Type Kilwater\n", 8},        {"Type Smoke\n", 10}};
    for (const auto& c : layers) {
        const auto layered = Parse(Effect(c.lines));
        ASSERT_NE(layered, nullptr) << c.lines;
        EXPECT_EQ(layered->layer, c.layer) << c.lines;
    }
}

TEST_F(EffectMeshFileTest, RefusedFiles)
{
    // Beyond wrong keywords and missing braces, a blank line inside an object block and a wrong
    // count of numbers are refused as well. This is stricter than LightType, where an unknown word
    // is passed over.
    const char* const refused[] = {
        "Static\n{\n}\nObject A\n{\n}\n",
        "Dynamic\nPlugIn\n}\nObject A\n{\n}\n",
        "Dynamic\n{\n}\nMaterials 1\n{\n}\n",
        "Dynamic\n{\n}\nObject A\nType Smoke\n}\n",
        "Dynamic\n{\n}\nObject A\n{\nType Lasers\n}\n",
        "Dynamic\n{\n}\nObject A\n{\nType Smoke\n\n}\n",
        "Dynamic\n{\n}\nObject A\n{\nSparkle 1\n}\n",
        "Dynamic\n{\n}\nObject A\n{\nAlpha 0.5\n}\n",
        "Dynamic\n{\n}\nObject A\n{\nFrames 1,2,3,4\n}\n",
        "Dynamic\n{\n}\nObject A\n{\nSize 1,2,3,4\n}\n",
        "Dynamic\n{\n}\nObject A\n{\nLight 1,2,3\n}\n",
        "Dynamic\n{\n}\nObject A\n{\nLayer x\n}\n",
        "Dynamic\n{\n}\nObject A\n{\nTime 0.5\n}\n",
        "Dynamic\n{\n}\nObject A\n{\nWidth\n}\n",
        // The end of the input inside the object block.
        "Dynamic\n{\n}\nObject A\n{\nType Smoke\n",
        // A box outside the footprint.
        "Dynamic\n{\n}\nObject A\n{\n}\nBoxes 1\n{\nBox 9,9,1,0,0,0,0\n}\n",
        // The end of the input inside the skipped block (no "}" ever closes it).
        "Dynamic\n{\nPlugIn 133\nObject A\n{\n",
        // A looping animation without frames has nothing to cycle through.
        "Dynamic\n{\n}\nObject A\n{\nFrames 5,4,2,1,1\n}\n",
        // A nested block that fails fails the file: its lines are not read as the parent's.
        "Dynamic\n{\n}\nObject A\n{\nObject B\n{\nType Nothing\nType Smoke\n}\n}\n",
        "Dynamic\n{\n}\nObject A\n{\nObject B\n{\n}\n",
    };
    for (const char* text : refused)
        EXPECT_EQ(Parse(text), nullptr) << text;
}

// Children nest to the depth of the model transform stack and no deeper.
TEST_F(EffectMeshFileTest, NestedBlocksBecomeChildren)
{
    const auto e = Parse(Effect("Type Shockwave\nObject Ring\n{\nType Explosion\nPosition 1,2,3\n}\n"
                                "Object Flash\n{\nType Smoke\nObject Spark\n{\nType Laser\n}\n}\nAdditive 1\n"));
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->ChildCount(), 2);
    // Additive stands after both nested blocks, so this also proves that the reader returns to the
    // parent's lines once a child closes.
    EXPECT_EQ(e->additive, 1);
    EXPECT_EQ(e->Child(0)->effectKind, kEffectExplosion);
    EXPECT_FLOAT_EQ(e->Child(0)->startPosition[1], -2.0f);
    ASSERT_EQ(e->Child(1)->ChildCount(), 1);
    EXPECT_EQ(e->Child(1)->Child(0)->effectKind, kEffectLaser);
    EXPECT_EQ(e->Child(1)->Child(0)->layer, 10);

    // Builds the given number of blocks inside the outer object, so nested(15) has its deepest
    // child at depth 15 when the root counts as 0.
    const auto nested = [](int depth) {
        std::string lines;
        for (int i = 0; i < depth; ++i)
            lines += "Object N\n{\n";
        for (int i = 0; i < depth; ++i)
            lines += "}\n";
        return Effect(lines);
    };
    EXPECT_NE(Parse(nested(15)), nullptr);
    EXPECT_EQ(Parse(nested(16)), nullptr);
    // The limit has to be applied on the way down: recursing through thousands of levels before
    // refusing could exhaust the call stack.
    EXPECT_EQ(Parse(nested(5000)), nullptr);
}

// A saved record reads back into the same fields and tree; the texture is written by its file
// name, so that the reader, which puts the mesh texture folder in front, finds it again.
TEST_F(EffectMeshFileTest, BinaryRoundTrip)
{
    const auto e = Parse(Effect("Type Shockwave\nFrames 0,15,1,4,4\nTime 0.1,0.9\nSize -1,1,1,-1,0.5\n"
                                "Light 1,1,0,1\nColor 0.5,0.5,1,1\nAlpha 1,0,1\nMesh Turret\nTexture Fire.tex\n"
                                "Object Ring\n{\nType Explosion\nPosition 1,2,3\nLayer 3\n"
                                "Object Spark\n{\nType Laser\nWidth 0.5\n}\n}\n",
                                "Boxes 1\n{\nBox 0,0,1,1,0,0,1\n}\n"));
    ASSERT_NE(e, nullptr);
    // Built before saving, so that the footprintWords comparison below has the words of the parsed
    // box to match.
    e->BuildEffectFootprintWords();
    const std::string bytes = Save(*e);
    const auto back = Load(bytes);
    ASSERT_NE(back, nullptr);
    // Equal bytes cover all saved fields at once, but cannot reveal a field that Save leaves out;
    // the single checks below do that for some of them.
    EXPECT_EQ(Save(*back), bytes);
    EXPECT_EQ(back->GetTexture(), fire);
    EXPECT_EQ(back->meshName, "Turret");
    EXPECT_EQ(back->frameCount, 16);
    EXPECT_EQ(back->windowEndGap, e->windowEndGap);
    EXPECT_EQ(back->footprintWords[2], e->footprintWords[2]);
    EXPECT_EQ(back->layer, 10);
    ASSERT_EQ(back->ChildCount(), 1);
    EXPECT_EQ(back->Child(0)->layer, 3);
    // Only Position was given, and it fills the end position too, so the child does not move over
    // its life.
    EXPECT_FLOAT_EQ(back->Child(0)->endPosition[1], -2.0f);
    ASSERT_EQ(back->Child(0)->ChildCount(), 1);
    EXPECT_FLOAT_EQ(back->Child(0)->Child(0)->halfWidth, 0.25f);

    // Every cut of the record is refused.
    for (size_t cut : {size_t(0), size_t(100), size_t(2736 + 80), bytes.size() - 300, bytes.size() - 1})
        EXPECT_EQ(Load(bytes.substr(0, cut)), nullptr) << cut;
}

// An empty footprint gives only the direction bits and side-flag words with every group open.
TEST_F(EffectMeshFileTest, EmptyFootprintWords)
{
    CEffectMesh e;
    e.BuildEffectFootprintWords();
    // Each direction has its own pattern in the top four bits. The low 28 bits stay clear because
    // no box occupies a cell.
    const uint32_t bits[4] = {0x30000000u, 0u, 0xC0000000u, 0xF0000000u};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(e.footprintWords[i], bits[i]) << i;
        EXPECT_EQ(e.sideFlagWords[i], ~uint64_t(0)) << i;
    }
}

// The mesh cache makes a CEffectMesh of a text file that begins with "Dynamic".
TEST_F(EffectMeshFileTest, CacheReadsTextEffects)
{
    testsupport::TempDir dir;
    const std::string text = Effect("Type Smoke\n", "Boxes 1\n{\nBox 0,0,1,0,0,0,0\n}\n");
    dir.Write("Meshes/Puff.aod", text);
    // Starts from an empty file system, so that "Puff" can only come from the temporary folder.
    FileSystem().Reset();
    FileSystem().MountPattern(dir.Path().c_str(), ">");
    CMeshBase* mesh = GetMesh("Puff", -1);
    ASSERT_NE(mesh, nullptr);
    // Must stop the test on failure, because the static_cast below is unchecked and relies on kind
    // 1 meaning CEffectMesh.
    ASSERT_EQ(mesh->kind, 1);
    EXPECT_EQ(static_cast<CEffectMesh*>(mesh)->effectKind, kEffectSmoke);
    // A single box in cell 0,0 sets the highest of the 16 mask bits.
    EXPECT_EQ(mesh->footprintMask, 0x8000);
    // These low bits are zero for an empty footprint, so a non-zero value shows that the words
    // were built from the box while loading.
    EXPECT_NE(mesh->footprintWords[0] & 0xFFFF, 0u);
    ReleaseMesh(mesh);
    ReleaseAllMeshes();
    EXPECT_EQ(CachedMeshCount(), 0);
    // Unmounts the temporary folder before it goes away and leaves nothing mounted for later
    // tests.
    FileSystem().Reset();
}

TEST_F(EffectMeshFileTest, FuzzedFilesAreReadOrRefused)
{
    // The seed nests two levels and includes a texture, a looping animation and a box, so that
    // changed bytes reach those parts of the readers too. The binary seed is saved from the same
    // effect.
    const std::string text = Effect("Type Shockwave\nFrames 0,7,2,4,2\nTime 0.1,0.9\nSize -1,1,1,-1,0.5\n"
                                    "Texture Fire.tex\nObject Ring\n{\nType Explosion\nPosition 1,2,3\n"
                                    "Object Spark\n{\nType Lighting\nWidth 0.5\nLayer 4\n}\n}\nAlpha 1,0,1\n",
                                    "Boxes 1\n{\nBox 0,0,1,1,0,0,1\n}\n");
    const auto parsed = Parse(text);
    ASSERT_NE(parsed, nullptr);
    const std::string binary = Save(*parsed);
    // The rules that any accepted effect must keep, checked down the whole tree. The lambda
    // receives itself as self because it cannot name itself, and it returns void because ASSERT_LE
    // requires that.
    const auto check = [](const CEffectMesh& e, int depth, const auto& self) -> void {
        ASSERT_LE(depth, 15);
        // A non-zero period means looping, which cycles through frameCount frames and so needs at
        // least one.
        if (e.framePeriod != 0) {
            EXPECT_GE(e.frameCount, 1);
        }
        for (int32_t i = 0; i < e.ChildCount(); ++i)
            self(*e.Child(i), depth + 1, self);
    };
    testsupport::FuzzReader({testsupport::Bytes(text.begin(), text.end())}, 3000,
                            [&](const uint8_t* data, size_t size) {
                                // The explicit size keeps zero bytes in the input; a refusal is a
                                // valid outcome, so only accepted effects are checked.
                                const auto e = Parse(std::string(reinterpret_cast<const char*>(data), size));
                                if (e != nullptr)
                                    check(*e, 0, check);
                            });
    testsupport::FuzzReader({testsupport::Bytes(binary.begin(), binary.end())}, 3000,
                            [&](const uint8_t* data, size_t size) {
                                // The binary reader is held to the same depth and frame rules as
                                // the text reader, since a damaged record bypasses the text
                                // checks.
                                const auto e = Load(std::string(reinterpret_cast<const char*>(data), size));
                                if (e != nullptr)
                                    check(*e, 0, check);
                            });
}

} // namespace

} // namespace effect_mesh_file_test
