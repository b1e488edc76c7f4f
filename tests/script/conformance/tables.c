/* Static tables and structs: a CRC-32 table built once, constant lookup tables, an array of
 * structs sorted by two keys, texts in a table of fixed-size names, and struct copies. */
#include "conformance.h"

/* The fields add up to 12 + 2 + 1 + 1 + 4 = 20 bytes with no padding on x86, so a CRC over the raw
   array covers only field values. */
struct unit {
    char name[12];
    short armour;
    unsigned char speed;
    unsigned char kind;
    int cost;
};

static const struct unit designs[8] = {
    {"scout", 10, 9, 1, 120}, {"tank", 80, 3, 2, 600},     {"artillery", 20, 2, 3, 750},
    {"carrier", 50, 4, 4, 900}, {"builder", 25, 5, 5, 300}, {"raider", 30, 8, 1, 350},
    {"guard", 60, 4, 2, 500},  {"mender", 15, 6, 5, 280},
};

static const char names[6][10] = {"north", "east", "south", "west", "up", "down"};
static const unsigned char weights[16] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3};

static unsigned crcTable[256];

static unsigned crc32(const unsigned char* p, int n) {
    /* Entry 1 doubles as the built flag: it is nonzero once the table is filled, whereas entry 0
       stays zero and could not serve. */
    if (!crcTable[1]) {
        for (unsigned i = 0; i < 256; ++i) {
            unsigned c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            crcTable[i] = c;
        }
    }
    unsigned c = 0xFFFFFFFFu;
    while (n-- > 0) c = crcTable[(c ^ *p++) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

static struct unit army[200];

/* Orders by rising kind, then falling cost. Equal units give 0, so the insertion sort in run stops
   at them and keeps their generated order, on which the CRC of army depends. */
static int before(const struct unit* a, const struct unit* b) {
    if (a->kind != b->kind) return a->kind < b->kind;
    return a->cost > b->cost;
}

static void run(unsigned seed, unsigned* out) {
    unsigned s = seed;
    for (int i = 0; i < 200; ++i) {
        /* The top three bits give an index from 0 to 7, matching the eight designs. */
        army[i] = designs[conformance_next(&s) >> 29];
        /* Adds -128 to 127, so a scout at 120 can fall to -8; cost has to stay signed for the
           comparison. */
        army[i].cost += (int)(conformance_next(&s) >> 24) - 128;
        /* The largest product is 80 * 9 = 720, well within a short. */
        army[i].armour = (short)(army[i].armour * weights[i & 15]);
    }
    for (int i = 1; i < 200; ++i) {
        struct unit u = army[i];
        int j = i - 1;
        while (j >= 0 && before(&u, &army[j])) { army[j + 1] = army[j]; --j; }
        army[j + 1] = u;
    }
    out[0] = crc32((const unsigned char*)army, (int)sizeof army);
    out[1] = crc32((const unsigned char*)"123456789", 9); /* the check value 0xCBF43926 */
    /* Covers all 60 bytes, including the zeros that fill each name up to ten characters, while the
       loop below stops at each terminator. */
    out[2] = crc32((const unsigned char*)names, (int)sizeof names);
    unsigned letters = 0;
    for (int i = 0; i < 6; ++i)
        for (int k = 0; names[i][k]; ++k) letters = letters * 7 + (unsigned char)names[i][k];
    out[3] = letters;
    for (int i = 0; i < 20; ++i) {
        const struct unit* u = &army[i * 10];
        out[4 + i] = (unsigned)u->cost ^ (unsigned)u->armour << 16 ^ (unsigned)u->kind << 28 ^ (unsigned char)u->name[0];
    }
    out[24] = (unsigned)sizeof(struct unit);
}

CONFORMANCE_PROGRAM
