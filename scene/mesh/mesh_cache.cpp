/*
 * Turns mesh names into shared, reference-counted meshes. GetMesh builds a key from name and
 * variant and either adds a reference to the mesh found under it or has LoadMesh read one from a
 * binary or text file. ReleaseMesh undoes this: the last reference removes the entry by the key
 * stored in the mesh, then deletes the mesh. A second list records the extra references taken
 * while caching is on, which last until ReleaseAllMeshes. The drawer's light and snow textures are
 * held here too and must be loaded before they can be used.
 */
#include "scene/mesh/mesh_cache.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/console/console.h"
#include "core/console/console_entry.h"
#include "core/io/files/data_file_report.h"
#include "core/io/streams/file_stream.h"
#include "core/io/files/file_system.h"
#include "core/text/name_hash.h"
#include "render/textures/texture.h"
#include "render/textures/texture_surface.h"
#include "scene/mesh/effect_mesh.h"
#include "scene/mesh/mesh.h"
#include "scene/mesh/mesh_text.h"

namespace {

constexpr char kFallbackMesh[] = "XXDEFAULT";
constexpr char kVariantSeparator = '#';

// Hash and equality have to ignore case in the same way: two spellings that compare equal but hash
// differently would give one name two entries.
struct SNoCaseHash {
    size_t operator()(const std::string& key) const { return HashNameNoCase(key.c_str()); }
};
struct SNoCaseEqual {
    bool operator()(const std::string& a, const std::string& b) const
    {
        return CompareNoCase(a.c_str(), b.c_str()) == 0;
    }
};

// The map holds no reference: an entry lives exactly as long as its mesh.
std::unordered_map<std::string, CMeshBase*, SNoCaseHash, SNoCaseEqual>& Cache()
{
    static std::unordered_map<std::string, CMeshBase*, SNoCaseHash, SNoCaseEqual> cache;
    return cache;
}

// One entry for each extra reference LoadMesh took; ReleaseAllMeshes gives them back.
std::vector<CMeshBase*>& Kept()
{
    static std::vector<CMeshBase*> kept;
    return kept;
}

// Marks the head light's alpha images (drawn as alpha images).
constexpr uint32_t kHeadLightAlphaImageFlag = 0x40;

// Indexed by EMeshLightTexture. Each entry is null or holds one reference.
CTexture* g_lightTextures[5] = {};

std::string MeshFileName(const char* name, const char* extension)
{
    std::string path = "Meshes\\";
    path += name;
    path += extension;
    return path;
}

CMeshBase* ReadBinaryMesh(CStream& stream, const std::string& fileName, const char* name)
{
    SFileInfo info;
    CMeshBase* mesh = nullptr;
    // The kind of mesh is settled from the file system's record of the file before anything is
    // read from the stream, since Load is virtual and needs the right class to exist.
    if (FileSystem().FindFile(fileName.c_str(), &info) != nullptr && info.value != 0) {
        mesh = MakeEffectMesh();
    } else {
        mesh = new CMesh;
    }
    if (mesh == nullptr)
        return nullptr;
    mesh->name = name;
    if (!mesh->Load(stream)) {
        // Deleted directly and not through ReleaseMesh: the mesh has not entered the cache and
        // nobody else holds it.
        delete mesh;
        return nullptr;
    }
    return mesh;
}

// A text file: an effect mesh (first line "Dynamic") with its footprint words, or a CMesh
// finished as the binary file would be.
CMeshBase* ReadTextMesh(CStream& stream, const char* name)
{
    char first[1024];
    if (!NextMeshLine(stream, first, sizeof first))
        return nullptr;
    if (CompareNoCase(first, "Dynamic") == 0) {
        CEffectMesh* effect = new CEffectMesh;
        effect->name = name;
        if (!ReadEffectMeshBody(stream, *effect)) {
            delete effect;
            return nullptr;
        }
        effect->BuildEffectFootprintWords();
        return effect;
    }
    CMesh* mesh = new CMesh;
    mesh->name = name;
    // The first line has already been taken from the stream to test for "Dynamic", so it is handed
    // on to the reader.
    if (!ReadMeshText(stream, first, *mesh)) {
        delete mesh;
        return nullptr;
    }
    FinishTextMesh(*mesh);
    return mesh;
}

// A new mesh with reference count 1 (2 when kept), or null. The binary file of the name, else
// its text file, else the files of the fallback mesh; a file that opens but cannot be read gives
// null without fallback.
CMeshBase* LoadMesh(const char* name)
{
    const char* tried[2] = {name, kFallbackMesh};
    // For "Tank" the order is Tank.msh, Tank.aod, XXDEFAULT.msh, XXDEFAULT.aod. The first file
    // that opens decides the result, because the return at the end of the loop body is reached
    // whether or not reading worked.
    for (const char* fileBase : tried) {
        const std::string binaryName = MeshFileName(fileBase, ".msh");
        CFileStream binary(binaryName.c_str(), kStreamRead);
        CMeshBase* mesh = nullptr;
        if (binary.IsGood()) {
            mesh = ReadBinaryMesh(binary, MeshFileName(name, ".msh"), name);
            if (mesh == nullptr)
                ReportUnusableDataFile(binaryName.c_str(), nullptr);
        } else {
            const std::string textName = MeshFileName(fileBase, ".aod");
            CFileStream text(textName.c_str(), kStreamRead | kStreamText);
            if (!text.IsGood()) {
                // Compares pointers, not text: it tells the first pass from the fallback pass, so
                // the switch to the fallback is reported once.
                if (fileBase == name)
                    ReportUnusableDataFile(binaryName.c_str(), kFallbackMesh);
                continue;
            }
            mesh = ReadTextMesh(text, name);
        }
        // The setting matters at load time. Switching it off later does not drop references
        // already kept, and a cache hit in GetMesh adds none to the list.
        if (mesh != nullptr && MeshSettings().cache == 1) {
            mesh->AddRef();
            Kept().push_back(mesh);
        }
        return mesh;
    }
    return nullptr;
}

class CSceneMeshLibrary final : public CMeshLibrary {
public:
    // The :: is needed: without it the call would find this member again and recurse without end.
    IObjectMesh* GetMesh(const char* name, int variant) override { return ::GetMesh(name, variant); }
};

} // namespace

CMeshLibrary& SceneMeshLibrary()
{
    static CSceneMeshLibrary library;
    return library;
}

CMeshBase* GetMesh(const char* name, int32_t variant)
{
    if (name == nullptr || std::strchr(name, kVariantSeparator) != nullptr)
        return nullptr;
    std::string key = name;
    // Name "Tank" with variant 2 gives the key "Tank#2", with -1 plain "Tank". Variant 0 gives
    // "Tank#0", a separate mesh from the plain one.
    if (variant >= 0) {
        key += kVariantSeparator;
        key += std::to_string(variant);
    }
    auto& cache = Cache();
    if (auto found = cache.find(key); found != cache.end()) {
        found->second->AddRef();
        return found->second;
    }
    // Loads by the bare name, as the variant is not part of any file name. The new mesh's initial
    // count of 1 is the caller's reference, so no AddRef follows.
    CMeshBase* mesh = LoadMesh(name);
    if (mesh == nullptr)
        return nullptr;
    // ReleaseMesh finds the entry through this name, so it must be the full key; with the bare
    // name, a variant's entry would outlive its mesh. It is set before the key is moved into the
    // map. A mesh read from the fallback is stored under the requested key as well.
    mesh->name = key.c_str();
    cache.insert_or_assign(std::move(key), mesh);
    return mesh;
}

int32_t ReleaseMesh(CMeshBase* mesh)
{
    const int32_t remaining = --mesh->refCount;
    if (remaining > 0)
        return remaining;
    auto& cache = Cache();
    // The pointer check keeps a mesh from removing an entry that belongs to another mesh of the
    // same name. The lookup reads the mesh's name, so it has to come before the delete.
    if (auto found = cache.find(std::string(mesh->name.View())); found != cache.end() && found->second == mesh)
        cache.erase(found);
    delete mesh;
    return 0;
}

void ReleaseAllMeshes()
{
    std::vector<CMeshBase*> kept;
    // The list is emptied before the first release, so the loop runs over a private copy. Meshes
    // that still have other holders survive and stay in the cache.
    kept.swap(Kept());
    for (CMeshBase* mesh : kept)
        ReleaseMesh(mesh);
}

void ReloadAllMeshTextures()
{
    // ReloadTextures must not load or release meshes, since changing the map would upset this
    // iteration.
    for (auto& [key, mesh] : Cache())
        mesh->ReloadTextures();
}

int32_t CachedMeshCount() { return static_cast<int32_t>(Cache().size()); }
int32_t KeptMeshCount() { return static_cast<int32_t>(Kept().size()); }

SMeshSettings& MeshSettings()
{
    static SMeshSettings settings;
    return settings;
}

int32_t RegisterMeshConsoleVariables(CConsole& console)
{
    SMeshSettings& s = MeshSettings();
    // &= keeps 1 while each call returns 1, and unlike && it still runs the remaining
    // registrations after a failure. The settings object is static, so the addresses handed over
    // stay valid.
    int32_t all = 1;
    all &= CConsoleEntry().MakeIntVariable(&s.snow, "Graph.Mesh.Snow").SetRange(0, 1).Register(console);
    all &= CConsoleEntry()
               .MakeFloatVariable(&s.lightDistance, "Graph.Mesh.Light.Distance")
               .SetRangeFloat(0, 1)
               .Register(console);
    all &=
        CConsoleEntry().MakeFloatVariable(&s.lightMul, "Graph.Mesh.Light.Mul").SetRangeFloat(0, 10).Register(console);
    all &= CConsoleEntry().MakeFloatVariable(&s.spotMul, "Graph.Mesh.Spot.Mul").SetRangeFloat(0, 1).Register(console);
    all &= CConsoleEntry().MakeFloatVariable(&s.omniMul, "Graph.Mesh.Omni.Mul").SetRangeFloat(0, 10).Register(console);
    all &= CConsoleEntry()
               .MakeFloatVariable(&s.spotFlareMul, "Graph.Mesh.SpotFlare.Mul")
               .SetRangeFloat(0, 1)
               .Register(console);
    all &= CConsoleEntry().MakeIntVariable(&s.cache, "Graph.Mesh.Cache").SetRange(0, 1).Register(console);
    return all;
}

bool LoadMeshLightTextures()
{
    // The order must match EMeshLightTexture, whose values index the array.
    static const char* const names[5] = {"Textures\\HeadLight.tex", "Textures\\HeadLightAlpha.tex",
                                         "Textures\\Light.tex", "Textures\\Light2.tex", "Textures\\Snow.tex"};
    SetMainMeshTextureFolder("Textures");
    bool all = true;
    for (int i = 0; i < 5; ++i) {
        // The new texture is fetched before the old one is released, so on a repeated load a
        // texture that is still wanted does not lose its last reference in between.
        CTexture* texture = GetTexture(names[i], true);
        if (g_lightTextures[i] != nullptr)
            g_lightTextures[i]->Release();
        g_lightTextures[i] = texture;
        all &= texture != nullptr;
    }
    if (CTexture* alpha = g_lightTextures[kHeadLightAlphaTexture])
        for (int32_t i = 0; i < alpha->GetImageCount(); ++i)
            alpha->GetImage(i)->flags |= kHeadLightAlphaImageFlag;
    return all;
}

void ReleaseMeshLightTextures()
{
    for (CTexture*& texture : g_lightTextures) {
        if (texture != nullptr)
            texture->Release();
        // Clearing the entry makes a second call harmless, and CMesh::Draw leaves out the snow
        // when it finds null.
        texture = nullptr;
    }
}

// Adds no reference, so the caller must not release the result. It is null until the textures are
// loaded.
CTexture* GetMeshLightTexture(EMeshLightTexture which) { return g_lightTextures[which]; }
