#include <algorithm>
#include <cstdint>

#include "objects/active/active.h"
#include "objects/map_object.h"
#include "objects/lines/object_line_scanner.h"
#include "objects/lines/object_line_services.h"
#include "objects/lines/object_lines.h"
#include "objects/designs/unit_design.h"

namespace {

// Passive pieces that exist once for the surface and once for the tunnels.
constexpr CTypeMask kLayeredPassive = 0x80201;

constexpr int kMaxPlayerNumber = 15;
constexpr int kMaxExperiencePoints = 1020;
constexpr int kMaxShieldIndex = 2;
// Tiles a map position can hold.
constexpr int kMaxTile = 255;

CObjectLineServices& Services() { return ObjectLineServices::Get(); }

int32_t RecordValue(int32_t templateRef, int index)
{
    const CTemplateRecord* record = ObjectServices::GetRecord(templateRef);
    return record ? record->GetValue(index) : 0;
}

CTypeMask TemplateClass(int32_t templateRef) { return CTypeMask(RecordValue(templateRef, TemplateValue::ClassId)); }

int32_t FindTemplate(const std::string& name)
{
    if (name.empty())
        return -1;
    const int32_t ref = ObjectServices::FindRecordByName(name.c_str());
    return ObjectServices::GetRecord(ref) ? ref : -1;
}

bool IsBuilding(CGameObject* object) { return object && IsKind(object->GetClassId(), ClassId::Building); }

int BuildingKind(CGameObject* building) { return building->GetTemplateValue(LineValue::BuildingKind); }

// A line's number moved by the world's origin. A damaged line may hold any 32-bit number, so the
// sum saturates instead of overflowing; a saturated tile lies off the map and is refused there.
int AddOrigin(int value, int origin) { return int(std::clamp<int64_t>(int64_t(value) + origin, INT32_MIN, INT32_MAX)); }

bool TileOnMap(int tileX, int tileY) { return tileX >= 0 && tileX <= kMaxTile && tileY >= 0 && tileY <= kMaxTile; }

// The layer the viewport shows as a layer number: 0 surface, 1 tunnels (also without a viewport).
int ViewLayer() { return Services().GetViewportLayer() == 0 ? 0 : 1; }

// A piece that has a surface and a tunnel form is replaced by the form the viewport shows:
// record 0 of its table for the surface, record 1 for the tunnels.
int32_t PickLayerVariant(int32_t templateRef)
{
    if (!IsKind(TemplateClass(templateRef), kLayeredPassive) ||
        !(RecordValue(templateRef, LineValue::Flags) & LineValue::SurfaceVariantFlag))
        return templateRef;
    return (templateRef & int32_t(0xFFFF0000)) | (Services().GetViewportLayer() == 0 ? 0 : 1);
}

// Fills the design's mount places from the part words. A building keeps its template's fixed
// parts: a plain word for a fixed place is passed over, a word with "@" there ends the list.
void ApplyPartWords(CUnitDesign& design, const std::string* words, int count)
{
    const bool building = IsKind(TemplateClass(design.templateRef), ClassId::Building);
    for (int place = 0; place < kDesignPlaces && place < count; ++place) {
        const std::string& word = words[place];
        if (word.empty())
            continue;
        const bool fixed = building && RecordValue(design.templateRef, LineValue::FixedPart + 2 * place) != -1;
        const size_t at = word.find('@');
        const int32_t part = FindTemplate(word.substr(0, at));
        if (part < 0)
            return;
        if (at == std::string::npos) {
            if (!fixed)
                design.parts[place][0] = part;
            continue;
        }
        if (fixed)
            return;
        design.parts[place][0] = part;
        const int32_t second = FindTemplate(word.substr(at + 1));
        if (second < 0)
            return;
        design.parts[place][1] = second;
    }
}

// The design of a line: the template, the shield and the part words after the name.
CUnitDesign LineDesign(int32_t templateRef, int32_t shieldIndex, const SObjectLineFields& fields, int wordsRead)
{
    CUnitDesign design;
    design.templateRef = templateRef;
    design.shieldIndex = shieldIndex;
    ApplyPartWords(design, &fields.words[1], wordsRead - 1);
    return design;
}

// The shield of a line applies to active templates that take a shield at all.
int32_t LineShield(int32_t templateRef, int shield)
{
    if (IsKind(TemplateClass(templateRef), ClassId::Active) && RecordValue(templateRef, LineValue::DefaultShield) >= 0)
        return shield;
    return -1;
}

// The state numbers of the editor and generic lines, clamped into their ranges.
struct SLineState {
    int player = 0;
    int health = 100;
    int experience = 0;
    int disabled = 0;
    int shield = -1;
};

bool ReadState(const int* numbers, SLineState* state)
{
    state->player = numbers[0];
    if (state->player < 0 || state->player > kMaxPlayerNumber)
        return false;
    state->health = std::clamp(numbers[1], 0, 100);
    state->experience = std::clamp(numbers[2], 0, kMaxExperiencePoints);
    state->disabled = std::clamp(numbers[3], 0, 100);
    state->shield = std::clamp(numbers[4], -1, kMaxShieldIndex);
    return true;
}

// Health, experience and the disabled state of a placed object.
void ApplyState(CGameObject* object, const SLineState& state)
{
    const CTypeMask classId = object->GetClassId();
    if (!IsKind(classId, ClassId::MapObject))
        return;
    auto* mapObject = static_cast<CMapObject*>(object);
    if (IsKind(classId, ClassId::Active) || IsKind(classId, ClassId::Passive))
        mapObject->SetHitPoints(mapObject->GetHitPoints() * state.health / 100);
    if (!IsKind(classId, ClassId::Active))
        return;
    auto* active = static_cast<CActive*>(object);
    Services().SetExperiencePoints(active, state.experience);
    if (state.disabled > 0) {
        // A counter above the limit: the object stays disabled until the counter decays.
        const int limit = uint16_t(active->GetTemplateValue(LineValue::DisableLimit));
        Services().SetDisableCounter(active, limit + 1, uint8_t(active->GetTemplateValue(LineValue::DisableKind)));
        active->Disable();
    }
}

// An accumulator of a level or editor line starts fully charged.
void ChargeIfAccumulator(CGameObject* building)
{
    if (BuildingKind(building) == LineBuildingKind::Accumulator)
        Services().SetChargePercent(building, 100);
}

bool HasPartnerRecord(CGameObject* building)
{
    return ObjectServices::GetRecord((building->GetTemplateRef() & int32_t(0xFFFF0000)) | 1) != nullptr;
}

// Places the object at a tile; an object that did not get onto the map is released (false).
bool PlaceOrRelease(CGameObject* object, int tileX, int tileY, int layer, int heading)
{
    object->SetCellPosition(tileX, tileY, layer, heading, 1);
    if (object->HasFlags(ObjectFlag::Placed))
        return true;
    object->Release();
    return false;
}

void SetSeenByAll(CGameObject* object)
{
    if (IsKind(object->GetClassId(), ClassId::MapObject))
        static_cast<CMapObject*>(object)->SetSeenMask(0xFFFF);
}

// --- keyword lines -------------------------------------------------------------------------------

enum class Keyword { Bridge, CornerOrEdge, Train, Railroad };

struct SKeywordForm {
    Keyword keyword;
    const char* format;
    int fields; // the name and the numbers
};

constexpr SKeywordForm kKeywordForms[] = {
    {Keyword::Bridge, "bridge %s %d, %d, %d, %d, %d", 6},
    {Keyword::CornerOrEdge, "CornerOrEdge %s %d, %d, %d, %d, %d", 6},
    {Keyword::Train, "train %s %d, %d, %d, %d, %d, %d, %d, %d", 9},
    {Keyword::Railroad, "railroad %s %d, %d, %d, %d, %d, %d, %d", 8},
};

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// A height word whose layer bits name one of the two layers.
bool IsHeightWord(int z) { return InRange(z, 0, 0x3FFF); }

// Whether the numbers of a piece line fit the piece: layers 0-1, headings, pitch and roll 0-255,
// piece states -1..3.
bool PieceFieldsInRange(Keyword keyword, const int* n)
{
    switch (keyword) {
    case Keyword::Bridge:
        return InRange(n[2], 0, 255) && IsHeightWord(n[3]) && InRange(n[4], -1, 3);
    case Keyword::CornerOrEdge:
        return InRange(n[2], 0, 1) && InRange(n[3], 0, 255) && InRange(n[4], -1, 3);
    case Keyword::Railroad:
        return InRange(n[2], 0, 1) && InRange(n[3], 0, 255) && IsHeightWord(n[4]) && InRange(n[5], 0, 255) &&
               InRange(n[6], 0, 255);
    case Keyword::Train:
        return InRange(n[2], 0, 1) && InRange(n[3], 0, 255);
    }
    return true;
}

// The heading a piece line places its piece with (-1: the line has no footprint to test).
int PieceHeading(Keyword keyword, const int* n)
{
    switch (keyword) {
    case Keyword::Bridge:
        return n[2];
    case Keyword::CornerOrEdge:
    case Keyword::Railroad:
    case Keyword::Train:
        return n[3];
    }
    return -1;
}

CGameObject* ReadKeywordLine(Keyword keyword, SObjectLineFields& fields)
{
    CObjectLineServices& services = Services();
    const int32_t templateRef = FindTemplate(fields.words[0]);
    if (templateRef < 0 || !PieceFieldsInRange(keyword, fields.numbers))
        return nullptr;
    const SLineTileRect world = services.GetWorldRect();
    int* n = fields.numbers;
    const int tileX = AddOrigin(n[0], world.left);
    const int tileY = AddOrigin(n[1], world.top);
    if (!TileOnMap(tileX, tileY))
        return nullptr;
    CGameObject* object = services.CreateBareObjectFromTemplate(templateRef);
    if (!object)
        return nullptr;
    object->AfterCreate(-1);
    // A piece whose type would reach beyond the world's rectangle at that tile and heading is not
    // placed.
    if (const int heading = PieceHeading(keyword, n); heading >= 0) {
        const SLineTileRect area = services.GetFootprint(object, tileX, tileY, heading);
        if (area.left < world.left || area.top < world.top || area.right > world.right || area.bottom > world.bottom) {
            object->Release();
            return nullptr;
        }
    }
    switch (keyword) {
    case Keyword::Bridge:
        services.PlaceBridge(object, tileX, tileY, n[2], n[3], n[4]);
        break;
    case Keyword::CornerOrEdge:
        services.PlaceWithState(object, tileX, tileY, n[2], n[3], n[4]);
        break;
    case Keyword::Train: {
        object->SetCellPosition(tileX, tileY, n[2], n[3], 1);
        int targetX = n[6];
        int targetY = n[7];
        if (targetX != -1) {
            targetX = AddOrigin(targetX, world.left);
            targetY = AddOrigin(targetY, world.top);
        }
        services.SetTrainRoute(object, n[4], n[5], targetX, targetY);
        break;
    }
    case Keyword::Railroad:
        services.PlaceRailroad(object, tileX, tileY, n[2], n[4], n[3], n[5], n[6]);
        break;
    }
    if (!object->HasFlags(ObjectFlag::Placed)) {
        object->Release();
        return nullptr;
    }
    object->Release();
    return object;
}

// Links a new building of kind 15 with the partner standing on its partner tile.
void LinkPartnerOnTile(CGameObject* building, int tileX, int tileY, int layer, int heading)
{
    CObjectLineServices& services = Services();
    int partnerX = tileX;
    int partnerY = tileY;
    if ((building->GetTemplateRef() & 0xFFFF) == 0) {
        if (!services.GetAttachmentTile(building, tileX, tileY, heading, &partnerX, &partnerY))
            return;
    } else if (heading < 0 || heading > 255) {
        partnerX = partnerY = 0;
    } else {
        switch (heading / 64) {
        case 0:
            ++partnerY;
            break;
        case 1:
            --partnerX;
            break;
        case 2:
            --partnerY;
            break;
        default:
            ++partnerX;
            break;
        }
    }
    CGameObject* partner = services.FindBuildingAt(partnerX, partnerY, layer);
    if (IsBuilding(partner) && BuildingKind(partner) == LineBuildingKind::Paired)
        services.LinkPartners(building, partner);
}

} // namespace

int ParseObjectLine(const char* line)
{
    SObjectLineFields fields;
    int heading = 0;
    int read = ScanObjectLine(line, "%d, %d, %d %s # %s %s %s %s", &fields);
    if (read < 0)
        return 0;
    if (read >= 4) {
        heading = fields.numbers[2];
        read -= 3;
    } else {
        read = ScanObjectLine(line, "%d, %d %s # %s %s %s %s", &fields);
        if (read < 3)
            return 0;
        read -= 2;
    }
    const int tileX = fields.numbers[0];
    const int tileY = fields.numbers[1];
    int32_t templateRef = FindTemplate(fields.words[0]);
    if (templateRef < 0 || !TileOnMap(tileX, tileY))
        return 0;
    templateRef = PickLayerVariant(templateRef);
    if (!ObjectServices::GetRecord(templateRef))
        return 0;

    CObjectLineServices& services = Services();
    const CUnitDesign design =
        LineDesign(templateRef, RecordValue(templateRef, LineValue::DefaultShield), fields, read);
    CWorldPlayer* owner = services.GetTableRace(templateRef) != 0 ? services.GetControlledWorldPlayer() : nullptr;
    CGameObject* object = services.CreateObjectFromDesign(design, owner);
    if (!object)
        return 0;
    SetSeenByAll(object);
    if (!PlaceOrRelease(object, tileX, tileY, ViewLayer(), heading))
        return 0;
    if (IsBuilding(object))
        services.JoinNeighbours(object);
    object->Release();
    return 1;
}

CGameObject* ReadEditorObjectLine(const char* line)
{
    SObjectLineFields fields;
    const int read = ScanObjectLine(line, "%d, %d, %d, %d, %d, %d, %d, %d %s # %s %s %s %s", &fields);
    if (read < 9)
        return nullptr;
    const int* n = fields.numbers;
    const int tileX = n[0];
    const int tileY = n[1];
    const int heading = n[2];
    SLineState state;
    if (!ReadState(&n[3], &state) || !TileOnMap(tileX, tileY))
        return nullptr;
    int32_t templateRef = FindTemplate(fields.words[0]);
    if (templateRef < 0)
        return nullptr;
    templateRef = PickLayerVariant(templateRef);
    if (!ObjectServices::GetRecord(templateRef))
        return nullptr;

    CObjectLineServices& services = Services();
    const CUnitDesign design = LineDesign(templateRef, LineShield(templateRef, state.shield), fields, read - 8);
    CWorldPlayer* owner = nullptr;
    if (IsKind(TemplateClass(templateRef), ClassId::Active))
        owner = services.GetWorldPlayer(state.player, true);
    CGameObject* object = services.CreateObjectFromDesign(design, owner);
    if (!object)
        return nullptr;
    const int layer = ViewLayer();
    const bool building = IsBuilding(object);
    if (building) {
        if (IsExtensionKind(BuildingKind(object))) {
            // The first attachable building of the same owner above, below, left or right.
            const int neighbours[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
            for (const auto& step : neighbours) {
                CGameObject* other = services.FindBuildingAt(tileX + step[0], tileY + step[1], layer);
                if (other && services.CanAttach(object, other)) {
                    services.SetLinkedBuilding(object, other);
                    break;
                }
            }
        }
        ChargeIfAccumulator(object);
    }
    SetSeenByAll(object);
    if (!PlaceOrRelease(object, tileX, tileY, layer, heading))
        return nullptr;
    if (building) {
        if (BuildingKind(object) == LineBuildingKind::Paired && HasPartnerRecord(object))
            services.CreatePartner(object);
        services.JoinNeighbours(object);
    }
    ApplyState(object, state);
    object->Release();
    return object;
}

CGameObject* ReadMissionObjectLine(const char* line, int skipActive, int* targetX, int* targetY, int* targetZ)
{
    int unused[3];
    targetX = targetX ? targetX : &unused[0];
    targetY = targetY ? targetY : &unused[1];
    targetZ = targetZ ? targetZ : &unused[2];
    *targetX = *targetY = *targetZ = -1;

    SObjectLineFields fields;
    for (const SKeywordForm& form : kKeywordForms) {
        const int read = ScanObjectLine(line, form.format, &fields);
        if (read < 0)
            return nullptr;
        if (read >= form.fields)
            return ReadKeywordLine(form.keyword, fields);
    }

    int read = ScanObjectLine(line, "%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d %s # %s %s %s %s", &fields);
    if (read < 0)
        return nullptr;
    if (read >= 14) {
        read -= 13;
    } else {
        read = ScanObjectLine(line, "%d, %d, %d, %d, %d, %d, %d, %d, %d %s # %s %s %s %s", &fields);
        if (read < 10)
            return nullptr;
        read -= 9;
        std::fill(&fields.numbers[9], &fields.numbers[13], -1);
    }
    int* n = fields.numbers;
    SLineState state;
    if (!ReadState(&n[4], &state))
        return nullptr;
    const int32_t templateRef = FindTemplate(fields.words[0]);
    if (templateRef < 0)
        return nullptr;
    const CTypeMask templateClass = TemplateClass(templateRef);
    if (skipActive && (IsKind(templateClass, ClassId::Active) || IsKind(templateClass, ClassId::Mine)))
        return nullptr;

    CObjectLineServices& services = Services();
    const SLineTileRect world = services.GetWorldRect();
    const int tileX = AddOrigin(n[0], world.left);
    const int tileY = AddOrigin(n[1], world.top);
    const int layer = std::clamp(n[2], 0, 1);
    const int heading = n[3];
    for (int i = 9; i < 13; i += 2) {
        if (n[i] != -1)
            n[i] = AddOrigin(n[i], world.left);
        if (n[i + 1] != -1)
            n[i + 1] = AddOrigin(n[i + 1], world.top);
    }
    if (!TileOnMap(tileX, tileY))
        return nullptr;

    const CUnitDesign design = LineDesign(templateRef, LineShield(templateRef, state.shield), fields, read);
    CWorldPlayer* owner = nullptr;
    if (IsKind(templateClass, ClassId::Active)) {
        owner = services.GetWorldPlayer(state.player, false);
        if (!owner)
            return nullptr;
    } else if (IsKind(templateClass, ClassId::Mine)) {
        // A mine goes off only under the enemies of its owner: it takes the line's player when
        // that player is in the world, and lies without an owner otherwise.
        owner = services.GetWorldPlayer(state.player, false);
    }
    CGameObject* object = services.CreateObjectFromDesign(design, owner);
    if (!object)
        return nullptr;
    const bool building = IsBuilding(object);
    if (building) {
        if (BuildingKind(object) == LineBuildingKind::Paired && HasPartnerRecord(object))
            LinkPartnerOnTile(object, tileX, tileY, layer, heading);
        ChargeIfAccumulator(object);
    }
    if (!PlaceOrRelease(object, tileX, tileY, layer, heading))
        return nullptr;
    ApplyState(object, state);
    if (building && IsExtensionKind(BuildingKind(object)) && n[9] != -1 && n[10] != -1) {
        *targetX = n[9];
        *targetY = n[10];
        *targetZ = 0;
    }
    object->Release();
    return object;
}
