/*
 * Turns a console command or a direct call into one platoon command for the selection and reports
 * 1 when it was issued, 0 when not.
 */
#include "interface/controller/orders/platoon_order.h"

#include "core/console/console_entry.h"
#include "interface/controller/game_interface.h"
#include "objects/commands/command.h"
#include "objects/commands/command_numbers.h"
#include "world/game/game_record.h"

namespace {

int32_t FormPlatoonOfLocalSelection()
{
    // The cast gives null when the record holds no interface or one of another class; the console
    // command then answers 0.
    auto* gi = dynamic_cast<CGameInterface*>(GameRecord().interface);
    return gi != nullptr ? OrderFormPlatoon(*gi) : 0;
}

} // namespace

int OrderFormPlatoon(CGameInterface& gi)
{
    if (gi.SelectionCount() < 2)
        return 0;
    auto* command = new CCommand(CommandNumber::FormPlatoon);
    gi.IssueCommand(command, nullptr, nullptr);
    // Gives up the reference held here, once the command has been issued.
    command->Release();
    return 1;
}

int RegisterFormPlatoonCommand(CConsole& console)
{
    return CConsoleEntry().MakeIntCommand(&FormPlatoonOfLocalSelection, "interface.FormPlatoon").Register(console);
}
