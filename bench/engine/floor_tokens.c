/* The floor with tokens: read, split into lower-cased words and hash each one (no table). */
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
int main(int argc, char **argv)
{
    static unsigned char buf[1 << 20];
    unsigned long long tokens = 0, h = 0, mix = 0;
    int inword = 0;
    for (int i = 1; i < argc; ++i) {
        FILE *f = fopen(argv[i], "rb");
        if (!f) continue;
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            for (size_t k = 0; k < n; ++k) {
                int c = buf[k];
                /* Letters and the apostrophe extend the current word; each byte is lower-cased,
                   XORed into the running hash h and multiplied by a constant. */
                if (isalpha(c) || c == '\'') {
                    h = (h ^ (unsigned)tolower(c)) * 1099511628211ull;
                    inword = 1;
                } else if (inword) {
                    ++tokens;
                    mix ^= h;
                    h = 1469598103934665603ull;
                    inword = 0;
                }
            }
        fclose(f);
    }
    /* Printing mix makes the result depend on every hash computed. */
    printf("%llu tokens %llx\n", tokens, mix);
    return 0;
}
