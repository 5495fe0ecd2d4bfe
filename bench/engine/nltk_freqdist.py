import sys
from nltk import FreqDist
from nltk.tokenize import wordpunct_tokenize
fd = FreqDist()
for path in sys.argv[1:]:
    with open(path, encoding="utf-8", errors="replace") as fh:
        for line in fh:
            fd.update(t.lower() for t in wordpunct_tokenize(line) if t.isalpha())
print(len(fd), "types")
