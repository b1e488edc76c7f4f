/* Floating point on the x87 unit: arithmetic rounded to double and to float at each step,
 * conversions between integers and floating point in both directions (the compiler saves and
 * restores the control word around each truncation), comparisons, and a 1/3 that shows the
 * precision the unit runs at. */
#include "conformance.h"

/* Stores round to the type's precision, so that the x87 unit's wider registers give the same
 * results as SSE arithmetic. */
static double d(double x) { volatile double t = x; return t; }
static float f(float x) { volatile float t = x; return t; }

static unsigned lo(double x) { union { double d; unsigned long long u; } v; v.d = x; return (unsigned)v.u; }
static unsigned hi(double x) { union { double d; unsigned long long u; } v; v.d = x; return (unsigned)(v.u >> 32); }
static unsigned bits(float x) { union { float f; unsigned u; } v; v.f = x; return v.u; }

static double newton_sqrt(double x) {
    double r = x > 1 ? x : 1;
    for (int i = 0; i < 60; ++i) r = d(d(r + d(x / r)) * 0.5);
    return r;
}

static void run(unsigned seed, unsigned* out) {
    unsigned s = seed;
    const double third = d(1.0 / d(3.0 + (double)(seed & 0)));
    out[0] = lo(third);
    out[1] = hi(third);
    double sum = 0, product = 1;
    float fsum = 0;
    int truncated = 0;
    long long wide = 0;
    unsigned below = 0;
    for (int i = 1; i <= 2000; ++i) {
        const int n = (int)(conformance_next(&s) >> 8) - (1 << 23);
        const double x = d((double)n / d(i + 0.5));
        sum = d(sum + x);
        product = d(product * d(1.0 + d(x * 1e-9)));
        fsum = f(fsum + f((float)n * 0.001f));
        truncated += (int)x;            /* truncation towards zero */
        wide += (long long)d(x * 4096.0);
        below += x < sum;
    }
    out[2] = lo(sum);
    out[3] = hi(sum);
    out[4] = lo(product);
    out[5] = hi(product);
    out[6] = bits(fsum);
    out[7] = (unsigned)truncated;
    out[8] = (unsigned)wide;
    out[9] = (unsigned)(wide >> 32);
    out[10] = below;
    static const double values[] = {2.0, 10.0, 0.5, 1e10, 12345.678, 1e-5};
    for (int i = 0; i < 6; ++i) {
        const double r = newton_sqrt(values[i]);
        out[11 + 2 * i] = lo(r);
        out[12 + 2 * i] = hi(r);
    }
    static const double conversions[] = {-2.5, -1.5, -0.5, 0.5, 1.5, 2.5, 2147483647.0, -2147483648.0, 1e15, -3.999};
    for (int i = 0; i < 10; ++i) {
        out[23 + i] = (unsigned)(int)(conversions[i] < 2e9 && conversions[i] > -2e9 ? conversions[i] : 0);
        out[33 + i] = (unsigned)(long long)conversions[i];
        out[43 + i] = bits((float)conversions[i]);
    }
    out[53] = lo(d((double)0x7FFFFFFF + 0.25));
    out[54] = bits(f(f(1.0f) / f(3.0f)));
}

CONFORMANCE_PROGRAM
