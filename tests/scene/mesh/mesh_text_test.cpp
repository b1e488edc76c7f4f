// The text mesh reader: welding, the split by material, nesting, slots, lights, boxes, keys,
// skin weights, the finishing steps, and the refusals of what the mesh records cannot hold.
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <array>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "core/io/streams/memory_stream.h"
#include "render/render_state.h"
#include "scene/mesh/mesh.h"
#include "scene/mesh/mesh_text.h"
#include "support/fuzz.h"
#include "support/owned_stream.h"

namespace mesh_text_test {

namespace {

// Runs the reader on a text and returns the mesh, or null if there is no first line or the reader
// refuses the content. The finishing step is not part of it: tests that need it call
// FinishTextMesh themselves.
std::unique_ptr<CMesh> Parse(const std::string& text)
{
    testsupport::COwnedStream stream(text);
    char first[1024];
    auto mesh = std::make_unique<CMesh>();
    // The reader takes the first line from the caller and the rest from the stream. The order of
    // the two calls matters, because the buffer holds nothing usable if the first call fails.
    if (!NextMeshLine(stream, first, sizeof first) || !ReadMeshText(stream, first, *mesh))
        return nullptr;
    return mesh;
}

// The PlugIn number selects the layout of the slot and light lines: the tests use 133 for the
// newer one and 132 for the older one. The reader refuses 0.
std::string Header(int format) { return "Static\n{\nPlugIn " + std::to_string(format) + "\n}\n"; }

// A file of one root object with the given lines, m materials and the format's header.
std::string Mesh(const std::string& body, int format = 133, int materials = 1)
{
    // The body goes inside the root object, whose closing brace is added at the end, so a
    // well-formed body must balance its own braces.
    std::string text = Header(format) + "Materials " + std::to_string(materials) + "\n{\n";
    for (int i = 0; i < materials; ++i)
        text += "Texture M" + std::to_string(i) + ".tex\n";
    return text + "}\nObject Root\n{\n" + body + "}\n";
}

// Three positions, two UVs, two normals of a small triangle fan.
const std::string kLists = "VertexList 4\n{\nVertex 0,0,0\nVertex 1,0,0\nVertex 1,1,0\nVertex 0,1,1\n}\n"
                           "UVVertexList 2\n{\nUVVertex 0,0\nUVVertex 1,0.25\n}\n"
                           "NormalList 2\n{\nNormal 0,0,1\nNormal 0,0,-1\n}\n";

// Builds a face list whose count matches its lines. A line holds three vertex indices, three UV
// indices, three normal indices, the material and, optionally, the flags. The short form with 7
// numbers leaves the UV indices out.
std::string Faces(const std::vector<std::string>& lines)
{
    std::string text = "FaceList " + std::to_string(lines.size()) + "\n{\n";
    for (const std::string& line : lines)
        text += "Face " + line + "\n";
    return text + "}\n";
}

// Lists the parts by following the next links, so the root is at index 0. The pointers belong to
// the mesh and are valid only as long as it lives.
std::vector<const CMeshPart*> Parts(const CMesh& mesh)
{
    std::vector<const CMeshPart*> parts;
    for (const CMeshPart* part = &mesh.Root(); part != nullptr; part = part->next)
        parts.push_back(part);
    return parts;
}

TEST(MeshTextTest, CornersWeldIntoSharedVerticesInFirstUseOrder)
{
    // Face 0: corners (0,0,0) (1,0,0) (2,0,0); face 1 repeats corner 0 and 2 exactly and uses
    // vertex 1 with another UV; face 2 has no UVs (7 numbers) and matches any earlier UV.
    auto mesh = Parse(Mesh(kLists + Faces({"0,1,2,0,0,0,0,0,0,0", "0,1,2,0,1,0,0,0,0,0", "2,3,0,0,0,0,0"})));
    ASSERT_NE(mesh, nullptr);
    const CMeshPart& part = mesh->Root();
    // Nine corners make five vertices: face 0 makes three, face 1 adds one for the new UV, and
    // face 2 adds one for vertex 3 of the file.
    ASSERT_EQ(part.vertexCount, 5);
    ASSERT_EQ(part.faces.GetCount(), 3);
    const SMeshFace& f0 = part.faces[0];
    const SMeshFace& f1 = part.faces[1];
    const SMeshFace& f2 = part.faces[2];
    EXPECT_EQ(f0.index[0], 0);
    EXPECT_EQ(f0.index[1], 1);
    EXPECT_EQ(f0.index[2], 2);
    EXPECT_EQ(f1.index[0], 0);
    EXPECT_EQ(f1.index[1], 3); // vertex 1 with UV 1: a new vertex ...
    EXPECT_EQ(f1.index[2], 2);
    EXPECT_EQ(part.vertices[3].positionOwner, 1); // ... that shares the position of vertex 1
    // Vertex 3 only repeats a position, so it is left out of the chain. Its link of 0 marks that,
    // while -1 marks the end of the chain.
    EXPECT_EQ(part.vertices[3].nextPosition, 0);
    EXPECT_FLOAT_EQ(part.vertices[3].u, 1.0f);
    EXPECT_FLOAT_EQ(part.vertices[3].v, 0.75f); // 1 - v
    // The face names the file's vertices 2, 3 and 0. The first and last are already there as 2 and
    // 0, and only the middle one is new.
    EXPECT_EQ(f2.index[0], 2);
    EXPECT_EQ(f2.index[1], 4);
    EXPECT_EQ(f2.index[2], 0);
    // y is negated; the position chain visits 0, 1, 2, 4.
    EXPECT_FLOAT_EQ(part.vertices[4].position[1], -1.0f);
    EXPECT_EQ(part.vertices[0].nextPosition, 1);
    EXPECT_EQ(part.vertices[1].nextPosition, 2);
    EXPECT_EQ(part.vertices[2].nextPosition, 4);
    EXPECT_EQ(part.vertices[4].nextPosition, -1);
    // Every vertex was made with normal 0: all but the first share its lighting.
    EXPECT_EQ(part.vertices[0].normalShare, -1);
    EXPECT_EQ(part.vertices[4].normalShare, 0);
}

TEST(MeshTextTest, ReverseFacesAndUpwardFlags)
{
    // Normal 1 is the opposite of normal 0 and is reused by the reverse face; flag 0x8000 adds
    // the reverse face with corners a, c, b.
    auto mesh = Parse(Mesh(kLists + Faces({"0,1,2,0,0,0,0,0,0,0,32768"})));
    ASSERT_NE(mesh, nullptr);
    const CMeshPart& part = mesh->Root();
    ASSERT_EQ(part.faces.GetCount(), 2);
    // The reverse face has the opposite normal, so its corners cannot weld with those of the
    // front: 3 + 3 vertices, although only three positions are in use.
    EXPECT_EQ(part.vertexCount, 6);
    const SMeshFace& front = part.faces[0];
    const SMeshFace& back = part.faces[1];
    EXPECT_EQ(part.vertices[back.index[0]].positionOwner, part.vertices[front.index[0]].positionOwner);
    // Corner 1 of the back lies on corner 2 of the front. Swapping two corners is what turns the
    // winding round.
    EXPECT_EQ(part.vertices[back.index[1]].positionOwner, part.vertices[front.index[2]].positionOwner);
    EXPECT_FLOAT_EQ(part.vertices[back.index[0]].normal[2], -1.0f);
    // Counter-clockwise in the file is clockwise after the y flip: the front looks upward.
    EXPECT_EQ(front.passMask & 3, 3);
    // The back face looks downward, so it lacks the bit with value 2 that the front carries.
    EXPECT_EQ(back.passMask & 3, 1);
    // The flag from the file also stays in the pass mask of the front face.
    EXPECT_EQ(front.passMask & 0x8000, 0x8000);
}

TEST(MeshTextTest, FacesSplitByMaterialIntoParts)
{
    // Material 1 first in the file; material 2 equals the count and is dropped.
    auto mesh =
        Parse(Mesh(kLists + Faces({"0,1,2,0,0,0,0,0,0,1", "0,2,3,0,0,0,0,0,0,0", "0,1,3,0,0,0,0,0,0,2"}), 133, 2));
    ASSERT_NE(mesh, nullptr);
    const auto parts = Parts(*mesh);
    // The first two faces make one part each, and the third is gone: with two materials only the
    // numbers 0 and 1 exist.
    ASSERT_EQ(parts.size(), 2u);
    // The parts are ordered by material and not by first use, so the face listed second in the
    // file is in the root part.
    EXPECT_EQ(parts[0]->faces.GetCount(), 1);
    EXPECT_EQ(parts[1]->faces.GetCount(), 1);
    EXPECT_EQ(parts[1]->flags & (kPartNested | kPartCloseMask), 0u); // drawn at the root's level
    EXPECT_FLOAT_EQ(parts[0]->vertices[2].position[1], -1.0f);       // material 0: corners 0, 2, 3
    EXPECT_FLOAT_EQ(parts[1]->vertices[1].position[0], 1.0f);        // material 1: corners 0, 1, 2
    // The part split off opens no level of its own, so only the root's level is left to close at
    // the end.
    EXPECT_EQ(mesh->closingCount, 1);
}

TEST(MeshTextTest, NestedSectionsKeepTheirCloseCounts)
{
    // root { A { C } B }: B closes two levels, the closing count closes the last one.
    auto mesh = Parse(Mesh("Object A\n{\nPosition 1,2,3\nObject C\n{\n}\n}\nObject B\n{\nRotor 1\nViewerFaced 0\n}\n"));
    ASSERT_NE(mesh, nullptr);
    const auto parts = Parts(*mesh);
    // The parts come in file order: the root, A, C and B.
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[1]->flags, kPartNested);
    // The y of a part's position is negated just like that of a vertex.
    EXPECT_FLOAT_EQ(parts[1]->position[1], -2.0f);
    EXPECT_EQ(parts[2]->flags, kPartNested);
    // The low bits count the levels closed before the part starts: here 2, for C and A.
    // "ViewerFaced 0" leaves no flag behind.
    EXPECT_EQ(parts[3]->flags, kPartNested | kPartRotor | 2u);
    // After B two levels are still open, B itself and the root.
    EXPECT_EQ(mesh->closingCount, 2);
    EXPECT_TRUE(mesh->HasSoundNesting());
}

TEST(MeshTextTest, SlotsInBothLayouts)
{
    auto newer = Parse(Mesh("Slots 4\n{\nSlot BC,1,2,3,4,2,3,90\nSlot BC3,0.5,0,0,1.5,0,0,0\nSlot MI2,1,1,0,1,1,1\n"
                            "Slot SL,0,0,0,0.5,2\n}\n"));
    ASSERT_NE(newer, nullptr);
    const SMeshSlot& bc1 = newer->slots[0];
    // Slot positions are stored in 1/256 of a unit with y negated, so 1, 2, 3 becomes 256, -512,
    // 768.
    EXPECT_EQ(bc1.position[0], 256);
    EXPECT_EQ(bc1.position[1], -512);
    EXPECT_EQ(bc1.position[2], 768);
    // A full turn has 256 steps, so 90 degrees is 90 * 256 / 360 = 64.
    EXPECT_EQ(bc1.angle, 64); // 90 degrees
    EXPECT_EQ(bc1.valueFlags, 7);
    // The same point is also kept unscaled as floating-point numbers, again with y negated.
    EXPECT_FLOAT_EQ(newer->bcPoints[0][1], -2.0f);
    // In the newer layout the number is part of the name and counts from 1: BC is the first slot,
    // at index 0, and BC3 is at index 2.
    EXPECT_EQ(newer->slots[2].position[0], 128);
    EXPECT_FLOAT_EQ(newer->bcPoints[2][0], 0.5f);
    // The root gets a flag bit for a mount slot that lies in it. The bits count up from slot 1, so
    // MI2 is shifted by one.
    EXPECT_NE(newer->Root().flags & (kPartMountSlot1 << 1), 0u);
    // This slot keeps two sizes in one number, each in 1/256: 0.5 gives 128 in the low half and 2
    // gives 512 in the high half.
    EXPECT_EQ(newer->slots[49].packedValue, 128 | (512 << 16));
    // BC2 is not in the list, so its slot keeps the value for a missing one.
    EXPECT_EQ(newer->slots[1].position[0], kMissingSlot);

    // The older layout gives the slot number as a field of its own after the name, and its angles
    // are in radians.
    auto older = Parse(Mesh("Slots 2\n{\nSlot PR,0,1,2,3,1,2,3\nSlot MI,2,1,0,0,2,0,0,1.5707964\n}\n", 132));
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(older->slots[46].position[0], 256);
    EXPECT_EQ(older->slots[46].angle, 128);
    // The angle 1.5707964 is a quarter turn in radians, so it ends at the same 64 as the 90
    // degrees above.
    EXPECT_EQ(older->slots[5].angle, 64);
    EXPECT_EQ(older->slots[5].valueFlags, 0);
}

TEST(MeshTextTest, LightsBoxesAndFinishing)
{
    auto mesh = Parse(Mesh("Lights 2\n{\nLight abcd, 1,2,3,1,2,0,1,0.5,0.25,0.5,2\nOmni wxyz, 0,0,1,1,1,1,4\n}\n"
                           "Boxes 2\n{\nBox 0.5,-0.5,1,0,0,0,0,0,0,1,0,1\nBox 1.5,-1.5,2,1,0,1,0,0,0,0,0,0\n}\n"));
    ASSERT_NE(mesh, nullptr);
    const SMeshSpotLight& spot = mesh->spotLights[0];
    EXPECT_FLOAT_EQ(spot.position[1], -2.0f);
    // The line gives the light's position and then the point it aims at. From z = 3 down to z = 0
    // with equal x and y, the length is 3.
    EXPECT_FLOAT_EQ(spot.length, 3.0f);
    EXPECT_FLOAT_EQ(spot.intensity, 2.0f);
    EXPECT_FLOAT_EQ(spot.slope, 0.0f); // straight down: the y difference times 10000
    EXPECT_FLOAT_EQ(mesh->omniLights[0].range, 4.0f);
    // Reading the light also fills its slot: spot light 0 writes its position to slot 12 in 1/256
    // units, so y = 2 becomes -512.
    EXPECT_EQ(mesh->slots[12].position[1], -512);
    // The footprint has four cells to a row, and cell 0 is the top bit. The box at (0.5, -0.5) is
    // cell 0, or 0x8000. The one at (1.5, -1.5) is cell 4 + 1 = 5, and 0x8000 shifted right by 5
    // is 0x0400.
    EXPECT_EQ(mesh->footprintMask, 0x8000 | 0x0400);
    // Box heights are in 1/256 units as well: 2 becomes 512.
    EXPECT_EQ(mesh->boxHeights[5], 512);
    EXPECT_EQ(mesh->boxSides[0], 1 | 8);
    EXPECT_EQ(mesh->boxSides[5], 2 | 4);

    FinishTextMesh(*mesh); // with boxes: centred on the tile
    // The two boxes reach over two tiles in x, and the model moves back by half a tile. The slot
    // moves by 128 in its own units and the omni light, kept in whole units, by 0.5.
    EXPECT_EQ(mesh->slots[12].position[0], 256 - 128);
    EXPECT_FLOAT_EQ(mesh->omniLights[0].position[0], -0.5f);
    EXPECT_NE(mesh->footprintWords[1] & 0xFFFF, 0u);

    auto plain = Parse(Mesh("Object Top\n{\nPosition 0,0,2\n" + kLists + Faces({"0,1,3,0,0,0,0,0,0,0"}) + "}\n"));
    ASSERT_NE(plain, nullptr);
    FinishTextMesh(*plain); // without boxes: cell 0 at the highest vertex, its level's offset added
    EXPECT_EQ(plain->footprintMask, 0x8000);
    // The highest vertex is at z = 1 in its part, and the part is raised by 2, so the height is (1
    // + 2) * 256. Leaving out the part's offset would give only 256.
    EXPECT_EQ(plain->boxHeights[0], 3 * 256);
    EXPECT_FLOAT_EQ(Parts(*plain)[1]->vertices[0].position[0], 0.0f); // not centred
}

TEST(MeshTextTest, AnimationKeys)
{
    // The header gives the animation number and its length in keys. A Texture line among the keys
    // is skipped, whereas an unknown key word makes the reader refuse the file.
    auto mesh = Parse(Mesh("Object Arm\n{\nAnimation 2,5\n{\nTranslation 0,0,0,0\nTranslation 4,4,8,0\n"
                           "TcbScale 0,1,1,1\nTcbScale 2,4,4,4\nTcbRotation 0,0,0,1,0\nTcbRotation 4,0,0,1,1.5707964\n"
                           "Texture ignored\n}\n}\n"));
    ASSERT_NE(mesh, nullptr);
    const CMeshPart& arm = *mesh->Root().next;
    EXPECT_EQ(arm.animationIndex, 2);
    EXPECT_EQ(mesh->animationLengths[2], 5);
    // The file names only the keys 0 and 4, and the reader fills in those between, so the list has
    // five entries.
    ASSERT_EQ(arm.translationKeys.GetCount(), 5);
    // Translations are filled in linearly: x runs from 0 to 4 in four steps, so key 1 is 1. For y,
    // key 2 is half of 8, which is 4, and is then negated.
    EXPECT_FLOAT_EQ(arm.translationKeys[1].value[0], 1.0f);
    EXPECT_FLOAT_EQ(arm.translationKeys[2].value[1], -4.0f);
    // A list ends at its last key in the file and not at the animation's length, so the scale has
    // 3 entries while the others have 5.
    ASSERT_EQ(arm.scaleKeys.GetCount(), 3);
    EXPECT_FLOAT_EQ(arm.scaleKeys[1].value[0], 2.0f); // geometric: 1, 2, 4
    ASSERT_EQ(arm.rotationKeys.GetCount(), 5);
    // A quarter turn about z in four steps, mirrored in y: the last key turns the other way.
    const float* last = arm.rotationKeys[4].value;
    // Rotation keys are stored as 4 by 4 matrices. After a quarter turn the cosine in element 0 is
    // 0 and the sine in element 1 is 1 in size. The last element stays 1.
    EXPECT_NEAR(std::fabs(last[1]), 1.0f, 1e-5f);
    EXPECT_NEAR(last[0], 0.0f, 1e-5f);
    EXPECT_NEAR(last[15], 1.0f, 1e-6f);
}

TEST(MeshTextTest, SkinWeightsFollowTheWeldedVertices)
{
    // Position 1 is welded twice in the root (two UVs): its weight is given to both vertices.
    auto mesh = Parse(Mesh(kLists + Faces({"0,1,2,0,0,0,0,0,0,0", "0,1,2,0,1,0,0,0,0,0"}) +
                           "Object Bone\n{\nPosition 1,0,0\nWeightsList 2\n{\nWeight 1,0.5\nWeight 2,1\n}\n}\n"));
    ASSERT_NE(mesh, nullptr);
    // The bone is the second part of the chain, after the root that holds the vertices.
    const CMeshPart& bone = *mesh->Root().next;
    // The flag goes to the root, which owns the skinned vertices, and not to the bone that holds
    // the weights.
    EXPECT_NE(mesh->Root().flags & kPartSkinned, 0u);
    // Two weight lines give three entries. Position 1 became the vertices 1 and 3, one for each
    // UV, and position 2 became vertex 2 alone.
    ASSERT_EQ(bone.skinVertexIndices.GetCount(), 3);
    EXPECT_EQ(bone.skinVertexIndices[0], 1);
    EXPECT_EQ(bone.skinVertexIndices[1], 2);
    EXPECT_EQ(bone.skinVertexIndices[2], 3);
    // Entry 2 is vertex 3, the second copy of position 1, and must have the same 0.5 as vertex 1.
    // With unequal weights the two copies would drift apart as the bone moves.
    EXPECT_FLOAT_EQ(bone.skinWeights[2], 0.5f);
    // Elements 12 to 14 are the translation row, so the bone's x of 1 is stored as -1.
    EXPECT_FLOAT_EQ(bone.inverseBind[12], -1.0f); // the inverse of the bone's translation
}

TEST(MeshTextTest, WhatTheRecordsCannotHoldIsRefused)
{
    // Sixteen objects, each inside the one before. Mesh() puts them into the root, so the limit of
    // 15 counts the levels below the root.
    std::string deep;
    for (int i = 0; i < 16; ++i)
        deep += "Object N\n{\n";
    for (int i = 0; i < 16; ++i)
        deep += "}\n";
    // Each text is refused for the rule its name gives. Where the older layout matters, the case
    // passes 132 to Mesh().
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"no materials line", Header(133) + "Object Root\n{\n}\n"},
        {"no header number", "Static\n{\nPlugIn 0\n}\nMaterials 0\n{\n}\n"},
        {"a missing brace", Mesh("VertexList 1\nVertex 0,0,0\n}\n")},
        {"an unknown line", Mesh("Colour 1\n")},
        {"a section never closed", Header(133) + "Materials 0\n{\n}\nObject Root\n{\n"},
        {"a list shorter than its count", Mesh("VertexList 2\n{\nVertex 0,0,0\n}\n")},
        {"a face with too few numbers", Mesh(kLists + Faces({"0,1,2,0,0"}))},
        {"a vertex index outside the list", Mesh(kLists + Faces({"0,1,4,0,0,0,0,0,0,0"}))},
        {"a UV index outside the list", Mesh(kLists + Faces({"0,1,2,0,0,2,0,0,0,0"}))},
        {"a normal index outside the list", Mesh(kLists + Faces({"0,1,2,0,0,0,0,0,-1,0"}))},
        {"a short patch line", Mesh("PatchFaceList 1\n{\nTriFace 1,2,3\n}\n")},
        {"an unknown slot name", Mesh("Slots 1\n{\nSlot XY,0,0,0\n}\n")},
        {"a slot number beyond its kind", Mesh("Slots 1\n{\nSlot MI5,0,0,0,0,0,0\n}\n")},
        {"an older mount slot 0", Mesh("Slots 1\n{\nSlot MI,0,0,0,0,0,0,0\n}\n", 132)},
        {"a fifth spot light",
         Mesh(std::string("Lights 5\n{\n") + "Light aaaa, 0,0,0,0,0,0,1,1,1,1,1\nLight aaaa, 0,0,0,0,0,0,1,1,1,1,1\n"
                                             "Light aaaa, 0,0,0,0,0,0,1,1,1,1,1\nLight aaaa, 0,0,0,0,0,0,1,1,1,1,1\n"
                                             "Light aaaa, 0,0,0,0,0,0,1,1,1,1,1\n}\n")},
        {"an older light number 5", Mesh("Lights 1\n{\nOmni 5,0,0,0,1,1,1,1\n}\n", 132)},
        {"an older light number 0", Mesh("Lights 1\n{\nLight 0,0,0,0,0,0,0,1,1,1,1,1,1\n}\n", 132)},
        {"a box cell outside the footprint", Mesh("Boxes 1\n{\nBox 0.5,-4.5,1,0,0,0,0\n}\n", 132)},
        {"a box cell below it", Mesh("Boxes 1\n{\nBox 0.5,1.5,1,0,0,0,0,0,0,0,0,0\n}\n")},
        {"more weights than the count", Mesh(kLists + Faces({"0,1,2,0,0,0,0,0,0,0"}) +
                                             "Object B\n{\nWeightsList 1\n{\nWeight 0,1\nWeight 1,1\n}\n}\n")},
        {"a weight of no root vertex",
         Mesh(kLists + Faces({"0,1,2,0,0,0,0,0,0,0"}) + "Object B\n{\nWeightsList 1\n{\nWeight 9,1\n}\n}\n")},
        {"an animation number 4", Mesh("Animation 4,2\n{\n}\n")},
        {"a key beyond the length", Mesh("Animation 0,2\n{\nTranslation 2,0,0,0\n}\n")},
        {"keys out of order", Mesh("Animation 0,9\n{\nTcbScale 3,1,1,1\nTcbScale 1,1,1,1\n}\n")},
        {"a rotation key beyond the length", Mesh("Animation 0,2\n{\nTcbRotation 5,0,0,1,1\n}\n")},
        {"an unknown key line", Mesh("Animation 0,2\n{\nSpin 0\n}\n")},
        {"nesting deeper than 15", Mesh(deep)},
    };
    // Parse gives null on a refusal, so a text that is wrongly accepted shows up here under its
    // name.
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.text), nullptr) << c.what;
    // The edges that are kept: 15 levels, a missing object, four lights.
    std::string fifteen;
    // One level fewer than the refused text above, to pin the limit from both sides.
    for (int i = 0; i < 15; ++i)
        fifteen += "Object N\n{\n";
    for (int i = 0; i < 15; ++i)
        fifteen += "}\n";
    EXPECT_NE(Parse(Mesh(fifteen)), nullptr);
    // A file that ends after its materials is accepted as a mesh without content. Missing the
    // Materials section itself is refused, as the first case above shows.
    EXPECT_NE(Parse(Header(133) + "Materials 0\n{\n}\n"), nullptr);
}

// Generated meshes of random faces: every corner's vertex carries the list values the corner
// names, distinct (position, UV, normal) triples make distinct vertices, and what the reader
// builds is what the binary reader's link checks accept.
TEST(MeshTextTest, GeneratedMeshesWeldSoundly)
{
    // The fixed seed repeats the same meshes on each run, so the round number in a failure
    // identifies the input.
    std::mt19937 random(99);
    for (int round = 0; round < 40; ++round) {
        // The ranges are small on purpose: 3 to 42 positions, 1 to 10 UVs and 1 to 6 normals for
        // up to 200 faces, so that many corners coincide and have to be welded.
        const int positions = 3 + static_cast<int>(random() % 40), uvs = 1 + static_cast<int>(random() % 10);
        const int normals = 1 + static_cast<int>(random() % 6), faces = 1 + static_cast<int>(random() % 200);
        std::string body = "VertexList " + std::to_string(positions) + "\n{\n";
        // The x of a vertex, the u of a UV and the y of a normal are each equal to their index. A
        // welded vertex thus tells which list entries it was made from, and no two entries of a
        // list are equal.
        for (int i = 0; i < positions; ++i)
            body += "Vertex " + std::to_string(i) + "," + std::to_string(i % 7) + "," + std::to_string(i % 3) + "\n";
        body += "}\nUVVertexList " + std::to_string(uvs) + "\n{\n";
        for (int i = 0; i < uvs; ++i)
            body += "UVVertex " + std::to_string(i) + ",0.5\n";
        body += "}\nNormalList " + std::to_string(normals) + "\n{\n";
        for (int i = 0; i < normals; ++i)
            body += "Normal 0," + std::to_string(i) + ",1\n";
        body += "}\n";
        std::vector<std::string> lines;
        // A face keeps its three positions first, then its UVs, then its normals, which is the
        // order of the numbers in a face line.
        std::vector<std::array<int, 9>> corners;
        // Collects the different corner triples. Its size is the number of vertices that exact
        // welding has to produce.
        std::set<std::tuple<int, int, int>> distinct;
        for (int f = 0; f < faces; ++f) {
            std::array<int, 9> c{};
            for (int k = 0; k < 3; ++k) {
                c[k] = static_cast<int>(random() % positions);
                c[3 + k] = static_cast<int>(random() % uvs);
                c[6 + k] = static_cast<int>(random() % normals);
                distinct.insert({c[k], c[3 + k], c[6 + k]});
            }
            corners.push_back(c);
            std::string line;
            for (int v : c)
                line += std::to_string(v) + ",";
            // Each number above is followed by a comma, so the material number 0 completes the
            // line. With one material all faces stay in the root part, in file order.
            lines.push_back(line + "0");
        }
        auto mesh = Parse(Mesh(body + Faces(lines)));
        ASSERT_NE(mesh, nullptr);
        const CMeshPart& part = mesh->Root();
        // A larger count would mean that equal corners were not joined, and a smaller one that
        // different corners were.
        ASSERT_EQ(part.vertexCount, static_cast<int32_t>(distinct.size()));
        for (int f = 0; f < faces; ++f)
            for (int k = 0; k < 3; ++k) {
                const SMeshVertex& v = part.vertices[part.faces[f].index[k]];
                ASSERT_FLOAT_EQ(v.position[0], static_cast<float>(corners[f][k]));
                ASSERT_FLOAT_EQ(v.u, static_cast<float>(corners[f][3 + k]));
                // The reader negates the y of normals too, so the index comes back with its sign
                // changed.
                ASSERT_FLOAT_EQ(v.normal[1], -static_cast<float>(corners[f][6 + k]));
                // The owner may be the vertex itself or another one with the same position. Since
                // x names the list entry, equal x is enough to show that they match.
                ASSERT_FLOAT_EQ(part.vertices[v.positionOwner].position[0], v.position[0]);
            }
        // The binary file's checks accept the links, and the file reads back as written.
        void* block = nullptr;
        int length = 0;
        {
            // The stream writes into a block that it hands over through the two pointers. The
            // inner scope ends the stream before the block and its length are read.
            CMemoryStream out(&block, &length, kStreamWrite);
            ASSERT_TRUE(mesh->Save(out));
        }
        std::string bytes(static_cast<char*>(block), static_cast<size_t>(length));
        // The block belongs to the test once the stream is gone, and it is freed only after its
        // bytes have been copied.
        std::free(block);
        testsupport::COwnedStream in(bytes);
        CMesh copy;
        // Loading checks the vertex links again, so a chain that the text reader built wrongly
        // would be refused here.
        ASSERT_TRUE(copy.Load(in)) << "round " << round;
        ASSERT_EQ(copy.Root().vertexCount, part.vertexCount);
    }
}

TEST(MeshTextTest, DamagedTextNeverCrashesTheReader)
{
    // One seed for each layout. The first covers a reverse face, slots, boxes, animation and
    // weights, and the second the older light lines.
    const std::string seeds[] = {
        Mesh(kLists + Faces({"0,1,2,0,0,0,0,0,0,0,32768", "2,3,0,0,1,0,1,1,1,0"}) +
             "Slots 1\n{\nSlot BC2,1,2,3,4,5,6,7\n}\nBoxes 1\n{\nBox 0.5,-0.5,1,0,0,0,0,0,0,1,0,1\n}\n"
             "Object B\n{\nAnimation 1,3\n{\nTranslation 0,1,1,1\nTcbRotation 2,1,0,0,1\n}\nWeightsList 1\n{\nWeight "
             "1,1\n}\n}\n"),
        Mesh("Lights 2\n{\nLight 1,0,0,0,1,1,1,0.5,0.5,1,1,1,1\nOmni 2,0,0,0,3,1,1,1\n}\n", 132),
    };
    std::vector<testsupport::Bytes> inputs;
    for (const std::string& seed : seeds) {
        // A seed has to be readable as it stands. Otherwise its damaged copies would mostly stop
        // at the same early error and leave the later sections untried.
        ASSERT_NE(Parse(seed), nullptr);
        inputs.emplace_back(seed.begin(), seed.end());
    }
    testsupport::FuzzReader(inputs, 3000, [](const uint8_t* data, size_t size) {
        // The size is passed along because damaged data may contain zero bytes, which would
        // otherwise cut the text short.
        auto mesh = Parse(std::string(reinterpret_cast<const char*>(data), size));
        // A refusal is a good outcome here. Only a mesh that the reader accepts goes on to the
        // finishing step and must then still have sound nesting.
        if (mesh != nullptr) {
            FinishTextMesh(*mesh);
            EXPECT_TRUE(mesh->HasSoundNesting());
        }
    });
}

} // namespace

} // namespace mesh_text_test
