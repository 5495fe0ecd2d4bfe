#pragma once

// File specifications such as "*.txt;*.htm": several wildcard patterns separated by ";",
// matched without regard to letter case ("*" any run of characters, "?" one character).
#include <QString>
#include <QStringList>

namespace vb::textselection
{

class FileMask
{
public:
    explicit FileMask(const QString &specs = QStringLiteral("*.*"));
    bool Matches(const QString &name) const;
    // True for "*.*" and "*": every name matches.
    bool MatchesAll() const { return m_all; }

private:
    QStringList m_patterns; // case-folded
    bool m_all = false;
};

} // namespace vb::textselection
