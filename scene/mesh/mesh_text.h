#pragma once
// The text mesh file ".aod": the source form of a mesh, read when a mesh has no binary file (and
// by the mesh builder, which writes the binary file from it). Lines are trimmed, keywords are
// matched by prefix without regard to case, and "{" / "}" lines open and close sections:
//
//   [Globals|Static { PlugIn <format> }]     format above 132: the newer slot, light, box lines
//   Materials <m> { Texture <file> ... }
//   Object <name> {                          the root part, and nested parts inside it
//     Position, Barrel, ViewerFaced, Rotor, VertexList, UVVertexList, NormalList, FaceList,
//     PatchFaceList, Slots, Lights, Boxes, Animation, WeightsList, BonesList, Object
//   }
//
// Every y is negated (the file's y axis points the other way) and rotation keys are mirrored to
// match. A section's faces are split by material into parts; corners are welded into shared
// vertices, keeping the order in which they first appear; tangent frames are built and skin
// weights rebound to the welded vertices.
//
// What the mesh records cannot hold is refused, never stored: indices outside their lists, more
// than four lights (or light numbers outside 1..4), box cells outside 0..15, more weights than
// the count, animation keys out of order or beyond the animation's length, animation numbers
// outside 0..3, nesting deeper than the drawer's 15 saved transforms, parts with more vertices
// than a part may hold.

#include <cstdint>

class CMesh;
class CMeshBase;
class CStream;

// Reads the rest of a text mesh after its first line (already read by the caller, trimmed).
// False on any syntax error or refused value; the caller destroys the mesh.
bool ReadMeshText(CStream& stream, const char* firstLine, CMesh& mesh);
// The loader's steps after a successful read: a mesh without boxes gets footprint cell 0 at the
// height of its highest vertex, a mesh with boxes is centred on its tile; then the footprint
// words and extents.
void FinishTextMesh(CMesh& mesh);
// The height of the highest vertex over the nested part offsets, at least 0.
float GetMeshHeight(const CMesh& mesh);
// Moves the mesh by half a tile in x and y (its parts at depth 0, positions and keys of depth 1,
// points, lights and slots).
void CenterMeshOnTile(CMesh& mesh);

// One trimmed line of a text mesh (or effect mesh) file: leading blanks and tabs skipped,
// trailing control characters cut; false at the end of the stream.
bool NextMeshLine(CStream& stream, char* line, int size);
// The boxes section after its "Boxes <n>" line: "{", n "Box" lines, "}". format selects the
// older (up to 132) or newer layout. False on a syntax error or a cell outside 0..15.
bool ReadMeshBoxes(CStream& stream, const char* boxesLine, int32_t format, CMeshBase& mesh);
