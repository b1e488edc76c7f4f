/*
 * Passes one flag to each group of player built-ins, so the groups are bound or unbound together.
 */
#include "players/builtins/player_builtins.h"
#include "players/builtins/player_builtins_local.h"
#include "players/texts/text_builtins.h"

void BindPlayerBuiltins(bool bind)
{
    BindPlayerListBuiltins(bind);
    BindPlayerTechBuiltins(bind);
    BindPlayerGameEndBuiltins(bind);
    BindPlayerWorldBuiltins(bind);
    BindPlayerUnitBuiltins(bind);
    BindPlayerTextBuiltins(bind);
}
