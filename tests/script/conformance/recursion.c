/* Deep recursion: a recursive descent over a generated expression tree, Ackermann's function,
 * and a recursion 20000 calls deep. */
#include "conformance.h"

static int ackermann(int m, int n) {
    if (m == 0) return n + 1;
    if (n == 0) return ackermann(m - 1, 1);
    return ackermann(m - 1, ackermann(m, n - 1));
}

static unsigned deep(unsigned depth, unsigned value) {
    if (depth == 0) return value;
    const unsigned below = deep(depth - 1, value * 33u + depth);
    return below ^ (depth << 3);
}

/* A tree of 2^depth leaves, evaluated without storing it. */
static int tree(unsigned* s, int depth) {
    if (depth == 0) return (int)(conformance_next(s) >> 20) - 2048;
    const int op = (int)(conformance_next(s) >> 30);
    const int left = tree(s, depth - 1), right = tree(s, depth - 1);
    switch (op) {
    case 0: return left + right;
    case 1: return left - right;
    case 2: return (left * 3 + right) & 0xFFFF;
    default: return left > right ? left : right;
    }
}

static unsigned fib(unsigned n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }

static void run(unsigned seed, unsigned* out) {
    unsigned s = seed;
    out[0] = (unsigned)ackermann(2, 200);
    out[1] = (unsigned)ackermann(3, 6);
    out[2] = deep(20000, seed);
    for (int i = 0; i < 6; ++i) out[3 + i] = (unsigned)tree(&s, 8 + i);
    out[9] = fib(24);
}

CONFORMANCE_PROGRAM
