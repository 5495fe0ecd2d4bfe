import sys
from nltk.text import Text
from nltk.tokenize import wordpunct_tokenize
word = sys.argv[1]
hits = 0
for path in sys.argv[2:]:
    with open(path, encoding="utf-8", errors="replace") as fh:
        text = Text(wordpunct_tokenize(fh.read()))
    hits += len(text.concordance_list(word, width=80, lines=10**9))
print(hits, "hits")
