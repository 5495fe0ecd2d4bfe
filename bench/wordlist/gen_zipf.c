/* Writes a reproducible corpus with a large vocabulary: TYPES pseudo-words drawn with a Zipf law
 * (weight 1/rank), sentences of 12 words with a capital first word and ". " after them, an
 * empty line after about one sentence in ten. Usage: gen_zipf folder files megabytes types */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

static uint64_t state = 0x9E3779B97F4A7C15ull;
static uint64_t next(void) /* splitmix64: the same stream on every machine */
{
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
static double uniform(void)
{
    return (next() >> 11) * (1.0 / 9007199254740992.0);
}

int main(int argc, char **argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: gen_zipf folder files megabytes types\n");
        return 2;
    }
    const char *dir = argv[1];
    const int files = atoi(argv[2]);
    const double mb = atof(argv[3]);
    const int types = atoi(argv[4]);
    mkdir(dir, 0755);
    /* Distinct words: lengths 2..14 around 7, letters weighted like English text. */
    static const char letters[] = "etaoinshrdlcumwfgypbvkjxqz";
    char **words = malloc(sizeof(char *) * (size_t)types);
    size_t cap = (size_t)types * 4;
    uint64_t *seen = calloc(cap, sizeof(uint64_t)); /* hashes of the words made so far */
    for (int made = 0; made < types;) {
        char w[16];
        int n = 2 + (int)(next() % 7) + (int)(next() % 7);
        uint64_t h = 1469598103934665603ull;
        for (int i = 0; i < n; ++i) {
            int r = (int)(next() % 26), s = (int)(next() % 26);
            w[i] = letters[r < s ? r : s];
            h = (h ^ (unsigned char)w[i]) * 1099511628211ull;
        }
        w[n] = 0;
        h |= 1;
        size_t k = h % cap;
        int dup = 0;
        while (seen[k]) {
            if (seen[k] == h) {
                dup = 1;
                break;
            }
            k = (k + 1) % cap;
        }
        if (dup)
            continue;
        seen[k] = h;
        words[made++] = strdup(w);
    }
    double *cum = malloc(sizeof(double) * (size_t)types);
    double total = 0;
    for (int r = 0; r < types; ++r)
        cum[r] = (total += 1.0 / (r + 1));
    const long perFile = (long)(mb * 1024 * 1024 / files);
    char *buf = malloc((size_t)perFile + 4096);
    for (int f = 0; f < files; ++f) {
        char path[4096];
        snprintf(path, sizeof path, "%s/text%03d.txt", dir, f);
        long size = 0;
        while (size < perFile) {
            for (int k = 0; k < 12; ++k) {
                const double u = uniform() * total;
                int lo = 0, hi = types - 1;
                while (lo < hi) {
                    int mid = (lo + hi) / 2;
                    if (cum[mid] < u)
                        lo = mid + 1;
                    else
                        hi = mid;
                }
                const size_t n = strlen(words[lo]);
                memcpy(buf + size, words[lo], n);
                if (k == 0)
                    buf[size] = (char)(buf[size] - 'a' + 'A');
                size += (long)n;
                buf[size++] = k == 11 ? '.' : ' ';
            }
            buf[size++] = ' ';
            if (next() % 10 == 0) {
                buf[size++] = '\n';
                buf[size++] = '\n';
            }
        }
        FILE *out = fopen(path, "wb");
        if (!out || fwrite(buf, 1, (size_t)size, out) != (size_t)size || fclose(out)) {
            perror(path);
            return 1;
        }
    }
    return 0;
}
