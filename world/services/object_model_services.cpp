/*
 * Carries out the game state's object-model calls by handing them to free functions, the parameter
 * database and the object id registry. Work of subsystems built later runs through three
 * process-wide hooks, which the Bind functions fill and which are tested for null before a call.
 * The only state of the service itself is the outcome of the last parameter file load.
 */
#include "world/services/object_model_services.h"

#include "core/console/console.h"
#include "objects/sight/found_objects.h"
#include "objects/parameters/parameter_files.h"
#include "script/script_type.h"
#include "world/game/game_state.h"
#include "world/services/object_id_registry.h"

namespace {
UnitCounterHook g_resetUnitCounters = nullptr;
UnitCounterHook g_advanceUnitCounters = nullptr;
ParameterFileHook g_parameterFileLoaded = nullptr;
} // namespace

void BindParameterFileLoaded(ParameterFileHook loaded) { g_parameterFileLoaded = loaded; }

void BindUnitCounters(UnitCounterHook reset, UnitCounterHook advance)
{
    g_resetUnitCounters = reset;
    g_advanceUnitCounters = advance;
}

void CObjectModelServices::InitUnitCounters()
{
    if (g_resetUnitCounters)
        g_resetUnitCounters();
}

void CObjectModelServices::AdvanceUnitCounters()
{
    if (g_advanceUnitCounters)
        g_advanceUnitCounters();
}

// The leading :: is needed: without it the member would call itself without end.
void CObjectModelServices::ClearFoundObjects() { ::ClearFoundObjects(); }

void CObjectModelServices::OpenParameterFile()
{
    const bool loaded = ::OpenParameterFile() != 0;
    // Prints only when a failure follows a success, so a row of failed loads gives one message.
    if (!loaded && m_loaded)
        Console().PrintF("Cannot load the parameter file\n");
    m_loaded = loaded;
    // The hook runs after a failed load too.
    if (g_parameterFileLoaded)
        g_parameterFileLoaded();
}

// Only eHashObjectIds uses the bucket count; a table that is neither of the two is ignored.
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
