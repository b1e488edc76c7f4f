/* script_helpers.h: the helper functions the compiler calls for what a 32-bit processor has no
 * instruction for: 64-bit division and remainder, and bit counts. A script has no C library, so
 * a module that divides 64-bit numbers or counts bits includes this header in its source; the
 * helpers then come with the module (about a kilobyte of code). The guest machine recognises
 * their compiled bodies and runs them as native operations: a change here wants
 * platform/x86/guest_helper_bodies.inc made again (tools/guest_helpers/print_helper_bodies.py). */
#ifndef SCRIPT_HELPERS_H
#define SCRIPT_HELPERS_H

#define SCRIPT_HELPER __attribute__((used, noinline))

/* Division by zero faults like the processor's own division: the call ends with a script error. */
static inline unsigned script_divide_by_zero(void) {
    /* In assembly: the compiler would fold a division by a zero it can see, or by a volatile zero,
     * into a comparison that never faults. */
    unsigned lo = 1, hi = 0, zero = 0;
    __asm__ volatile("divl %2" : "+a"(lo), "+d"(hi) : "r"(zero));
    return lo;
}

/* The processor's own division of the 64-bit hi:lo by d; the quotient must fit in 32 bits. */
static inline unsigned script_divide_long(unsigned hi, unsigned lo, unsigned d, unsigned* rem) {
    unsigned q, r;
    __asm__("divl %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(d));
    *rem = r;
    return q;
}

SCRIPT_HELPER unsigned long long __udivmoddi4(unsigned long long n, unsigned long long d, unsigned long long* rem) {
    if (d == 0) return script_divide_by_zero();
    unsigned long long q;
    if ((d >> 32) == 0) {
        /* Two divisions of the processor, the high word first. */
        unsigned hi = (unsigned)(n >> 32), r;
        const unsigned dlo = (unsigned)d, qhi = hi / dlo;
        hi %= dlo;
        const unsigned qlo = script_divide_long(hi, (unsigned)n, dlo, &r);
        q = (unsigned long long)qhi << 32 | qlo;
    } else {
        /* The quotient fits in 32 bits: estimate it from the divisor's top 32 bits, normalised,
         * with the dividend halved so that the division cannot overflow; the estimate is at most
         * one too large or too small. */
        const int shift = __builtin_clz((unsigned)(d >> 32));
        const unsigned top = (unsigned)((d << shift) >> 32);
        const unsigned long long half = n >> 1;
        unsigned r;
        const unsigned q1 = script_divide_long((unsigned)(half >> 32), (unsigned)half, top, &r);
        q = ((unsigned long long)q1 << shift) >> 31;
        if (q != 0) --q;
        if (n - q * d >= d) ++q;
    }
    if (rem) *rem = n - q * d;
    return q;
}

SCRIPT_HELPER unsigned long long __udivdi3(unsigned long long n, unsigned long long d) {
    return __udivmoddi4(n, d, 0);
}

SCRIPT_HELPER unsigned long long __umoddi3(unsigned long long n, unsigned long long d) {
    unsigned long long r;
    __udivmoddi4(n, d, &r);
    return r;
}

/* Signed: truncated towards zero, the remainder takes the dividend's sign. */
SCRIPT_HELPER long long __divdi3(long long n, long long d) {
    const unsigned long long un = n < 0 ? 0 - (unsigned long long)n : (unsigned long long)n;
    const unsigned long long ud = d < 0 ? 0 - (unsigned long long)d : (unsigned long long)d;
    const unsigned long long q = __udivmoddi4(un, ud, 0);
    return (long long)((n < 0) != (d < 0) ? 0 - q : q);
}

SCRIPT_HELPER long long __moddi3(long long n, long long d) {
    const unsigned long long un = n < 0 ? 0 - (unsigned long long)n : (unsigned long long)n;
    const unsigned long long ud = d < 0 ? 0 - (unsigned long long)d : (unsigned long long)d;
    unsigned long long r;
    __udivmoddi4(un, ud, &r);
    return (long long)(n < 0 ? 0 - r : r);
}

SCRIPT_HELPER long long __divmoddi4(long long n, long long d, long long* rem) {
    const long long q = __divdi3(n, d);
    if (rem) *rem = n - q * d;
    return q;
}

SCRIPT_HELPER int __popcountsi2(unsigned x) {
    x = x - ((x >> 1) & 0x55555555u);
    x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0Fu;
    return (int)((x * 0x01010101u) >> 24);
}

SCRIPT_HELPER int __popcountdi2(unsigned long long x) {
    return __popcountsi2((unsigned)x) + __popcountsi2((unsigned)(x >> 32));
}

SCRIPT_HELPER int __paritysi2(unsigned x) { return __popcountsi2(x) & 1; }

SCRIPT_HELPER int __paritydi2(unsigned long long x) { return __popcountdi2(x) & 1; }

#endif
