/* 64-bit arithmetic: products, shifts, comparisons, signed and unsigned division and remainder,
 * bit counts, and a 64-bit generator. */
#include "conformance.h"
#ifndef CONFORMANCE_NATIVE
#include "script_helpers.h"
#endif

static unsigned lo(unsigned long long x) { return (unsigned)x; }
static unsigned hi(unsigned long long x) { return (unsigned)(x >> 32); }

static void run(unsigned seed, unsigned* out) {
    unsigned long long x = 0x9E3779B97F4A7C15ull ^ seed, acc = 0, quotients = 0, remainders = 0;
    unsigned long long sacc = 0;
    unsigned counts = 0, shifts = 0;
    for (int i = 0; i < 4000; ++i) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        /* The shift varies the divisor's width from 64 bits down to 4, and the low bit set by | 1
           keeps it from being zero. */
        const unsigned long long d = (x >> (i % 61)) | 1;
        /* Shifting right by at least one clears the sign bit, so the magnitude is positive before
           odd i negates it. Setting bit 1 makes it at least 2, so sd is never 0 or -1 and the
           signed division cannot trap or overflow. */
        const long long sx = (long long)(x ^ (x << 7)), sd = (long long)((d >> (i % 7) >> 1) | 2) * (i & 1 ? -1 : 1);
        quotients += x / d;
        remainders ^= x % d;
        /* Summing as unsigned lets the total wrap, where a signed sum could overflow. */
        sacc += (unsigned long long)(sx / sd) + (unsigned long long)(sx % sd);
        acc += (unsigned long long)lo(x) * hi(x);
        counts += (unsigned)__builtin_popcountll(x) + (unsigned)__builtin_parityll(d);
        shifts ^= lo((x << (i % 64)) ^ (x >> ((i * 7) % 64)) ^ (unsigned long long)((long long)x >> (i % 63)));
        if ((long long)x < (long long)sacc) ++counts;
        if (x > d * 3) shifts += 1;
    }
    /* Fixed cases: boundaries of the signed range and small divisors. */
    static const long long n[] = {-9223372036854775807ll - 1, 9223372036854775807ll, -7, 7, 1000000000007ll, -1};
    static const long long dv[] = {3, -3, 2, -2, 1, 4294967296ll, -4294967297ll, 1000003};
    unsigned at = 0;
    for (int a = 0; a < 6; ++a) {
        for (int b = 0; b < 8; ++b) {
            if (n[a] == -9223372036854775807ll - 1 && dv[b] == -1) continue;
            const long long q = n[a] / dv[b], r = n[a] % dv[b];
            /* Six numerators by eight divisors fill at most words 10 to 57, below
               CONFORMANCE_WORDS. Division truncates towards zero: -7 / 2 gives q = -3 and r = -1,
               so the word is 0xFFFFFFFD ^ 0xFFFFFFF8 = 5. */
            out[10 + at++] = (unsigned)q ^ ((unsigned)r << 3);
        }
    }
    out[0] = lo(x);
    out[1] = hi(x);
    out[2] = lo(acc);
    out[3] = hi(acc);
    out[4] = lo(quotients);
    out[5] = hi(quotients);
    out[6] = lo(remainders) ^ hi(remainders);
    out[7] = lo(sacc) ^ hi(sacc);
    out[8] = counts;
    out[9] = shifts;
}

CONFORMANCE_PROGRAM
