#include "objects/commands/command_info.h"

#include "core/containers/array_stream.h"
#include "core/io/streams/stream.h"
#include "objects/commands/command.h"

namespace {

// One row of the table: commands first..last share the values; the cursor rises by cursorStep
// from one number to the next.
struct SInfoRow {
    uint16_t first, last;
    uint8_t mode, flags, shape;
    uint8_t cursor, cursorStep, extra;
};

// clang-format off
constexpr SInfoRow kRows[] = {
    {5, 6, 0, 3, 0, 0, 0, 0},      // stop, land
    {7, 7, 2, 3, 4, 4, 0, 0},      // move
    {8, 8, 2, 3, 4, 5, 0, 0},      // move to special destination
    {9, 9, 0, 3, 2, 0, 0, 0},      // move to world
    {10, 10, 2, 3, 3, 12, 0, 0},   // attack
    {11, 11, 2, 3, 4, 12, 0, 0},   // attack on point
    {12, 12, 1, 3, 3, 3, 0, 0},    // escort
    {13, 13, 0, 3, 0, 0, 0, 0},    // hold position
    {14, 14, 2, 3, 4, 11, 0, 0},   // patrol
    {15, 15, 1, 3, 3, 8, 0, 0},    // repair
    {16, 16, 1, 3, 3, 9, 0, 0},    // convert
    {17, 17, 2, 3, 3, 10, 0, 0},   // upgrade
    {18, 23, 0, 3, 1, 0, 0, 0},
    {24, 24, 1, 3, 3, 4, 0, 0},    // enter
    {25, 26, 0, 3, 0, 0, 0, 0},    // supply ammo, recycle
    {27, 27, 0, 3, 1, 0, 0, 0},    // siege mode
    {28, 28, 0, 3, 5, 0, 0, 0},
    {29, 31, 4, 1, 6, 19, 1, 0},   // trench, flat terrain, wall
    {32, 32, 5, 1, 6, 22, 0, 0},   // road
    {33, 33, 8, 1, 6, 23, 0, 0},   // wide bridge
    {34, 34, 9, 1, 6, 23, 0, 0},   // narrow bridge
    {35, 37, 7, 3, 6, 24, 0, 0},   // mine terrain close, medium, far
    {38, 38, 4, 3, 6, 24, 0, 0},   // mine terrain line
    {39, 39, 0, 3, 3, 0, 0, 0},    // to supply centre for loading
    {40, 40, 1, 3, 3, 15, 0, 0},   // transporter get unit
    {41, 41, 0, 3, 0, 0, 0, 0},    // transporter put unit
    {42, 42, 1, 3, 4, 16, 0, 0},   // transporter put unit to point
    {43, 43, 0, 3, 0, 0, 0, 0},    // transporter drop unit
    {44, 44, 1, 3, 4, 17, 0, 0},   // transporter drop unit to point
    {45, 45, 0, 3, 1, 0, 0, 0},
    {46, 46, 3, 3, 4, 28, 0, 33},  // transporter auto get unit
    {47, 47, 3, 3, 4, 29, 0, 34},  // transporter auto put unit
    {48, 48, 4, 3, 6, 30, 0, 0},   // transporter air bridge line
    {49, 50, 0, 3, 0, 0, 0, 0},
    {51, 53, 0, 3, 1, 0, 0, 0},    // lights, attack mode, movement mode
    {54, 54, 0, 3, 0, 0, 0, 0},
    {55, 56, 2, 3, 3, 25, 1, 0},
    {57, 58, 0, 3, 0, 0, 0, 0},
    {59, 68, 0, 3, 0, 0, 0, 0},    // user commands without parameter
    {69, 78, 0, 3, 1, 0, 0, 0},    // user commands with one byte
    {79, 88, 1, 3, 3, 33, 0, 0},   // user object commands
    {89, 98, 2, 3, 4, 34, 0, 0},   // user point commands
    {99, 108, 4, 3, 6, 35, 0, 0},  // user line commands
    {109, 118, 5, 3, 6, 36, 0, 0}, // user double-line commands
    {119, 128, 7, 3, 6, 37, 0, 0}, // user area commands
    {129, 133, 0, 3, 0, 0, 0, 0},  // interface and world-player commands
    {134, 134, 0, 3, 1, 0, 0, 0},
    {145, 163, 0, 3, 0, 0, 0, 0},  // interface commands
    {171, 227, 0, 3, 0, 0, 0, 0},
    {233, 241, 0, 3, 0, 0, 0, 0},
    {243, 288, 0, 3, 0, 0, 0, 0},
    {295, 295, 1, 1, 4, 13, 0, 0}, // building super attack
    {296, 296, 1, 1, 4, 14, 0, 0}, // building spy flight
    {297, 297, 6, 1, 4, 18, 0, 0},
    {298, 298, 3, 3, 4, 27, 0, 15},
    {299, 299, 0, 3, 0, 0, 0, 0},
    {300, 300, 0, 3, 1, 0, 0, 0},  // building on/off
    {301, 302, 0, 3, 0, 0, 0, 0},  // self-destruction, sold
    {305, 308, 0, 3, 0, 0, 0, 0},  // mobile mode, make active...
    {309, 309, 0, 3, 1, 0, 0, 0},  // gate mode
    {310, 326, 0, 3, 0, 0, 0, 0},
    {327, 327, 0, 3, 3, 32, 0, 0},
    {328, 331, 0, 3, 2, 0, 0, 0},
    {332, 332, 0, 3, 0, 0, 0, 0},  // world-player command
    {347, 348, 0, 1, 5, 0, 0, 0},  // world-player commands
};
// clang-format on

// The building command panel, by position; the panel's remaining positions are empty.
constexpr uint16_t kBuildingCommandList[kBuildingCommandListSize] = {
    300, 51,  10,  295, 296, 25,  150, 299, 297, 149, 148, 153, 310, 311, 312, 313, 314, 315, 316, 317, 318,
    319, 320, 321, 322, 323, 324, 325, 298, 154, 305, 306, 307, 308, 309, 302, 301, 328, 329, 330, 331, 326,
};

CSortedCommandInfoArray s_table;
uint16_t s_buildingIndex[kBuildingCommandIndexSize];
int32_t s_shortcutIndex[kShortcutIndexSize];
SShortcutRows s_shortcutRows;

} // namespace

int32_t CSortedCommandInfoArray::LowerBound(uint32_t number) const
{
    int32_t low = 0;
    int32_t high = GetCount();
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        if ((*this)[middle].number < number)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

int32_t CSortedCommandInfoArray::Insert(const SCommandInfo& info)
{
    const int32_t at = LowerBound(info.number);
    InsertAt(at, info);
    return at;
}

const SCommandInfo* CSortedCommandInfoArray::Find(uint32_t number) const
{
    const int32_t at = LowerBound(number);
    return at < GetCount() && (*this)[at].number == number ? &(*this)[at] : nullptr;
}

int CSortedCommandInfoArray::Save(CStream* stream) const
{
    const uint32_t count = uint32_t(GetCount());
    const uint32_t growStep = uint32_t(GetGrowStep());
    stream->Write(&count, 4);
    stream->Write(&growStep, 4);
    for (const SCommandInfo& info : *this) {
        stream->Write(&info.number, 4);
        stream->Write(&info.inputMode, 1);
        stream->Write(&info.inputFlags, 1);
        stream->Write(&info.argumentShape, 1);
        stream->Write(&info.cursor, 4);
        stream->Write(&info.inputExtra, 1);
    }
    return stream->IsGood() ? 1 : 0;
}

int CSortedCommandInfoArray::Load(CStream* stream)
{
    uint32_t count = 0;
    uint32_t growStep = 0;
    stream->Read(&count, 4);
    stream->Read(&growStep, 4);
    if (!stream->IsGood())
        return 0;
    // One descriptor per command number at most.
    if (count > kCommandNumberLimit) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    if (!AcceptStoredGrowStep(*stream, int32_t(growStep)))
        return 0;
    SetSize(int32_t(count), int32_t(growStep));
    for (SCommandInfo& info : *this) {
        stream->Read(&info.number, 4);
        stream->Read(&info.inputMode, 1);
        stream->Read(&info.inputFlags, 1);
        stream->Read(&info.argumentShape, 1);
        stream->Read(&info.cursor, 4);
        stream->Read(&info.inputExtra, 1);
    }
    return stream->IsGood() ? 1 : 0;
}

void SetShortcutRows(SShortcutRows rows) { s_shortcutRows = rows; }

void BuildCommandInfoTable()
{
    s_table.RemoveAll();
    for (uint16_t& entry : s_buildingIndex)
        entry = 255;
    for (int i = 0; i < kBuildingCommandListSize; ++i)
        s_buildingIndex[kBuildingCommandList[i]] = uint16_t(i);
    for (int32_t& entry : s_shortcutIndex)
        entry = -1;
    for (int row = 0; row < s_shortcutRows.count; ++row) {
        const uint32_t number = s_shortcutRows.commandNumbers[row];
        if (number < kShortcutIndexSize)
            s_shortcutIndex[number] = row;
    }
    for (const SInfoRow& row : kRows) {
        for (uint32_t number = row.first; number <= row.last; ++number) {
            SCommandInfo info;
            info.number = number;
            info.inputMode = row.mode;
            info.inputFlags = row.flags;
            info.argumentShape = row.shape;
            info.cursor = row.cursor + row.cursorStep * (number - row.first);
            info.inputExtra = row.extra;
            s_table.Insert(info);
        }
    }
}

const CSortedCommandInfoArray& GetCommandInfoTable() { return s_table; }

const SCommandInfo* FindCommandInfo(uint32_t number) { return s_table.Find(number); }

uint16_t GetBuildingCommandPosition(uint32_t number)
{
    return number < kBuildingCommandIndexSize ? s_buildingIndex[number] : uint16_t(255);
}

int32_t GetShortcutRow(uint32_t number) { return number < kShortcutIndexSize ? s_shortcutIndex[number] : -1; }

bool GetCommandScriptArguments(const CCommand& command, SCommandArguments* out)
{
    *out = SCommandArguments{};
    const SCommandInfo* info = FindCommandInfo(command.GetNumber());
    if (!info)
        return false;
    const uint8_t* bytes = command.m_bytes;
    switch (info->argumentShape) {
    case 0:
        return true;
    case 1:
        out->count = 1;
        out->values[0] = int8_t(bytes[0]);
        return true;
    case 2:
        out->count = 1;
        out->values[0] = bytes[0];
        return true;
    case 3:
        out->count = 1;
        out->target = command.GetTarget();
        return true;
    case 4:
    case 6: {
        out->count = info->argumentShape == 4 ? 3 : 6;
        for (int i = 0; i < out->count; ++i)
            out->values[i] = bytes[i];
        return true;
    }
    case 5:
        out->count = 5;
        for (int i = 0; i < 4; ++i)
            out->values[i] = bytes[i];
        out->values[4] = command.m_templateA;
        return true;
    default:
        return false;
    }
}
