/*
 * Matches file names against wildcard masks with case folding, and builds and searches ordered
 * mask lists split from ";"-separated text. Match walks name and mask together and hands "[" to
 * MatchSet. On a mismatch it returns to the last "*" and lets it swallow one more character, and
 * MatchesMask puts the "*.*" and "name.*" shortcuts in front.
 */
#include "runtime/masks.h"

namespace vb::runtime
{

namespace
{

QChar Fold(QChar c)
{
    return c.toCaseFolded();
}

// Reads a "[...]" set starting at mask[i] == '['. Returns the index after "]" and whether `c`
// is in it, or -1 when the set is not closed (then "[" is an ordinary character).
int MatchSet(QStringView mask, int i, QChar c, bool &in_set)
{
    int j = i + 1;
    bool negate = false;
    if (j < mask.size() && (mask[j] == QLatin1Char('!') || mask[j] == QLatin1Char('^'))) {
        negate = true;
        ++j;
    }
    bool found = false;
    bool first = true;
    const QChar fc = Fold(c);
    // The first character of a set is always a member, so "[]a]" holds "]" and "a"; only a later
    // "]" ends the set.
    while (j < mask.size() && (first || mask[j] != QLatin1Char(']'))) {
        first = false;
        QChar lo = Fold(mask[j]);
        QChar hi = lo;
        // A "-" makes a range only when something other than "]" follows it: "[a-z]" is a range,
        // "[a-]" holds "a" and "-".
        if (j + 2 < mask.size() && mask[j + 1] == QLatin1Char('-')
            && mask[j + 2] != QLatin1Char(']')) {
            hi = Fold(mask[j + 2]);
            j += 3;
        } else {
            ++j;
        }
        // Ranges compare folded code units, so "[A-Z]" folds to a..z and admits "m".
        if (fc >= lo && fc <= hi)
            found = true;
    }
    if (j >= mask.size())
        return -1;
    // For "[!0-9]" and "a", found is false and negate true, so "a" counts as in the set.
    in_set = found != negate;
    return j + 1;
}

// Iterative wildcard match with one back-tracking point per "*" (linear in practice, never
// exponential).
bool Match(QStringView name, QStringView mask)
{
    int n = 0, m = 0;
    int star_m = -1, star_n = 0;
    while (n < name.size()) {
        if (m < mask.size()) {
            const QChar mc = mask[m];
            if (mc == QLatin1Char('*')) {
                star_m = m++;
                star_n = n;
                continue;
            }
            if (mc == QLatin1Char('?')) {
                ++m;
                ++n;
                continue;
            }
            if (mc == QLatin1Char('[')) {
                bool in_set = false;
                const int after = MatchSet(mask, m, name[n], in_set);
                // An unclosed "[" falls back to matching itself literally.
                if (after >= 0) {
                    if (in_set) {
                        m = after;
                        ++n;
                        continue;
                    }
                } else if (Fold(name[n]) == Fold(mc)) {
                    ++m;
                    ++n;
                    continue;
                }
            } else if (Fold(name[n]) == Fold(mc)) {
                ++m;
                ++n;
                continue;
            }
        }
        // With no earlier "*" the match fails; otherwise the mask restarts just after that "*",
        // which takes one more name character: "*.txt" against "a.txt" fails at n=0, then succeeds
        // from n=1.
        if (star_m < 0)
            return false;
        m = star_m + 1;
        n = ++star_n;
    }
    // Leftover trailing stars match the empty rest, so "abc*" matches "abc".
    while (m < mask.size() && mask[m] == QLatin1Char('*'))
        ++m;
    return m == mask.size();
}

} // namespace

bool MatchesMask(const QString &name, const QString &mask)
{
    if (mask == QLatin1String("*.*") || mask == QLatin1String("*"))
        return true;
    // "name.*" also matches "name" without an extension, as "*.*" matches names without dots.
    if (mask.endsWith(QLatin1String(".*")) && !name.contains(QLatin1Char('.'))
        && Match(name, QStringView(mask).chopped(2)))
        return true;
    return Match(name, mask);
}

TMaskSet BuildAMask(const QString &specifications)
{
    TMaskSet masks;
    // Pieces are trimmed and blanks dropped: "*.txt; ;*.htm" gives two masks.
    for (const QString &part : specifications.split(QLatin1Char(';'))) {
        const QString m = part.trimmed();
        if (!m.isEmpty())
            masks << m;
    }
    return masks;
}

// Masks are tried in order, so the first match wins; an empty set gives -1.
int WhereInAMask(const QString &name, const TMaskSet &masks)
{
    for (int i = 0; i < masks.size(); ++i)
        if (MatchesMask(name, masks.at(i)))
            return i;
    return -1;
}

} // namespace vb::runtime
