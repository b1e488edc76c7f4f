/*
 * Turns a typed console line into a CCommand and hands it to the builders of the world player the
 * interface controls. OrderFromLine first checks that the game state allows testing, then parses
 * and range-checks the line, gathers that player's builders from the whole map, and delivers one
 * shared command to them. A line that fails a check returns 0 before a command is made.
 * RegisterBuilderOrderCommand binds the function to its console name.
 */
#include "units/builder/builder_orders.h"

#include <cstdio>
#include <vector>

#include "core/console/console_entry.h"
#include "core/containers/ref_object.h"
#include "objects/commands/command.h"
#include "objects/system/object_services.h"
#include "units/builder/builder_unit.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "world/game/hidden_commands.h"
#include "world/tiles/cell_lists.h"
#include "world/world.h"

namespace {

int32_t OrderFromLine(const char* line)
{
    SGameRecord& record = GameRecord();
    if (line == nullptr || HiddenCommandState().enabled == 0 || record.state == eGameNetwork ||
        record.interface == nullptr)
        return 0;
    CWorldPlayer* owner = record.interface->ControlledWorldPlayer();
    CWorld* world = owner != nullptr ? ObjectServices::World().GetPlayerWorld(owner) : nullptr;
    if (world == nullptr)
        return 0;
    int number = 0, a = 0, b = 0, c = 0, d = 0;
    char name[256] = {};
    CCommand* command = nullptr;
    // The number test does the sorting here: for "29 5, 6, 7, 8" the %255s takes the comma as a
    // name and still yields five fields.
    if (std::sscanf(line, "%d %d, %d, %d %255s", &number, &a, &b, &c, name) == 5 && number == 28) {
        const int32_t templateRef = ObjectServices::FindRecordByName(name);
        if (templateRef < 0 || !world->rect.Contains(a, b) || c < 0 || c > 3)
            return 0;
        command = new CCommand(uint16_t(number));
        command->m_bytes[0] = uint8_t(a);
        command->m_bytes[1] = uint8_t(b);
        command->m_bytes[3] = uint8_t(c);
        command->m_parameter = templateRef;
    } else if (std::sscanf(line, "%d %d, %d, %d, %d", &number, &a, &b, &c, &d) == 5 && number >= 29 && number <= 34) {
        if (!world->rect.Contains(a, b) || !world->rect.Contains(c, d))
            return 0;
        command = new CCommand(uint16_t(number));
        command->m_bytes[0] = uint8_t(a);
        command->m_bytes[1] = uint8_t(b);
        command->m_bytes[3] = uint8_t(c);
        command->m_bytes[4] = uint8_t(d);
    } else {
        return 0;
    }
    // Counted references are gathered before delivery, so the walk over the cells is finished
    // before a builder reacts.
    std::vector<TRefPtr<CGameObject>> builders;
    ForEachLiveInRect(world->rect, [&](CGameObject& object) {
        if (object.GetClassId() == ClassId::BuilderUnit && object.GetOwner() == owner)
            builders.emplace_back(&object);
    });
    for (const TRefPtr<CGameObject>& builder : builders)
        static_cast<CActive*>(builder.Get())->ReceiveCommand(command);
    command->Release();
    // 1 means that a builder was found, not that it accepted the order.
    return builders.empty() ? 0 : 1;
}

} // namespace

int RegisterBuilderOrderCommand()
{
    return CConsoleEntry().MakeIntCommandString(&OrderFromLine, "Test.BuilderOrder").Register();
}
