"""Log-likelihood key words of one tab-separated word list against another (N, word, freq)."""
import math, sys
def read(path):
    freq = {}
    with open(path, encoding="utf-8") as fh:
        next(fh)
        for line in fh:
            parts = line.rstrip("\n").split("\t")
            freq[parts[1]] = int(parts[2])
    return freq
study, ref = read(sys.argv[1]), read(sys.argv[2])
n1, n2 = sum(study.values()), sum(ref.values())
def term(o, e):
    return o * math.log(o / e) if o > 0 else 0.0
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
print(len(out[:500]), "key words")
