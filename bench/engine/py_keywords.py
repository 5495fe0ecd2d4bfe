"""Log-likelihood key words of tab-separated word lists (N, word, freq) against a reference list.
Usage: py_keywords.py STUDY [STUDY ...] REFERENCE"""
import math, sys
def read(path):
    freq = {}
    with open(path, encoding="utf-8") as fh:
        next(fh)
        for line in fh:
            parts = line.rstrip("\n").split("\t")
            freq[parts[1]] = int(parts[2])
    return freq
def term(o, e):
    return o * math.log(o / e) if o > 0 else 0.0
ref = read(sys.argv[-1])
n2 = sum(ref.values())
total = 0
for path in sys.argv[1:-1]:
    study = read(path)
    n1 = sum(study.values())
    out = []
    for w, a in study.items():
        b = ref.get(w, 0)
        c, d = n1 - a, n2 - b
        n = a + b + c + d
        g = 2 * (term(a, (a + b) * (a + c) / n) + term(b, (a + b) * (b + d) / n) +
                 term(c, (c + d) * (a + c) / n) + term(d, (c + d) * (b + d) / n))
        p = math.erfc(math.sqrt(g / 2))
        if p <= 1e-7 and a >= 3 and a / n1 > b / n2:
            out.append((g, w))
    out.sort(reverse=True)
    total += len(out[:500])
print(total, "key words")
