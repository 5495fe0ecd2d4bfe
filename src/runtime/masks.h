#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace vb::runtime
{

// File-name masks: "*" any run of characters, "?" any one character, "[abc]" / "[a-z]" /
// "[!a-z]" a set; letters compare without regard to case. "*.*" matches every name, also one
// without a dot. A mask without wildcards must equal the name (ignoring case).
bool MatchesMask(const QString &name, const QString &mask);

// A set of masks built from specifications separated by ";" (blanks around them are trimmed,
// empty ones dropped): "*.txt;*.htm".
using TMaskSet = QStringList;
TMaskSet BuildAMask(const QString &specifications);
// The index of the first mask that the name matches, or -1.
int WhereInAMask(const QString &name, const TMaskSet &masks);

} // namespace vb::runtime
