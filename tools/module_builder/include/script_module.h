/* script_module.h: what the C source of a compiled script module includes.
 *
 * A module is built by module_builder from one C file. The builder finds its parts by name:
 *   state_N, event_N, command_N   entry functions (SCRIPT_ENTRY): state, event or command N
 *   option_N                      the option row of command N (SCRIPT_OPTION_ROW)
 *   script_variable_size          the size of the variable block (SCRIPT_VARIABLES)
 *   builtin_N                     built-in N of the game's table (SCRIPT_BUILTIN)
 * Every entry takes the address of the instance's variable block first, then its own 32-bit
 * arguments, and removes them itself (callee cleans). A state returns the number of ticks to
 * wait. Variable word 0 is the current state, word 1 is set by the game.
 *
 * Scripts run in a sandbox: they reach only their own data, their variable block and the
 * built-ins. They may not take the address of a function, keep addresses inside their data
 * (except in option rows), call anything but built-ins and their own functions, or use
 * floating-point vector instructions.
 */
#ifndef SCRIPT_MODULE_H
#define SCRIPT_MODULE_H

#define SCRIPT_ENTRY __attribute__((stdcall, used, noinline))

/* Declares built-in INDEX under NAME: SCRIPT_BUILTIN(5, int, ScriptRandom, (int range)); the
 * parameter list goes to the builder too, which checks it against the game's built-in table. */
#define SCRIPT_BUILTIN(INDEX, RET, NAME, PARAMS) \
    __attribute__((used, section(".script_builtin_params"))) \
    static const char builtin_params_##INDEX[] = #PARAMS; \
    RET __attribute__((stdcall)) NAME PARAMS __asm__("builtin_" #INDEX)

/* The handle of the object the script serves (its unit), from the owner word that lies 12 bytes
 * in front of the variable block: pass it as the receiver of the object built-ins. */
#define SCRIPT_OWNER(VARS) (((const unsigned*)(const void*)(VARS))[-3])
/* Names the type of the variable block: SCRIPT_VARIABLES(struct vars); at least 8 bytes. */
#define SCRIPT_VARIABLES(TYPE) \
    __attribute__((used)) const unsigned script_variable_size = sizeof(TYPE)

struct script_option_item {
    const void* data;  /* a 32-bit word in the module's data */
    const char* text;  /* translation key of the value (or of the row's title) */
    const char* hint;  /* translation key of its hint */
};

struct script_option_row {
    unsigned count;     /* number of values N */
    unsigned variable;  /* offset in the variable block of the current value index */
    unsigned display;   /* handed to the interface with the row */
    unsigned flags;     /* bits 1, 2, 4 read by the interface */
    struct script_option_item items[]; /* the N values, then the title */
};

/* SCRIPT_OPTION_ROW(4, 2, offsetof(struct vars, level), 0, 0,
 *     {{&one, "translateEasy", "translateEasyHint"}, {&two, ...}, {&title, ...}}); */
#define SCRIPT_OPTION_ROW(COMMAND, COUNT, VARIABLE, DISPLAY, FLAGS, ...) \
    __attribute__((used)) const struct script_option_row option_##COMMAND = \
        {COUNT, VARIABLE, DISPLAY, FLAGS, __VA_ARGS__}

#endif
