/* conformance.h: the frame of the conformance programs. Each program is one C file that defines
 *     static void run(unsigned seed, unsigned* out)
 * writing at most CONFORMANCE_WORDS result words, and ends with CONFORMANCE_PROGRAM. Built by the
 * module builder, the program is a script module whose event 0 runs it into the variable block;
 * built natively (CONFORMANCE_NATIVE, with CONFORMANCE_NAME set), it is the C function
 * conformance_NAME(seed, out). The two results must agree word for word. */
#ifndef CONFORMANCE_H
#define CONFORMANCE_H

#define CONFORMANCE_WORDS 64

#ifdef CONFORMANCE_NATIVE
#define CONFORMANCE_JOIN2(a, b) a##b
#define CONFORMANCE_JOIN(a, b) CONFORMANCE_JOIN2(a, b)
#define CONFORMANCE_PROGRAM \
    void CONFORMANCE_JOIN(conformance_, CONFORMANCE_NAME)(unsigned seed, unsigned* out) { run(seed, out); }
#else
#include "script_module.h"
struct conformance_vars {
    int state;
    int word1;
    unsigned out[CONFORMANCE_WORDS];
};
#define CONFORMANCE_PROGRAM \
    SCRIPT_VARIABLES(struct conformance_vars); \
    SCRIPT_ENTRY int event_0(struct conformance_vars* v, unsigned seed) { run(seed, v->out); return 1; }
#endif

/* The generator every program draws its input from. */
static inline unsigned conformance_next(unsigned* state) {
    *state = *state * 1664525u + 1013904223u;
    return *state;
}

#endif
