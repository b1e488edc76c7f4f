#include "players/production/production_values.h"

#include "objects/system/object_services.h"

int32_t ProductionTemplateValue(int32_t templateRef, int index, int32_t absent)
{
    if (templateRef == -1)
        return absent;
    const CTemplateRecord* record = ObjectServices::GetRecord(templateRef);
    if (record == nullptr || index >= record->GetValueCount())
        return absent;
    return record->GetValue(index);
}
