#include "objects/system/object_services.h"

#include "core/app/service_seam.h"

namespace {
CMeshLibrary* g_meshLibrary = nullptr;
CSoundLibrary* g_soundLibrary = nullptr;
CTemplateSource* g_templateSource = nullptr;
CObjectWorld* g_world = nullptr;
CObjectWorld g_noWorld;
} // namespace

void ObjectServices::SetMeshLibrary(CMeshLibrary* library) { g_meshLibrary = library; }
void ObjectServices::SetSoundLibrary(CSoundLibrary* library) { g_soundLibrary = library; }
void ObjectServices::SetTemplateSource(CTemplateSource* source) { g_templateSource = source; }
void ObjectServices::SetWorld(CObjectWorld* world) { g_world = world; }
CMeshLibrary* ObjectServices::MeshLibrary() { return g_meshLibrary; }
CSoundLibrary* ObjectServices::SoundLibrary() { return g_soundLibrary; }
CTemplateSource* ObjectServices::TemplateSource() { return g_templateSource; }

IObjectMesh* ObjectServices::GetMesh(const char* name, int variant)
{
    return g_meshLibrary && name ? g_meshLibrary->GetMesh(name, variant) : nullptr;
}

CSoundSet* ObjectServices::AcquireSoundSet(int32_t recordId)
{
    return g_soundLibrary ? g_soundLibrary->AcquireSoundSet(recordId) : nullptr;
}

const CTemplateRecord* ObjectServices::GetRecord(int32_t templateRef)
{
    return g_templateSource && templateRef >= 0 ? g_templateSource->GetRecord(templateRef) : nullptr;
}

int32_t ObjectServices::FindRecordByName(const char* name)
{
    return g_templateSource && name ? g_templateSource->FindRecordByName(name) : -1;
}

int32_t ObjectServices::FindDataByName(const char* name)
{
    return g_templateSource && name ? g_templateSource->FindDataByName(name) : -1;
}

const char* ObjectServices::GetResearchName(int32_t index)
{
    return g_templateSource && index >= 0 ? g_templateSource->GetResearchName(index) : nullptr;
}

bool ObjectServices::GetTableOf(int32_t templateRef, int32_t* category, int32_t* race)
{
    return g_templateSource && templateRef >= 0 && g_templateSource->GetTableOf(templateRef, category, race);
}

int32_t ObjectServices::GetTableRecordCount(int32_t templateRef)
{
    return g_templateSource && templateRef >= 0 ? g_templateSource->GetTableRecordCount(templateRef) : 0;
}

CObjectWorld& ObjectServices::World() { return g_world ? *g_world : g_noWorld; }

namespace {
// The seams of the bindings above (core/app/service_seam.h).
const CServiceSeam g_meshLibrarySeam{"CMeshLibrary", [] { return IsRealService(ObjectServices::MeshLibrary()); }};
const CServiceSeam g_soundLibrarySeam{"CSoundLibrary", [] { return IsRealService(ObjectServices::SoundLibrary()); }};
const CServiceSeam g_templateSourceSeam{"CTemplateSource",
                                        [] { return IsRealService(ObjectServices::TemplateSource()); }};
const CServiceSeam g_objectWorldSeam{"CObjectWorld", [] { return IsRealService(&ObjectServices::World()); }};
} // namespace
