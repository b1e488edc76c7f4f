#pragma once
// The parameter values production, delivery and research read from template and race records
// (value i is the 32-bit word i of the record). A production value that a record does not hold
// reads as "none".
//
// Every word of a unit record (56 values) already has a meaning of its own, so the production
// values of units sit in the bits of words that their other readers leave alone:
//
//   value 4 of a unit or equipment record, the production word. Bits 0-7 are the unit's kind
//   byte (UnitValue::Kind: deployable, never stored); above it:
//     bits 8-11   delivery kind flags (0x1 brought in through the gate by the race's gate
//                 transporter, one at a time; without it, flown to the production airport)
//     bits 12-15  transport size: the room the unit takes in a transporter (0: one unit)
//     bits 16-23  production index + 1 (0: none); equipment records use only this field
//     bits 24-31  tile time: ticks per tile of a unit that flies in by itself or of a delivery
//                 lifter (0: none)
//   value 17 of a unit record, whose low 16 bits are the regeneration amount:
//     bits 16-23  world value 0 and bits 24-31 world value 1, which the design chooser only tests
//                 for zero (a chassis with world value 0 serves its ground combat designs, one
//                 with world value 1 its second built combat design)
//
// A building record has free words: its production index + 1 (0: none) is value 36 (byte 144).

#include <cstdint>

class CTemplateRecord;

// A bit field of one value of a record: (value >> shift) & mask.
struct SProductionField {
    int word;
    int shift;
    uint32_t mask;

    constexpr uint32_t Bits() const { return mask << shift; }
    constexpr uint32_t Decode(int32_t value) const { return (uint32_t(value) >> shift) & mask; }
    constexpr int32_t Encode(uint32_t field) const { return int32_t((field & mask) << shift); }
};

namespace ProductionValue {
constexpr int ProductionWord = 4;
constexpr SProductionField DeliveryKind{ProductionWord, 8, 0xF};
constexpr SProductionField TransportSize{ProductionWord, 12, 0xF};
constexpr SProductionField ProductionIndex{ProductionWord, 16, 0xFF};
constexpr SProductionField TileTime{ProductionWord, 24, 0xFF};
constexpr int WorldWord = 17;
constexpr SProductionField WorldValue0{WorldWord, 16, 0xFF};
constexpr SProductionField WorldValue1{WorldWord, 24, 0xFF};
// Building templates: the production index + 1, a whole value.
constexpr int BuildingProductionIndex = 36;
// Transporter templates (the group transporter of a race): speed and capacity.
constexpr int TransporterSpeed = 33;
constexpr int TransporterCapacity = 35;
// Race records: bit 0 set when the race researches only with research buildings.
constexpr int RaceFlags = 40;

// The production word of a unit template: the kind byte and the production fields.
constexpr int32_t UnitWord(int32_t kindByte, uint32_t deliveryKind, uint32_t transportSize, int32_t productionIndex,
                           uint32_t tileTime)
{
    return (kindByte & 0xFF) | DeliveryKind.Encode(deliveryKind) | TransportSize.Encode(transportSize) |
           ProductionIndex.Encode(uint32_t(productionIndex + 1)) | TileTime.Encode(tileTime);
}
} // namespace ProductionValue

// Value `index` of the template's record; `absent` for a template without a record or a record
// shorter than that.
int32_t ProductionTemplateValue(int32_t templateRef, int index, int32_t absent);
// A field of the record; 0 when the record is missing or too short to hold it.
uint32_t ProductionField(const CTemplateRecord* record, SProductionField field);
uint32_t ProductionField(int32_t templateRef, SProductionField field);

// The production index of a unit or equipment template, -1 when it has none.
int32_t ProductionIndexOf(int32_t templateRef);
// The production index of a building template, -1 when it has none.
int32_t BuildingProductionIndexOf(int32_t templateRef);
// The delivery kind flags (low 4 bits) of a unit template.
inline int32_t DeliveryKindOf(int32_t templateRef)
{
    return int32_t(ProductionField(templateRef, ProductionValue::DeliveryKind));
}
// The room a unit of the template takes in a transporter. A unit without a size takes one unit of
// room: with none it would fill no transporter, and a group of such units would never reach the
// room that sends the group transporter.
inline int32_t TransportSizeOf(int32_t templateRef)
{
    const uint32_t size = ProductionField(templateRef, ProductionValue::TransportSize);
    return size != 0 ? int32_t(size) : 1;
}
// Ticks per tile of a unit or delivery lifter template, 0 when it has none.
inline uint32_t TileTimeOf(int32_t templateRef) { return ProductionField(templateRef, ProductionValue::TileTime); }
