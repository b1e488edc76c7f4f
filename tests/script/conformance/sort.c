/* Sorting: quicksort, heapsort and insertion sort of the same generated numbers. */
#include "conformance.h"

#define COUNT 3000

static int a[COUNT], b[COUNT], c[COUNT / 8];

static void swap(int* x, int* y) { int t = *x; *x = *y; *y = t; }

/* Partitions around a pivot value. The scans stop at equal elements, so the pivot and the swapped
   elements keep i and j inside the range. Afterwards lo..j and i..hi are left to sort. */
static void quicksort(int* v, int lo, int hi) {
    while (lo < hi) {
        int pivot = v[lo + (hi - lo) / 2], i = lo, j = hi;
        while (i <= j) {
            while (v[i] < pivot) ++i;
            while (v[j] > pivot) --j;
            if (i <= j) swap(&v[i++], &v[j--]);
        }
        /* Recurses into the smaller part and loops on the larger, so the depth grows with the
           logarithm of the length even when the splits are uneven. */
        if (j - lo < hi - i) { quicksort(v, lo, j); lo = i; }
        else { quicksort(v, i, hi); hi = j; }
    }
}

/* Moves v[root] down until no child is larger. Both subtrees must already be heaps, hence the
   build loop in heapsort runs from the last parent back to 0. */
static void sift(int* v, int root, int n) {
    for (;;) {
        int child = 2 * root + 1;
        if (child >= n) return;
        if (child + 1 < n && v[child + 1] > v[child]) ++child;
        if (v[root] >= v[child]) return;
        swap(&v[root], &v[child]);
        root = child;
    }
}

static void heapsort(int* v, int n) {
    for (int i = n / 2 - 1; i >= 0; --i) sift(v, i, n);
    for (int end = n - 1; end > 0; --end) { swap(&v[0], &v[end]); sift(v, 0, end); }
}

static void insertion(int* v, int n) {
    for (int i = 1; i < n; ++i) {
        int x = v[i], j = i - 1;
        while (j >= 0 && v[j] > x) { v[j + 1] = v[j]; --j; }
        v[j + 1] = x;
    }
}

static void run(unsigned seed, unsigned* out) {
    unsigned s = seed;
    for (int i = 0; i < COUNT; ++i) a[i] = b[i] = (int)(conformance_next(&s) >> 3) - (1 << 27);
    /* Must run before a is sorted, or insertion would not get unsorted input. The remainders lie
       within -999 to 999. */
    for (int i = 0; i < COUNT / 8; ++i) c[i] = a[i] % 1000;
    quicksort(a, 0, COUNT - 1);
    heapsort(b, COUNT);
    insertion(c, COUNT / 8);
    unsigned hash = 0, same = 0, ordered = 0;
    for (int i = 0; i < COUNT; ++i) {
        hash = hash * 31u + (unsigned)a[i];
        /* Both counters reach COUNT when all is well, as index 0 counts as ordered. */
        same += a[i] == b[i];
        ordered += i == 0 || a[i - 1] <= a[i];
    }
    out[0] = hash;
    out[1] = same;
    out[2] = ordered;
    for (int i = 0; i < 20; ++i) out[3 + i] = (unsigned)a[i * (COUNT / 20)];
    for (int i = 0; i < 20; ++i) out[23 + i] = (unsigned)c[i * (COUNT / 8 / 20)];
}

CONFORMANCE_PROGRAM
