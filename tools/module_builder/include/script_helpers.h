/* script_helpers.h: the helper functions the compiler calls for what a 32-bit processor has no
 * instruction for: 64-bit division and remainder, and bit counts. A script has no C library, so
 * a module that divides 64-bit numbers or counts bits includes this header in its source; the
 * helpers then come with the module (about a kilobyte of code). */
#ifndef SCRIPT_HELPERS_H
#define SCRIPT_HELPERS_H

#define SCRIPT_HELPER __attribute__((used, noinline))

/* Division by zero faults like the processor's own division: the call ends with a script error. */
static inline unsigned script_divide_by_zero(void) {
    volatile unsigned zero = 0;
    return 1u / zero;
}

SCRIPT_HELPER unsigned long long __udivmoddi4(unsigned long long n, unsigned long long d, unsigned long long* rem) {
    if (d == 0) return script_divide_by_zero();
    unsigned long long q = 0, r = 0;
    if ((n >> 32) == 0 && (d >> 32) == 0) {
        q = (unsigned)n / (unsigned)d;
        r = (unsigned)n % (unsigned)d;
    } else {
        /* One quotient bit per step, from the highest bit that n has. */
        int bit = 63;
        while (bit > 0 && !((n >> bit) & 1)) --bit;
        for (; bit >= 0; --bit) {
            const unsigned carry = (unsigned)(r >> 63);
            r = r << 1 | ((n >> bit) & 1);
            if (carry || r >= d) {
                r -= d;
                q |= 1ull << bit;
            }
        }
    }
    if (rem) *rem = r;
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
