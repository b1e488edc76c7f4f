/* A game type whose option rows are not contiguous: rows 4 and 6 exist, row 5 does not. Each
 * row's command stores the value chosen for it; event 9 answers the value of row 6, so the screen's
 * race rule follows what reaches that row. */
#include <stddef.h>

#include "script_module.h"

struct vars {
    int state;
    int word1;
    int speed;    /* row 4 */
    int victory;  /* row 6 */
    int calls4;
    int calls6;
};
SCRIPT_VARIABLES(struct vars);

static const int slow = 0, fast = 1, title = 0;
static const int any = 0, last = 1, score = 2;
SCRIPT_OPTION_ROW(4, 2, offsetof(struct vars, speed), 0, 0,
                  {{&slow, "translateLevelEasy", "translateLevelEasyHint"},
                   {&fast, "translateLevelHard", "translateLevelHardHint"},
                   {&title, "translateLevel", "translateLevelHint"}});
SCRIPT_OPTION_ROW(6, 3, offsetof(struct vars, victory), 0, 0,
                  {{&any, "translateLevelEasy", "translateLevelEasyHint"},
                   {&last, "translateLevelNormal", "translateLevelNormalHint"},
                   {&score, "translateLevelHard", "translateLevelHardHint"},
                   {&title, "translateMultiplayerGameType", "translateLevelHint"}});

SCRIPT_ENTRY int command_2(struct vars* v) { v->speed = 0; v->victory = 1; return 0; }
SCRIPT_ENTRY int command_4(struct vars* v, int value) { v->speed = value; v->calls4++; return 0; }
SCRIPT_ENTRY int command_6(struct vars* v, int value) { v->victory = value; v->calls6++; return 0; }
SCRIPT_ENTRY int event_9(struct vars* v, int a, int random) { (void)a; (void)random; return v->victory; }
