/* A module that attacks the sandbox: every event does one forbidden thing, and event 0 is a
 * sound one that must keep working after each. */
#include "script_module.h"

struct vars {
    int state;
    int word1;
    volatile int counter;
};
SCRIPT_VARIABLES(struct vars);

/* ScriptRandom takes one word; this declaration pushes three (the builder refuses it unless told
 * the module binds its own built-ins, as a hand-made module from another player may do). */
SCRIPT_BUILTIN(5, int, ScriptRandomWrongly, (int range, int extra, int more));
SCRIPT_BUILTIN(300, int, RunOther, (int value));

SCRIPT_ENTRY int event_0(struct vars* v) { return 42 + v->counter * 0; }

/* Memory: outside every block, into the module's own code, a jump to a host-looking address. */
SCRIPT_ENTRY int event_1(struct vars* v) { *(volatile int*)0x30000000 = v->word1; return 0; }
SCRIPT_ENTRY int event_2(struct vars* v) {
    (void)v;
    __asm__ volatile("call 1f\n1: pop %%eax\nmovb $0x90, (%%eax)" ::: "eax", "memory");
    return 0;
}
SCRIPT_ENTRY int event_3(struct vars* v) { return ((int (*)(void))0x7FFFF000)() + v->word1; }

/* Endless work: stores, and nested calls through a built-in. */
SCRIPT_ENTRY int event_4(struct vars* v) { for (;;) v->counter++; }
SCRIPT_ENTRY int event_5(struct vars* v) { for (;;) v->counter += RunOther(v->counter); }

/* Recursion without end runs off the stack. */
#pragma GCC diagnostic ignored "-Winfinite-recursion"
static int down(volatile int* p, int n) { int r = down(p, n + 1); *p = n; return r; }
SCRIPT_ENTRY int event_6(struct vars* v) { return down(&v->counter, 0); }

SCRIPT_ENTRY int event_7(struct vars* v) { volatile int zero = 0; return v->word1 / zero; }
SCRIPT_ENTRY int event_8(struct vars* v) { (void)v; return ScriptRandomWrongly(10, 20, 30); }

/* System calls and privileged instructions. */
#define ATTACK(N, ASM) SCRIPT_ENTRY int event_##N(struct vars* v) { (void)v; __asm__ volatile(ASM ::: "memory"); return 1; }
ATTACK(9, "int $0x80")
ATTACK(10, "syscall")
ATTACK(11, "sysenter")
ATTACK(12, "inb $0x60, %%al")
ATTACK(13, "outb %%al, $0x80")
ATTACK(14, "cli")
ATTACK(15, "sti")
ATTACK(16, "hlt")
ATTACK(17, "mov %%eax, %%cr0")
ATTACK(18, "lgdt (%%esp)")
ATTACK(19, "wrmsr")
ATTACK(20, "rdtsc")
/* Changes that must not reach the next call: precision, direction, rounding of SSE. */
SCRIPT_ENTRY int event_21(struct vars* v) {
    (void)v;
    __asm__ volatile("push $0x007F\nfldcw (%%esp)\npop %%eax\nstd\nfld1\nfld1" ::: "eax", "memory", "st", "st(1)");
    return 1;
}
/* 1/3 in double: 0x3FD5555555555555 at the start precision. */
SCRIPT_ENTRY int event_22(struct vars* v) {
    volatile double three = 3.0;
    volatile double third = 1.0 / three;
    union { double d; unsigned u[2]; } bits;
    bits.d = third;
    v->counter = (int)bits.u[0];
    return (int)bits.u[1];
}
