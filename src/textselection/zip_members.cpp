/*
 * Finds the members of a chosen set inside an archive through runtime's ZipArchive, first by the
 * recorded member number and then by cleaned path. ZipMemberIndex keeps one archive open after
 * Load. Locate checks the recorded number through Member and Matches, and at the first miss builds
 * a path-to-number hash of file members that later lookups reuse. Each free function builds a
 * fresh index for a single lookup.
 */
#include "textselection/zip_members.h"

namespace vb::textselection
{

QStringList ZipMemberParts(const QString &stored_name)
{
    const auto path = runtime::SanitisedZipMemberPath(stored_name);
    // A refused name gives an empty list instead of parts.
    return path ? path->split(u'/') : QStringList();
}

namespace
{
QString CleanPath(const QString &inner)
{
    // Refused paths become "", and Locate treats that as "not found".
    return runtime::SanitisedZipMemberPath(inner).value_or(QString());
}
} // namespace

bool ZipMemberIndex::Load(const QString &archive)
{
    m_archive = archive;
    // The hash is reset so that paths from a previously loaded archive are never reused. m_archive
    // is set even when Open fails.
    m_by_path.clear();
    m_by_path_built = false;
    return m_zip.Open(archive);
}

const runtime::ZipMemberInfo *ZipMemberIndex::Member(int number) const
{
    const auto &members = m_zip.Members();
    if (number < 1 || size_t(number) > members.size())
        return nullptr;
    const runtime::ZipMemberInfo &m = members[size_t(number - 1)];
    // The position is number-1, and the entry there must carry that number; otherwise the result
    // is nullptr.
    return m.number == number ? &m : nullptr;
}

bool ZipMemberIndex::Matches(int number, const QString &path) const
{
    const runtime::ZipMemberInfo *m = Member(number);
    // Folders and links never match, and both sides are compared after cleaning.
    return m && !m->is_folder && !m->is_link && CleanPath(m->name) == path;
}

int ZipMemberIndex::Locate(const QString &inner_path, int number) const
{
    const QString path = CleanPath(inner_path);
    if (path.isEmpty())
        return 0;
    if (Matches(number, path))
        return number;
    if (!m_by_path_built) {
        m_by_path.reserve(qsizetype(m_zip.Members().size()));
        for (const runtime::ZipMemberInfo &m : m_zip.Members()) {
            if (m.is_folder || m.is_link)
                continue;
            const QString p = CleanPath(m.name);
            // When paths repeat, the first member in directory order keeps the path.
            if (!p.isEmpty() && !m_by_path.contains(p))
                m_by_path.insert(p, m.number);
        }
        m_by_path_built = true;
    }
    // Gives 0 when no file member has this path.
    return m_by_path.value(path, 0);
}

int LocatedZipMember(const QString &full_name, int zip_number)
{
    // An empty archive name means the full name is not in the zip form.
    const QString archive = runtime::ZipFileFullFileName(full_name);
    if (archive.isEmpty())
        return 0;
    ZipMemberIndex index;
    if (!index.Load(archive))
        return 0;
    return index.Locate(runtime::ZipFileWantedFileNameWithin(full_name), zip_number);
}

std::optional<QByteArray> ReadChosenZipMember(const QString &full_name, int zip_number)
{
    const QString archive = runtime::ZipFileFullFileName(full_name);
    ZipMemberIndex index;
    if (archive.isEmpty() || !index.Load(archive))
        return std::nullopt;
    const int number = index.Locate(runtime::ZipFileWantedFileNameWithin(full_name), zip_number);
    if (number < 1)
        return std::nullopt;
    return index.Reader().Read(number);
}

QString ExtractChosenZipMember(const QString &full_name, int zip_number)
{
    const int number = LocatedZipMember(full_name, zip_number);
    // The located number, which may differ from the recorded one, is the one passed on for
    // extraction.
    return number < 1 ? QString() : runtime::OpenedAZipFileToTempDir(full_name, number);
}

} // namespace vb::textselection
