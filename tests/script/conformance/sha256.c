/* SHA-256 of generated messages of several lengths. */
#include "conformance.h"

static const unsigned k[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

/* n must be 1 to 31, as it is in each call here; 0 would shift left by 32, which is undefined. */
static unsigned rotr(unsigned x, int n) { return (x >> n) | (x << (32 - n)); }

/* Folds the 64 bytes at p into h in place, so blocks must be passed in message order. */
static void block(unsigned h[8], const unsigned char* p) {
    unsigned w[64];
    /* Assembles big-endian words by shifts, so the result does not depend on the machine's byte
       order. The casts keep a high byte from being shifted into the sign bit of an int. */
    for (int i = 0; i < 16; ++i)
        w[i] = (unsigned)p[4 * i] << 24 | (unsigned)p[4 * i + 1] << 16 | (unsigned)p[4 * i + 2] << 8 | p[4 * i + 3];
    for (int i = 16; i < 64; ++i) {
        unsigned s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        unsigned s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    unsigned a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; ++i) {
        unsigned t1 = hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
        unsigned t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        /* The order matters: each variable takes its neighbour's old value before that neighbour
           is overwritten, and e needs d before d becomes c. */
        hh = g; g = f; f = e; e = d + t1; d = c; c = b; b = a; a = t1 + t2;
    }
    h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e; h[5] += f; h[6] += g; h[7] += hh;
}

static unsigned char message[8192 + 128];

/* Hashes the whole blocks straight from data, then builds the padded end in tail, which takes one
   or two blocks. h is reset first, so the caller need not prepare it. */
static void sha256(const unsigned char* data, unsigned length, unsigned h[8]) {
    static const unsigned start[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    for (int i = 0; i < 8; ++i) h[i] = start[i];
    unsigned done = 0;
    for (; done + 64 <= length; done += 64) block(h, data + done);
    unsigned char tail[128];
    /* Padding needs 9 bytes: the 0x80 marker and an 8-byte length. With rest = 55 the total is 64
       and one block is enough; with 56 it is 65 and a second block is needed. */
    unsigned rest = length - done, size = rest + 9 <= 64 ? 64 : 128;
    for (unsigned i = 0; i < size; ++i) tail[i] = i < rest ? data[done + i] : 0;
    tail[rest] = 0x80;
    unsigned long long bits = (unsigned long long)length * 8;
    /* Writes the bit count big-endian into the last 8 bytes: for length 3 it is 24, so tail[63] is
       24 and the seven bytes before it are 0. */
    for (int i = 0; i < 8; ++i) tail[size - 1 - i] = (unsigned char)(bits >> (8 * i));
    for (unsigned at = 0; at < size; at += 64) block(h, tail + at);
}

static void run(unsigned seed, unsigned* out) {
    unsigned s = seed;
    for (unsigned i = 0; i < sizeof message; ++i) message[i] = (unsigned char)(conformance_next(&s) >> 24);
    /* 55 and 56 fall on either side of the one-block limit for padding, while 0, 64 and 8192 leave
       no rest, so their last block is padding alone. */
    static const unsigned lengths[] = {0, 3, 55, 56, 64, 1000, 8192};
    unsigned h[8];
    for (int m = 0; m < 7; ++m) {
        sha256(message, lengths[m], h);
        for (int i = 0; i < 8; ++i) out[m * 8 + i] = h[i];
    }
    /* The known digest of "abc" guards against agreeing on a wrong hash. */
    const unsigned char abc[3] = {'a', 'b', 'c'};
    sha256(abc, 3, h);
    out[56] = h[0];
    out[57] = h[7];
}

CONFORMANCE_PROGRAM
