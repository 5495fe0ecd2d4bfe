#!/usr/bin/env python3
"""Writes a reproducible corpus of plain-text files with a Zipf-like vocabulary and a topic per file."""
import os, random, sys

out, files, mb = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
os.makedirs(out, exist_ok=True)
rng = random.Random(7)
letters = "etaoinshrdlcumwfgypbvkjxqz"
vocab = set()
while len(vocab) < 60000:
    n = max(1, min(14, int(rng.gauss(6, 2.5))))
    vocab.add("".join(rng.choice(letters[: 10 + n]) for _ in range(n)))
vocab = sorted(vocab)
rng.shuffle(vocab)
vocab[100] = "river"
import itertools
cum = list(itertools.accumulate(1.0 / (r + 1) for r in range(len(vocab))))
per_file = int(mb * 1024 * 1024 / files)
for f in range(files):
    path = os.path.join(out, "text%02d.txt" % f)
    if os.path.exists(path) and os.path.getsize(path) >= per_file:
        continue
    size, parts = 0, []
    # Each text has its topic: 40 mid-frequency words of its own come up more often there,
    # so that every text has key words against the whole corpus.
    topic = vocab[1000 + 40 * f:1040 + 40 * f]
    while size < per_file:
        words = rng.choices(vocab, cum_weights=cum, k=1200)
        for k in range(0, 1200, 50):
            words[k] = rng.choice(topic)
        for s0 in range(0, 1200, 12):
            line = " ".join(words[s0:s0 + 12]).capitalize() + ". "
            if rng.random() < 0.1:
                line += "\n\n"
            parts.append(line)
            size += len(line)
    with open(path, "w") as fh:
        fh.write("".join(parts))
