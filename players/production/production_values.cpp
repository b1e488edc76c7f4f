/*
 * Reads production values out of template records, turning a missing template, record or value
 * into a default, so that callers need no checks of their own.
 */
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

uint32_t ProductionField(const CTemplateRecord* record, SProductionField field)
{
    if (record == nullptr || field.word >= record->GetValueCount())
        return 0;
    return field.Decode(record->GetValue(field.word));
}

uint32_t ProductionField(int32_t templateRef, SProductionField field)
{
    return templateRef == -1 ? 0 : ProductionField(ObjectServices::GetRecord(templateRef), field);
}

int32_t ProductionIndexOf(int32_t templateRef)
{
    // A stored 5 means index 4. A missing field reads as 0 and so becomes -1.
    return int32_t(ProductionField(templateRef, ProductionValue::ProductionIndex)) - 1;
}

int32_t BuildingProductionIndexOf(int32_t templateRef)
{
    // Zero and negative stored values both give -1.
    const int32_t stored = ProductionTemplateValue(templateRef, ProductionValue::BuildingProductionIndex, 0);
    return stored > 0 ? stored - 1 : -1;
}
