/* The tokenising floor: read the files and split them into words (runs of letters, digits and
 * bytes from 0x80 on), counting the words and their bytes; no lower-casing, hashing or table. */
#include <stdint.h>
#include <stdio.h>
int main(int argc, char **argv)
{
    static unsigned char buf[1 << 20];
    unsigned char cls[256] = { 0 };
    for (int c = 0; c < 256; ++c)
        cls[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c >= 0x80;
    uint64_t tokens = 0, bytes = 0;
    int inword = 0;
    for (int i = 1; i < argc; ++i) {
        FILE *f = fopen(argv[i], "rb");
        if (!f)
            continue;
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            for (size_t k = 0; k < n; ++k) {
                const int w = cls[buf[k]];
                tokens += inword & !w;
                bytes += (uint64_t)w;
                inword = w;
            }
        tokens += (uint64_t)inword;
        inword = 0;
        fclose(f);
    }
    printf("%llu tokens, %llu bytes in words\n", (unsigned long long)tokens,
        (unsigned long long)bytes);
    return 0;
}
