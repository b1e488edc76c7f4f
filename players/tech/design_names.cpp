#include "players/tech/design_names.h"

#include <string>

#include "core/text/translate_callback.h"
#include "core/text/translation.h"
#include "objects/designs/unit_design.h"
#include "objects/system/object_services.h"

namespace {

constexpr int32_t kNone = -1;

// The record name of a template reference whose record index lies inside its type; null
// otherwise.
const char* RecordNameInType(int32_t templateRef)
{
    if (templateRef < 0 || (templateRef & 0xFFFF) >= ObjectServices::GetTableRecordCount(templateRef))
        return nullptr;
    const CTemplateRecord* record = ObjectServices::GetRecord(templateRef);
    return record != nullptr ? record->GetName() : nullptr;
}

// The short text of a part; empty when it has none.
CRefWString PartPiece(int32_t templateRef)
{
    CRefWString piece;
    const char* name = RecordNameInType(templateRef);
    if (name == nullptr)
        return piece;
    std::string key = std::string("translateShort") + name;
    if (!HasTranslation(key.c_str())) {
        // The base version's short text stands for every version without one of its own.
        const char* baseName = RecordNameInType(templateRef & ~0xFFFF);
        key = std::string("translateShort") + (baseName != nullptr ? baseName : "");
    }
    if (TranslateKey(piece, key.c_str()) == 0)
        piece.Empty();
    return piece;
}

// The name from the chassis and the part and sub-part of each place.
CRefWString& BuildName(CRefWString& out, int32_t chassis, const int32_t (&parts)[kDesignPlaces][2])
{
    out.Empty();
    if (chassis == kNone)
        return out;
    if (const char* name = RecordNameInType(chassis)) {
        const std::string key = std::string("translate") + name;
        if (TranslateKey(out, key.c_str()) == 0)
            out.Empty();
    }
    for (int which = 0; which < 2; ++which)
        for (int place = 0; place < kDesignPlaces; ++place) {
            const int32_t ref = parts[place][which];
            if (ref == kNone)
                continue;
            const CRefWString piece = PartPiece(ref);
            if (piece.IsEmpty())
                continue;
            out += u' ';
            out += piece;
        }
    return out;
}

} // namespace

CRefWString& GetTypeName(CRefWString& out, const CUnitDesign& design)
{
    return BuildName(out, design.templateRef, design.parts);
}

CRefWString& GetTypeShortName(CRefWString& out, const CUnitDesignEntry& entry)
{
    int32_t parts[kDesignPlaces][2];
    for (int place = 0; place < kDesignPlaces; ++place) {
        parts[place][0] = entry.places[place].part;
        parts[place][1] = entry.places[place].second;
    }
    return BuildName(out, entry.templateRef, parts);
}
