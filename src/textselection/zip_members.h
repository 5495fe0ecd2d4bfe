#pragma once

// Members of zip archives as chosen-files sets keep them. A member is stored under a folder that
// continues the archive's own path: the member "d/b.txt" of "/texts/c.zip" has the folder
// "/texts/c.zip/d/" and the name "b.txt", so its full name is the shared zip form
// (runtime/zip_utils.h). An entry names its member twice, by the member number reported when it
// was added and by its path inside the archive; the number is tried first and kept only when
// the member there still has that path, otherwise the path decides. An archive rewritten in
// another order still finds its members, and an entry never reads another member's text.
#include "runtime/zip_utils.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vb::textselection
{

// The parts of a stored member name as they may stand below a folder ("d\\b.txt" gives
// {"d", "b.txt"}); empty for names that are refused (absolute, "." or "..", control
// characters), which are never listed or added.
QStringList ZipMemberParts(const QString &stored_name);

// One archive's directory, for finding many members of it in turn; the archive stays open, so
// its members are read or classified without reading the directory again.
class ZipMemberIndex
{
public:
    // Reads the directory; false when the archive cannot be read.
    bool Load(const QString &archive);
    const QString &Archive() const { return m_archive; }
    // The number (from 1) of the file member with this inner path, `number` tried first; 0
    // when there is none.
    int Locate(const QString &inner_path, int number) const;
    // The member with this number (from 1), or nullptr.
    const runtime::ZipMemberInfo *Member(int number) const;
    // The open archive, for reading and classifying members.
    runtime::ZipArchive &Reader() { return m_zip; }

private:
    bool Matches(int number, const QString &path) const;

    QString m_archive;
    runtime::ZipArchive m_zip;
    mutable QHash<QString, int> m_by_path; // built at the first miss of a number
    mutable bool m_by_path_built = false;
};

// The member number of a member given by its full name and recorded number; 0 when the archive
// or the member is gone.
int LocatedZipMember(const QString &full_name, int zip_number);
// The member's bytes (nothing when it cannot be found or read).
std::optional<QByteArray> ReadChosenZipMember(const QString &full_name, int zip_number);
// Extracts the member into the suite's temporary folder; the extracted file's name, or "".
QString ExtractChosenZipMember(const QString &full_name, int zip_number);

} // namespace vb::textselection
