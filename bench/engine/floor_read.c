/* The floor: read each file in large blocks and count its letters. */
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
int main(int argc, char **argv)
{
    static unsigned char buf[1 << 20];
    unsigned long long letters = 0;
    for (int i = 1; i < argc; ++i) {
        FILE *f = fopen(argv[i], "rb");
        if (!f) continue;
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            for (size_t k = 0; k < n; ++k)
                letters += isalpha(buf[k]) != 0;
        fclose(f);
    }
    printf("%llu letters\n", letters);
    return 0;
}
