/* A plain word counter, the yardstick of the word list: one thread, no SIMD, an
 * open-addressing table of (hash, key, count) with keys in one arena. Words are runs of
 * letters and digits (bytes from 0x80 on count as letters), with ' joining letters;
 * lower-cased. Writes "count word" lines, most frequent first, to standard output. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* One table entry. A length of 0 marks an empty slot. A stored word always has at least one byte,
   because a word starts with a letter or digit and only trailing apostrophes are stripped. */
typedef struct {
    uint64_t hash;
    uint32_t offset, length;
    uint64_t count;
} Slot;

/* Shared table state. The slot count is mask + 1, a power of two, so hash & mask picks the home
   slot. used counts filled slots. */
static Slot *slots;
static size_t mask, used;
/* Key bytes of every word are stored back to back with no terminators. A slot finds its word
   through offset and length. */
static char *arena;
static size_t arenaSize, arenaCap;

static uint64_t Hash(const char *p, size_t n)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i)
        h = (h ^ (unsigned char)p[i]) * 1099511628211ull;
    /* The final shift folds high bits into the low bits, which are the only ones h & mask uses. */
    return h ^ (h >> 29);
}

/* Rehashes from each slot's stored hash into a table twice as large, using the same linear
   probing. Arena offsets stay valid, so no key bytes are copied. */
static void Grow(void)
{
    size_t n = (mask + 1) * 2;
    Slot *fresh = calloc(n, sizeof(Slot));
    for (size_t i = 0; i <= mask; ++i)
        if (slots[i].length) {
            size_t k = slots[i].hash & (n - 1);
            while (fresh[k].length)
                k = (k + 1) & (n - 1);
            fresh[k] = slots[i];
        }
    free(slots);
    slots = fresh;
    mask = n - 1;
}

static void Count(const char *w, size_t n)
{
    const uint64_t h = Hash(w, n);
    size_t k = h & mask;
    for (;;) {
        Slot *s = &slots[k];
        if (!s->length) {
            /* Growing to twice plus n fits the new word even from an empty arena: 0 * 2 + 3 gives
               room for a 3-byte word. */
            if (arenaSize + n > arenaCap) {
                arenaCap = arenaCap * 2 + n;
                arena = realloc(arena, arenaCap);
            }
            memcpy(arena + arenaSize, w, n);
            s->hash = h;
            s->offset = (uint32_t)arenaSize;
            s->length = (uint32_t)n;
            s->count = 1;
            arenaSize += n;
            /* Grows once more than three quarters of the slots are filled. With 65536 slots, the
               49153rd distinct word triggers it, so the probe loop always meets an empty slot. */
            if (++used * 4 > (mask + 1) * 3)
                Grow();
            return;
        }
        /* The stored hash and length reject most non-matches before comparing bytes. */
        if (s->hash == h && s->length == n && memcmp(arena + s->offset, w, n) == 0) {
            ++s->count;
            return;
        }
        k = (k + 1) & mask;
    }
}

/* Sorts by count, highest first. Ties go to byte order, with a prefix first: "ab" against "abc"
   compares 2 equal bytes, then 2 − 3 = −1. */
static int ByCount(const void *x, const void *y)
{
    const Slot *a = x, *b = y;
    if (a->count != b->count)
        return a->count > b->count ? -1 : 1;
    const uint32_t n = a->length < b->length ? a->length : b->length;
    const int c = memcmp(arena + a->offset, arena + b->offset, n);
    return c ? c : (int)a->length - (int)b->length;
}

int main(int argc, char **argv)
{
    /* Class 0 separates words. */
    unsigned char cls[256] = { 0 }; /* 1 letter or digit, 2 apostrophe */
    for (int c = 0; c < 256; ++c)
        cls[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c >= 0x80;
    cls['\''] = 2;
    mask = (1u << 16) - 1;
    slots = calloc(mask + 1, sizeof(Slot));
    static char buf[(1 << 20) + 256];
    char word[256];
    size_t wlen = 0;
    uint64_t tokens = 0;
    for (int i = 1; i < argc; ++i) {
        FILE *f = fopen(argv[i], "rb");
        if (!f)
            continue;
        size_t n;
        while ((n = fread(buf, 1, 1 << 20, f)) > 0)
            for (size_t k = 0; k < n; ++k) {
                const unsigned char c = (unsigned char)buf[k];
                /* An apostrophe joins only a word already begun. With wlen at 0, it ends nothing
                   and is dropped. */
                if (cls[c] == 1 || (cls[c] == 2 && wlen)) {
                    /* A run longer than 256 bytes keeps only its first 256. */
                    if (wlen < sizeof word)
                        word[wlen++] = (char)(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
                } else if (wlen) {
                    /* Strips trailing apostrophes, so "dogs'" counts as "dogs" while "don't" keeps
                       its own. */
                    while (wlen && word[wlen - 1] == '\'')
                        --wlen;
                    Count(word, wlen);
                    ++tokens;
                    wlen = 0;
                }
            }
        /* Flushes a word left at the end of a file, so no word spans two files. */
        if (wlen) {
            Count(word, wlen);
            ++tokens;
            wlen = 0;
        }
        fclose(f);
    }
    /* At least one element, so malloc is never asked for zero bytes. */
    Slot *list = malloc(sizeof(Slot) * (used ? used : 1));
    size_t m = 0;
    for (size_t i = 0; i <= mask; ++i)
        if (slots[i].length)
            list[m++] = slots[i];
    qsort(list, m, sizeof(Slot), ByCount);
    for (size_t i = 0; i < m; ++i)
        printf("%llu %.*s\n", (unsigned long long)list[i].count, (int)list[i].length,
            arena + list[i].offset);
    /* The totals go to standard error, leaving standard output as the list alone. */
    fprintf(stderr, "%llu tokens, %zu types\n", (unsigned long long)tokens, m);
    return 0;
}
