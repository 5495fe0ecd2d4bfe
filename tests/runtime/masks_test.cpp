/*
 * Checks file-name masks: wildcard matching with *, ? and [a-c] or [!a-c] that ignores case, and
 * sets of masks built from a semicolon-separated list. It also checks that a mask with many stars
 * still finishes fast.
 */
#include "runtime/masks.h"

#include <gtest/gtest.h>

using namespace vb::runtime;

TEST(Masks, Matching)
{
    struct Case {
        const char *name, *mask;
        bool match;
    } cases[] = {
        { "a.txt", "*.txt", true },
        { "A.TXT", "*.txt", true },
        { "a.txt.bak", "*.txt", false },
        { "README", "*.*", true },
        { "a.b.c", "*.*", true },
        { "README", "readme.*", true },
        { "a1.txt", "a?.txt", true },
        { "a12.txt", "a?.txt", false },
        { "b.htm", "[a-c].htm", true },
        { "d.htm", "[a-c].htm", false },
        { "d.htm", "[!a-c].htm", true },
        { "[x].txt", "[x.txt", false },
        { "exact", "EXACT", true },
        { "exactly", "exact", false },
        { "", "*", true },
        { "abc", "a*b*c*", true },
        { "abd", "a*c", false },
    };
    // As the cases show, *.* also matches a name without a dot, and a lone [ without its ] does
    // not match a bracketed name. The mask must cover the whole name, so an exact mask rejects a
    // longer name.
    for (const Case &c : cases)
        EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
}

TEST(Masks, Sets)
{
    const TMaskSet set = BuildAMask(" *.txt ; *.htm;;*.html ");
    // Blanks around entries are trimmed and the empty entry between ;; is dropped, leaving three
    // masks.
    ASSERT_EQ(set.size(), 3);
    // WhereInAMask gives the index of the first matching mask. It gives -1 when none matches or
    // the set is empty.
    EXPECT_EQ(WhereInAMask("x.TXT", set), 0);
    EXPECT_EQ(WhereInAMask("x.htm", set), 1);
    EXPECT_EQ(WhereInAMask("x.html", set), 2);
    EXPECT_EQ(WhereInAMask("x.doc", set), -1);
    EXPECT_EQ(WhereInAMask("x", BuildAMask("")), -1);
}

TEST(Masks, PathologicalPatternEnds)
{
    // Many stars against a long non-matching name must finish quickly.
    const QString name(5000, QChar('a'));
    EXPECT_FALSE(MatchesMask(name, "*a*a*a*a*a*a*a*a*a*a*b"));
}
