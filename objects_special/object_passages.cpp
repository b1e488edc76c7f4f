#include "objects_special/object_passages.h"

#include "objects/map_object.h"
#include "world/tiles/tile_queries.h"

bool CObjectPassages::GetPassageEndPosition(int index, int x, int y, int layer, SMapPosition& end)
{
    if (index < 0)
        return false;
    CMapObject* passage = FindPassageObject(x, y, layer);
    if (passage == nullptr)
        return false;
    if (index == 0) {
        const CGameObject* exit = passage->GetPassageExit();
        if (exit == nullptr)
            return false;
        end = exit->GetPosition();
        return true;
    }
    // The list holds a reference to each entrance while it is read, and lets them go on return.
    CGameObjectRefArray entrances;
    passage->CollectPassageEntrances(entrances);
    if (index - 1 >= entrances.GetCount() || entrances[index - 1] == nullptr)
        return false;
    end = entrances[index - 1]->GetPosition();
    return true;
}

IPathPassages& ObjectPassages()
{
    static CObjectPassages passages;
    return passages;
}
