// Meshes: reading binary mesh files (bytes per second) and look-ups in a mesh cache of 1,000 keys.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/io/file_system.h"
#include "core/io/memory_stream.h"
#include "scene/mesh.h"
#include "scene/mesh_cache.h"

namespace {

// A mesh of one part with vertexCount vertices (each its own position) and as many faces.
std::vector<uint8_t> MeshBytes(int32_t vertexCount)
{
    CMesh mesh;
    CMeshPart& part = mesh.Root();
    part.vertices.SetSize(vertexCount);
    for (int32_t i = 0; i < vertexCount; ++i) {
        SMeshVertex& vertex = part.vertices[i];
        vertex.position[0] = static_cast<float>(i % 100) * 0.01f;
        vertex.normalShare = -1;
        vertex.positionOwner = static_cast<int16_t>(i);
        vertex.nextPosition = static_cast<int16_t>(i + 1 < vertexCount ? i + 1 : -1);
        part.faces.Add(SMeshFace{{static_cast<uint16_t>(i), static_cast<uint16_t>((i + 1) % vertexCount),
                                  static_cast<uint16_t>((i + 2) % vertexCount)}, 1});
    }
    part.vertexCount = vertexCount;
    void* block = nullptr;
    int length = 0;
    {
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
    const std::vector<uint8_t> bytes = MeshBytes(3);
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i) {
        names.push_back("Unit" + std::to_string(i));
        std::ofstream(dir / "Meshes" / (names.back() + ".msh"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    FileSystem().Reset();
    FileSystem().MountPattern(dir.c_str(), ">");
    for (const std::string& name : names)
        ReleaseMesh(GetMesh(name.c_str(), -1));
    size_t i = 0;
    for (auto _ : state) {
        CMeshBase* mesh = GetMesh(names[i++ % names.size()].c_str(), -1);
        benchmark::DoNotOptimize(mesh);
        ReleaseMesh(mesh);
    }
    ReleaseAllMeshes();
    FileSystem().Reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_MeshCacheLookup);

} // namespace
