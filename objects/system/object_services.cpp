/*
 * Gives game objects one place to reach meshes, sound sets, template records and the world. Each
 * call looks its service up again through a slot, checks the arguments it can and forwards;
 * without a service it returns the same "none" value that a failed lookup gives. Only the world
 * has a fallback object, so its callers need no null test.
 */
#include "objects/system/object_services.h"

namespace {
const TServiceSlot<CMeshLibrary> g_meshLibrarySlot{"CMeshLibrary", nullptr};
const TServiceSlot<CSoundLibrary> g_soundLibrarySlot{"CSoundLibrary", nullptr};
const TServiceSlot<CTemplateSource> g_templateSourceSlot{"CTemplateSource", nullptr};
CObjectWorld g_noWorld;
const TServiceSlot<CObjectWorld> g_worldSlot{"CObjectWorld", &g_noWorld};
} // namespace

CMeshLibrary* ObjectServices::MeshLibrary() { return g_meshLibrarySlot.Find(); }
CSoundLibrary* ObjectServices::SoundLibrary() { return g_soundLibrarySlot.Find(); }
CTemplateSource* ObjectServices::TemplateSource() { return g_templateSourceSlot.Find(); }

IObjectMesh* ObjectServices::GetMesh(const char* name, int variant)
{
    auto* service = g_meshLibrarySlot.Find();
    // A mesh returned here carries one more reference, which the caller must release.
    return service && name ? service->GetMesh(name, variant) : nullptr;
}

CSoundSet* ObjectServices::AcquireSoundSet(int32_t recordId)
{
    auto* service = g_soundLibrarySlot.Find();
    return service ? service->AcquireSoundSet(recordId) : nullptr;
}

const CTemplateRecord* ObjectServices::GetRecord(int32_t templateRef)
{
    auto* service = g_templateSourceSlot.Find();
    // Negative references stop here, so the -1 of a failed FindRecordByName can be passed straight
    // in and yields null. Table 3, record 5 is 0x30005 and goes through.
    return service && templateRef >= 0 ? service->GetRecord(templateRef) : nullptr;
}

int32_t ObjectServices::FindRecordByName(const char* name)
{
    auto* service = g_templateSourceSlot.Find();
    // Failure is -1 because 0 is a valid reference: table 0, record 0.
    return service && name ? service->FindRecordByName(name) : -1;
}

int32_t ObjectServices::FindDataByName(const char* name)
{
    auto* service = g_templateSourceSlot.Find();
    return service && name ? service->FindDataByName(name) : -1;
}

const char* ObjectServices::GetResearchName(int32_t index)
{
    auto* service = g_templateSourceSlot.Find();
    return service && index >= 0 ? service->GetResearchName(index) : nullptr;
}

bool ObjectServices::GetTableOf(int32_t templateRef, int32_t* category, int32_t* race)
{
    auto* service = g_templateSourceSlot.Find();
    // When the service is missing or the reference negative, category and race stay unwritten.
    return service && templateRef >= 0 && service->GetTableOf(templateRef, category, race);
}

int32_t ObjectServices::GetTableRecordCount(int32_t templateRef)
{
    auto* service = g_templateSourceSlot.Find();
    return service && templateRef >= 0 ? service->GetTableRecordCount(templateRef) : 0;
}

CObjectWorld& ObjectServices::World() { return g_worldSlot.Get(); }
