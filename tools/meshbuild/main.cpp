// meshbuild: builds a binary mesh of the sample data from its text source.
//
//   meshbuild <mesh.aod> <output.msh> <data folder>
//
// The text is read, finished and written exactly as the game does it (ReadMeshText,
// FinishTextMesh, CMesh::Save), with the texture coordinate scale 1, and the written file is read
// back before it is kept. The part textures are looked up in the data folder as the game looks
// them up ("Textures" is the main mesh texture folder), so they must be built first; a texture
// that is not there stops the build instead of naming the default texture in the file.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/io/files/file_system.h"
#include "core/io/streams/memory_stream.h"
#include "core/text/name_hash.h"
#include "render/textures/texture.h"
#include "scene/mesh/mesh.h"
#include "scene/mesh/mesh_text.h"

namespace {

int Fail(const std::string& input, const char* problem)
{
    std::fprintf(stderr, "meshbuild: %s: %s\n", input.c_str(), problem);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: meshbuild <mesh.aod> <output.msh> <data folder>\n");
        return 2;
    }
    const std::string input = argv[1];
    std::ifstream in(input, std::ios::binary);
    if (!in)
        return Fail(input, "cannot be read");
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();

    FileSystem().MountPattern(argv[3], ">");
    SetMainMeshTextureFolder("Textures");

    CMesh mesh;
    {
        void* block = text.data();
        int length = static_cast<int>(text.size());
        CMemoryStream stream(&block, &length, kStreamRead);
        char first[1024];
        if (!NextMeshLine(stream, first, sizeof first) || !ReadMeshText(stream, first, mesh))
            return Fail(input, "is not a valid text mesh");
    }
    FinishTextMesh(mesh);
    for (const CMeshPart* part = &mesh.Root(); part != nullptr; part = part->next) {
        const CTexture* texture = part->GetTexture();
        if (texture != nullptr && CompareNoCase(texture->GetName().GetText(), kDefaultTextureName) == 0)
            return Fail(input, "names a texture that is not in the data folder's \"Textures\"");
    }

    void* block = nullptr;
    int length = 0;
    {
        CMemoryStream stream(&block, &length, kStreamWrite);
        if (!mesh.Save(stream))
            return Fail(input, "could not be written");
    }
    std::vector<char> bytes(static_cast<char*>(block), static_cast<char*>(block) + length);
    std::free(block);
    {
        std::vector<char> copy = bytes;
        void* readBlock = copy.data();
        int readLength = static_cast<int>(copy.size());
        CMemoryStream stream(&readBlock, &readLength, kStreamRead);
        CMesh check;
        if (!check.Load(stream))
            return Fail(input, "the written mesh does not read back");
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        return Fail(argv[2], "cannot be written");
    return 0;
}
