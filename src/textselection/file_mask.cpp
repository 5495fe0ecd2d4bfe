/*
 * Matches names against a ";"-separated list of wildcard patterns, folding letter case on both
 * sides. The constructor splits, trims and folds the specifications once, and Matches tries each
 * stored pattern in turn, stopping at the first that fits.
 */
#include "textselection/file_mask.h"

namespace vb::textselection
{

namespace
{

// Iterative wildcard match with back-tracking to the last "*": linear in practice, never
// exponential.
bool WildMatch(const QChar *p, qsizetype pn, const QChar *s, qsizetype sn)
{
    // star holds the last "*" seen and mark the string position it was tried at; on a mismatch the
    // "*" takes one more character and matching resumes after it. E.g. "*.txt" on "a.b.txt" fails
    // at "b", then retries from later positions until ".txt" at the end fits.
    qsizetype pi = 0, si = 0, star = -1, mark = 0;
    while (si < sn) {
        if (pi < pn && (p[pi] == u'?' || p[pi] == s[si])) {
            ++pi;
            ++si;
        } else if (pi < pn && p[pi] == u'*') {
            star = pi++;
            mark = si;
        } else if (star >= 0) {
            pi = star + 1;
            si = ++mark;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "abc*" accepts "abc".
    while (pi < pn && p[pi] == u'*')
        ++pi;
    return pi == pn;
}

} // namespace

FileMask::FileMask(const QString &specs)
{
    for (const QString &part : specs.split(u';', Qt::SkipEmptyParts)) {
        const QString p = part.trimmed().toCaseFolded();
        if (p.isEmpty())
            continue;
        if (p == u"*.*" || p == u"*")
            m_all = true;
        // "*.*" matches names without a dot too, as file specifications always have.
        m_patterns << (p.endsWith(u".*") ? p.left(p.size() - 2) + u'*' : p);
    }
    // Blank specifications, or only separators such as ";;", take every name.
    if (m_patterns.isEmpty())
        m_all = true;
}

bool FileMask::Matches(const QString &name) const
{
    if (m_all)
        return true;
    const QString folded = name.toCaseFolded();
    for (const QString &p : m_patterns)
        if (WildMatch(p.constData(), p.size(), folded.constData(), folded.size()))
            return true;
    return false;
}

} // namespace vb::textselection
