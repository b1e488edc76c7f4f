/*
 * Prints the class and message of an object whose operation failed, then kills the object if it is
 * still alive.
 */
#include "players/object_call_guard.h"

#include "objects/game_object.h"

#include <cstdio>

void ReportFailedObjectCall(CGameObject* object, const char* what)
{
    std::fprintf(stderr, "An object of class 0x%x failed and was removed: %s\n",
                 object != nullptr ? unsigned(object->GetClassId()) : 0u, what);
    if (object != nullptr && object->HasFlags(ObjectFlag::Alive))
        object->Kill(0, 0);
}
