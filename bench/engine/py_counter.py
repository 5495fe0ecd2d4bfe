import collections, re, sys
counts = collections.Counter()
word = re.compile(r"[a-z']+")
for path in sys.argv[1:]:
    with open(path, encoding="utf-8", errors="replace") as fh:
        for line in fh:
            counts.update(word.findall(line.lower()))
with open("/dev/null", "w") as out:
    for w, n in counts.most_common():
        out.write("%s\t%d\n" % (w, n))
print(len(counts), "types")
