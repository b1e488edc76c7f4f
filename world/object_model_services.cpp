/*
 * Passes requests of the object model on to the found objects, the parameter files, the object id
 * registry and the script types. Where a method shares its name with a free function, the leading
 * :: is needed: without it the method would call itself without end.
 */
#include "world/object_model_services.h"

#include "core/console/console.h"
#include "objects/sight/found_objects.h"
#include "objects/parameters/parameter_files.h"
#include "script/script_type.h"
#include "world/game_state.h"
#include "world/object_id_registry.h"

void CObjectModelServices::ClearFoundObjects() { ::ClearFoundObjects(); }

void CObjectModelServices::OpenParameterFile()
{
    if (::OpenParameterFile() == 0)
        Console().PrintF("Cannot load the parameter file\n");
}

// The bucket count matters only for eHashObjectIds; a table that is neither of the two ids below
// is ignored.
void CObjectModelServices::RecreateHashTable(int table, int buckets)
{
    // Both name hashes are sized by the database itself; one call remakes the pair.
    if (table == eHashRecordNames)
        StartParameterDatabase();
    else if (table == eHashObjectIds)
        ObjectIdRegistry().SetBucketCount(uint32_t(buckets));
}

void CObjectModelServices::ReleaseObjectList() { ObjectIdRegistry().ReleaseObjectList(); }

void CObjectModelServices::RegisterScriptTypes() { ::RegisterScriptTypes(); }

void CObjectModelServices::FreeScriptTypes() { ::FreeScriptTypes(); }
