#pragma once
// The command descriptor table: for every command number that has one, how the interface
// collects the order (input mode, flags, cursor, extra) and how a unit passes the command's
// parameters to its script (argument shape). Built once when the world layer starts, read-only
// afterwards, kept in ascending order of command number and searched by binary search. Built
// with it: the building-command index (a command's position in the building command panel) and
// the shortcut index (a command's row in the interface's keyboard shortcut table).

#include <cstdint>

#include "core/containers/dyn_array.h"

class CCommand;
class CGameObject;

struct SCommandInfo {
    uint32_t number = 0;
    uint8_t inputMode = 0;
    uint8_t inputFlags = 3;
    uint8_t argumentShape = 4;
    uint32_t cursor = 0;
    uint8_t inputExtra = 0;
};

// The descriptor table: sorted by command number; inserting never replaces an equal number.
class CSortedCommandInfoArray : public CDynArray<SCommandInfo> {
public:
    // Places `info` at the lower bound of its number (before any equal number); its index.
    int32_t Insert(const SCommandInfo& info);
    // Index of the first element whose number is not below `number`.
    int32_t LowerBound(uint32_t number) const;
    const SCommandInfo* Find(uint32_t number) const;
    int Load(class CStream* stream);
    int Save(class CStream* stream) const;
};

constexpr int kCommandInfoCount = 299;
constexpr int kBuildingCommandIndexSize = 354;
constexpr int kBuildingCommandListSize = 42;
constexpr int kShortcutIndexSize = 427;

// What the table needs of the interface: the command number of each row of its keyboard shortcut
// table (null: no shortcuts).
struct SShortcutRows {
    const uint32_t* commandNumbers = nullptr;
    int count = 0;
};
void SetShortcutRows(SShortcutRows rows);

// Empties and rebuilds the table and both indexes.
void BuildCommandInfoTable();
const CSortedCommandInfoArray& GetCommandInfoTable();
// The descriptor of a command number, or null when it has none.
const SCommandInfo* FindCommandInfo(uint32_t number);
// Position of a command in the building command panel, 255 for none.
uint16_t GetBuildingCommandPosition(uint32_t number);
// Row of a command in the keyboard shortcut table, -1 for none.
int32_t GetShortcutRow(uint32_t number);

// The script arguments of a command, by its descriptor's argument shape.
struct SCommandArguments {
    int count = 0;
    int32_t values[7] = {};
    CGameObject* target = nullptr; // shape 3: the only argument
};
// False when the command has no descriptor or its shape passes nothing to scripts: the unit then
// treats the command as failed.
bool GetCommandScriptArguments(const CCommand& command, SCommandArguments* out);
