#pragma once
// The parameter values production, delivery and research read from template and race records
// (value i is the 32-bit word i of the record). A production index, delivery kind, transport
// size or tile time that a record does not have reads as "none".

#include <cstdint>

namespace ProductionValue {
// Unit, building and equipment templates: the production index (-1 none). Transporter
// templates hold their capacity in its place.
constexpr int ProductionIndex = 60;
constexpr int Capacity = 60;
// Unit templates: delivery kind flags (low 4 bits; 0x1 delivered through the gate). A unit record
// holds 56 values, so the kind lies in its one free word below the name links (44 to 55).
constexpr int DeliveryKind = 24;
// Unit templates: the room the unit takes in a transporter.
constexpr int TransportSize = 62;
// Unit and transporter templates: ticks per tile (0 none) and the speed value.
constexpr int TileTime = 63;
constexpr int Speed = 58;
// Transporter templates (the group transporter of a race): speed and capacity.
constexpr int TransporterSpeed = 33;
constexpr int TransporterCapacity = 35;
// Race records: bit 0 set when the race researches only with research buildings.
constexpr int RaceFlags = 40;
} // namespace ProductionValue

// Value `index` of the template's record; `absent` for a template without a record or a record
// shorter than that.
int32_t ProductionTemplateValue(int32_t templateRef, int index, int32_t absent);
// The room a unit of the template takes in a transporter. A unit record too short to hold a size
// takes one unit of room: with none it would fill no transporter, and a group of such units would
// never reach the room that sends the group transporter.
inline int32_t TransportSizeOf(int32_t templateRef)
{
    return ProductionTemplateValue(templateRef, ProductionValue::TransportSize, 1);
}
// The production index of a template, -1 when it has none.
inline int32_t ProductionIndexOf(int32_t templateRef)
{
    return ProductionTemplateValue(templateRef, ProductionValue::ProductionIndex, -1);
}
