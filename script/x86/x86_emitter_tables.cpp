// The encoder's four handler tables, one per operand count, indexed by group.

#include "script/x86/x86_emitter.h"

namespace {

// Maps each instruction group to the member function that encodes it, with a separate choice for
// each operand count. The four selector functions are evaluated for every group number to fill one
// constant table object, so a lookup needs only the operand count and the group. Groups without a
// form for a count get a handler that returns 0, which lets a caller call through a slot without
// testing for null. A new group needs a case in the selector for each operand count it supports.
constexpr EmitterHandler0 Handler0(int32_t group)
{
    switch (group) {
    case 1:
        return &CX86Emitter::EmitSimple;
    case 2:
        return &CX86Emitter::EmitSimple0F;
    case 27:
        return &CX86Emitter::EmitRet;
    default:
        return &CX86Emitter::EmitNone0;
    }
}

// A group may appear in several selectors: 27 is a plain return in Handler0 and one with a byte
// count here, and 13 is IMUL in this one and the next two.
constexpr EmitterHandler1 Handler1(int32_t group)
{
    switch (group) {
    case 5:
        return &CX86Emitter::EmitReserved;
    case 9:
        return &CX86Emitter::EmitIncDec;
    case 10:
        return &CX86Emitter::EmitUnary;
    case 12:
        return &CX86Emitter::EmitBswap;
    case 13:
        return &CX86Emitter::EmitImul1;
    case 16:
        return &CX86Emitter::EmitInt;
    case 17:
        return &CX86Emitter::EmitJcc;
    case 18:
        return &CX86Emitter::EmitJcxz;
    case 19:
        return &CX86Emitter::EmitCall;
    case 20:
        return &CX86Emitter::EmitJmp;
    case 21:
        return &CX86Emitter::EmitLoop;
    case 24:
        return &CX86Emitter::EmitPop;
    case 25:
        return &CX86Emitter::EmitPush;
    case 27:
        return &CX86Emitter::EmitRetImm;
    case 28:
        return &CX86Emitter::EmitSetcc;
    default:
        return &CX86Emitter::EmitNone1;
    }
}

// The MMX groups 34 to 38 appear only here, as their instructions all take two operands.
constexpr EmitterHandler2 Handler2(int32_t group)
{
    switch (group) {
    case 3:
        return &CX86Emitter::EmitAlu;
    case 4:
        return &CX86Emitter::EmitArpl;
    case 6:
        return &CX86Emitter::EmitRegRM;
    case 7:
        return &CX86Emitter::EmitBitTest;
    case 8:
        return &CX86Emitter::EmitXchgAdd;
    case 11:
        return &CX86Emitter::EmitEnter;
    case 13:
        return &CX86Emitter::EmitImul2;
    case 14:
        return &CX86Emitter::EmitIn;
    case 15:
        return &CX86Emitter::EmitOut;
    case 22:
        return &CX86Emitter::EmitMov;
    case 23:
        return &CX86Emitter::EmitMovExtend;
    case 26:
        return &CX86Emitter::EmitShift;
    case 30:
        return &CX86Emitter::EmitTest;
    case 31:
        return &CX86Emitter::EmitXchg;
    case 32:
        return &CX86Emitter::EmitUmov;
    case 33:
        return &CX86Emitter::EmitCmov;
    case 34:
        return &CX86Emitter::EmitMmxUnpack;
    case 35:
        return &CX86Emitter::EmitMmxArith;
    case 36:
        return &CX86Emitter::EmitMovq;
    case 37:
        return &CX86Emitter::EmitMovd;
    case 38:
        return &CX86Emitter::EmitMmxShift;
    default:
        return &CX86Emitter::EmitNone2;
    }
}

// Just two groups have three operands; the rest fall to the default.
constexpr EmitterHandler3 Handler3(int32_t group)
{
    switch (group) {
    case 13:
        return &CX86Emitter::EmitImul3;
    case 29:
        return &CX86Emitter::EmitShiftDouble;
    default:
        return &CX86Emitter::EmitNone3;
    }
}

// Writes every slot once: its group's handler or the table's default.
constexpr EmitterTables InitEmitterTables()
{
    // The braces set the pointers to null before the loop assigns the handlers.
    EmitterTables tables{};
    for (int32_t group = 0; group < kEmitterGroupCount; ++group) {
        tables.zero[group] = Handler0(group);
        tables.one[group] = Handler1(group);
        tables.two[group] = Handler2(group);
        tables.three[group] = Handler3(group);
    }
    return tables;
}

} // namespace

// With constinit the table must be built at compile time, so static constructors in other source
// files can use it whatever order they run in.
constinit const EmitterTables g_emitterTables = InitEmitterTables();
