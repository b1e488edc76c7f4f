// Meshes: reading text meshes (parse and weld, faces per second), reading binary mesh files
// (bytes per second), look-ups in a mesh cache of 1,000 keys, and the Direct3D mesh transforms
// (vertices per second, lit and unlit).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/io/files/file_system.h"
#include "core/io/streams/memory_stream.h"
#include "scene/mesh/mesh.h"
#include "scene/mesh/mesh_cache.h"
#include "scene/mesh/mesh_text.h"
#include "render/direct3d/direct3d_renderer.h"
#include "render/render_state.h"

namespace {

// A mesh of one part with vertexCount vertices (each its own position) and as many faces.
std::vector<uint8_t> MeshBytes(int32_t vertexCount)
{
    // Builds the mesh in memory and saves it, so the load benchmark reads what the mesh's own
    // writer produces. Vertex numbers are stored as int16_t, so vertexCount must not exceed 32767.
    CMesh mesh;
    CMeshPart& part = mesh.Root();
    part.vertices.SetSize(vertexCount);
    for (int32_t i = 0; i < vertexCount; ++i) {
        SMeshVertex& vertex = part.vertices[i];
        vertex.position[0] = static_cast<float>(i % 100) * 0.01f;
        vertex.normalShare = -1;
        // Each vertex owns its position, and nextPosition links the owners into a list ending in
        // -1. For three vertices the links are 1, 2 and -1.
        vertex.positionOwner = static_cast<int16_t>(i);
        vertex.nextPosition = static_cast<int16_t>(i + 1 < vertexCount ? i + 1 : -1);
        // The corners wrap around at the end: three vertices give the faces (0, 1, 2), (1, 2, 0)
        // and (2, 0, 1).
        part.faces.Add(SMeshFace{{static_cast<uint16_t>(i), static_cast<uint16_t>((i + 1) % vertexCount),
                                  static_cast<uint16_t>((i + 2) % vertexCount)},
                                 1});
    }
    part.vertexCount = vertexCount;
    void* block = nullptr;
    int length = 0;
    {
        // The stream lives in a scope of its own, so it is finished before the block and its
        // length are read. The block then belongs to this function, which copies and frees it.
        CMemoryStream stream(&block, &length, kStreamWrite, 0, 1 << 20);
        mesh.Save(stream);
    }
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + length);
    std::free(block);
    return bytes;
}

void BM_LoadBinaryMesh(benchmark::State& state)
{
    std::vector<uint8_t> bytes = MeshBytes(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        // The stream takes the addresses of the pointer and the length, so both are set anew for
        // each iteration. The mesh is also new each time, which puts its destruction inside the
        // timing.
        void* block = bytes.data();
        int length = static_cast<int>(bytes.size());
        CMemoryStream stream(&block, &length, kStreamRead);
        CMesh mesh;
        benchmark::DoNotOptimize(mesh.Load(stream));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_LoadBinaryMesh)->Arg(1000)->Arg(30000);

void BM_MeshCacheLookup(benchmark::State& state)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "torvane_bench_meshes";
    std::filesystem::create_directories(dir / "Meshes");
    // The smallest mesh will do, since every file holds the same bytes and only the names matter
    // to the look-up.
    const std::vector<uint8_t> bytes = MeshBytes(3);
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i) {
        names.push_back("Unit" + std::to_string(i));
        std::ofstream(dir / "Meshes" / (names.back() + ".msh"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    FileSystem().Reset();
    FileSystem().MountPattern(dir.c_str(), ">");
    // Fetches each mesh once before the timing, so that the first read of its file is not
    // measured.
    for (const std::string& name : names)
        ReleaseMesh(GetMesh(name.c_str(), -1));
    size_t i = 0;
    for (auto _ : state) {
        // Goes through the names in turn, so successive look-ups never ask for the same key. Each
        // fetch is paired with a release.
        CMeshBase* mesh = GetMesh(names[i++ % names.size()].c_str(), -1);
        benchmark::DoNotOptimize(mesh);
        ReleaseMesh(mesh);
    }
    // The cached meshes go first, then the mount, and the directory last.
    ReleaseAllMeshes();
    FileSystem().Reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_MeshCacheLookup);

// A text mesh of about `faces` triangles on a grid of positions, each corner with the UV and
// normal of its position, so that every position is welded from up to six faces.
std::string GridMeshText(int32_t faces)
{
    // Finds the smallest square grid with enough triangles, then cuts the rows to what is needed.
    // For 1000 faces, 22 columns give 968 and 23 give 1058, so 23 are taken; the rows round up to
    // 22, which makes 1012 faces.
    int32_t columns = 1;
    while (2 * columns * columns < faces)
        ++columns;
    const int32_t rows = (faces / 2 + columns - 1) / columns;
    const int32_t width = columns + 1, positions = width * (rows + 1);
    std::string text =
        "Materials 1\n{\nTexture Grid.tex\n}\nObject Grid\n{\nVertexList " + std::to_string(positions) + "\n{\n";
    char line[256];
    for (int32_t i = 0; i < positions; ++i) {
        std::snprintf(line, sizeof line, "Vertex %d.0,%d.0,%.3f\n", i % width, i / width, (i % 7) * 0.1);
        text += line;
    }
    text += "}\nUVVertexList " + std::to_string(positions) + "\n{\n";
    for (int32_t i = 0; i < positions; ++i) {
        std::snprintf(line, sizeof line, "UVVertex %.4f,%.4f\n", (i % width) * 0.1, (i / width) * 0.1);
        text += line;
    }
    text += "}\nNormalList 1\n{\nNormal 0,0,1\n}\nFaceList " + std::to_string(2 * columns * rows) + "\n{\n";
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c) {
            // a, b, d and e are the corners of one cell, split along the diagonal from a to e.
            // With 23 columns the width is 24, so the first cell gives the triangles 0, 1, 25 and
            // 0, 25, 24. Each position number is repeated as the UV number, and the normals all
            // use index 0.
            const int32_t a = r * width + c, b = a + 1, d = a + width, e = d + 1;
            std::snprintf(line, sizeof line, "Face %d,%d,%d,%d,%d,%d,0,0,0,0\nFace %d,%d,%d,%d,%d,%d,0,0,0,0\n", a, b,
                          e, a, b, e, a, e, d, a, e, d);
            text += line;
        }
    return text + "}\n}\n";
}

void BM_ReadTextMesh(benchmark::State& state)
{
    std::string text = GridMeshText(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        void* block = text.data();
        int length = static_cast<int>(text.size());
        CMemoryStream stream(&block, &length, kStreamRead);
        char first[1024];
        CMesh mesh;
        // The reader is handed its first line by the caller, so that line must be taken from the
        // stream before the call.
        NextMeshLine(stream, first, sizeof first);
        benchmark::DoNotOptimize(ReadMeshText(stream, first, mesh));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ReadTextMesh)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// A part of 4,000 vertices: 2,000 positions each carried by two vertices, normals shared in pairs.
CMeshPart& TransformPart()
{
    // Built on the first call and shared by the lit and unlit runs. A vertexCount of 0 means not
    // yet built, so it is set last.
    static CMeshPart part;
    if (part.vertexCount == 0) {
        const int32_t count = 4000;
        part.vertices.SetSize(count);
        for (int32_t i = 0; i < count; ++i) {
            SMeshVertex& v = part.vertices[i];
            // The second half repeats the positions of the first: vertex 2100 has owner 100 and
            // gets the same coordinates.
            const int32_t owner = i < count / 2 ? i : i - count / 2;
            v.position[0] = static_cast<float>(owner % 50) * 0.02f;
            v.position[1] = static_cast<float>(owner / 50) * 0.02f;
            v.position[2] = 0.5f;
            v.normal[2] = 1;
            v.positionOwner = static_cast<int16_t>(owner);
            // Only the first 2,000 vertices form the list of positions, ending in -1 at vertex
            // 1999. The duplicates are not on it and hold 0.
            v.nextPosition = static_cast<int16_t>(i < count / 2 ? (i + 1 < count / 2 ? i + 1 : -1) : 0);
            // An odd vertex shares the normal of the even one before it (1 uses 0, 3 uses 2); -1
            // means it shares none.
            v.normalShare = static_cast<int16_t>(i % 2 == 1 ? i - 1 : -1);
        }
        part.vertexCount = count;
    }
    return part;
}

void BM_TransformMesh(benchmark::State& state)
{
    CMeshPart& part = TransformPart();
    // Room for all 4,000 vertices is reserved before the first transform and outside the timing.
    Direct3D().ReserveVertices(part.vertexCount, 0);
    // The light lies along the z axis, as do the part's normals. This is global state and stays
    // set after the benchmark.
    RenderState().sceneLight.direction[2] = 1;
    RenderState().colorScale = 255;
    const bool lit = state.range(0) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(lit ? Direct3D().TransformMeshLit(part) : Direct3D().TransformMeshUnlit(part));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * part.vertexCount);
    state.SetLabel(lit ? "lit" : "unlit");
}
BENCHMARK(BM_TransformMesh)->Arg(1)->Arg(0);

} // namespace
