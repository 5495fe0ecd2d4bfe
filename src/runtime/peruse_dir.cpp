/*
 * Walks a folder tree depth-first, reporting through callbacks each folder, then its matching
 * files and zip members, then recursing into matching sub-folders. Every reported item and every
 * descent goes through Step, which yields and copies the shared cancel flag into m_cancelled. Once
 * a Step fails, each enclosing WalkOne returns false at once. The counters keep adding up across
 * calls to Peruse, while each call resets the cancelled state.
 */
#include "runtime/peruse_dir.h"

#include "runtime/globals.h"
#include "runtime/julian.h"
#include "runtime/zip_utils.h"

#include <QDir>
#include <QFileInfo>

namespace vb::runtime
{

namespace
{
// Sub-folders deeper than this below the start are not entered, though files at that depth are
// still reported.
constexpr int kMaxDepth = 256;

// Member paths may hold inner folders; only the last part is matched against the file
// specifications.
QString FileNamePart(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}
} // namespace

// Empty specifications build an empty mask set that matches nothing, so "all files" is flagged
// separately and the masks are then bypassed.
TPeruseDir::TPeruseDir(const QString &file_specs, const QString &folder_mask, bool zip_files_too)
    : m_specs(BuildAMask(file_specs))
    , m_folder_mask(BuildAMask(folder_mask.isEmpty() ? QStringLiteral("*.*") : folder_mask))
    , m_all_files(file_specs.trimmed().isEmpty() || file_specs.trimmed() == QLatin1String("*.*"))
    , m_zips(zip_files_too)
{
}

bool TPeruseDir::Step()
{
    if (on_yield)
        on_yield();
    else
        MyYieldProcess();
    // The flag is copied, not cleared, so m_cancelled stays set until the next Peruse.
    if (global_cancel_flag)
        m_cancelled = true;
    return !m_cancelled;
}

bool TPeruseDir::Peruse(const QString &folder, bool sub_folders)
{
    m_cancelled = false;
    QString top = folder;
    // Trailing slashes are stripped so joined paths get one "/", but a lone "/" is kept.
    while (top.size() > 1 && top.endsWith(QLatin1Char('/')))
        top.chop(1);
    if (!QFileInfo(top).isDir())
        return false;
    return WalkOne(top, sub_folders, 0) && !m_cancelled;
}

bool TPeruseDir::WalkOne(const QString &folder, bool sub_folders, int depth)
{
    if (global_cancel_flag) {
        m_cancelled = true;
        return false;
    }
    if (on_folder)
        on_folder(folder);
    QDir dir(folder);
    const QFileInfoList files
        = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &fi : files) {
        const QString name = fi.fileName();
        if (IsAZipFile(name)) {
            if (!m_zips)
                continue;
            const auto members = ListZipMembers(fi.absoluteFilePath());
            if (!members) {
                ++m_damaged;
                if (on_damaged_archive)
                    on_damaged_archive(fi.absoluteFilePath());
                if (!Step())
                    return false;
                continue;
            }
            for (const ZipMemberInfo &m : *members) {
                // Folders, links and archives nested in the archive are skipped, as are members
                // whose path SanitisedZipMemberPath rejects.
                if (m.is_folder || m.is_link || IsAZipFile(m.name))
                    continue;
                const auto inner = SanitisedZipMemberPath(m.name);
                if (!inner)
                    continue;
                if (!m_all_files && WhereInAMask(FileNamePart(*inner), m_specs) < 0)
                    continue;
                PerusedFile pf;
                // Zip members carry their full path in name, unlike ordinary files, whose name is
                // bare beside folder.
                pf.name = folder + QLatin1Char('/') + name + QLatin1Char('/') + *inner;
                pf.folder = folder;
                pf.size = m.size;
                // An unknown member time leaves date_time at 0.
                pf.date_time = m.modified.isValid() ? DateTimeFromQDateTime(m.modified) : 0.0;
                pf.zip_number = m.number;
                pf.modified = m.modified;
                ++m_files;
                if (on_file)
                    on_file(pf);
                if (!Step())
                    return false;
            }
            continue;
        }
        if (!m_all_files && WhereInAMask(name, m_specs) < 0)
            continue;
        PerusedFile pf;
        pf.name = name;
        pf.folder = folder;
        pf.size = fi.size();
        pf.modified = fi.lastModified();
        pf.date_time = DateTimeFromQDateTime(pf.modified);
        ++m_files;
        if (on_file)
            on_file(pf);
        if (!Step())
            return false;
    }
    if (!sub_folders || depth >= kMaxDepth)
        return true;
    const QFileInfoList subs = dir.entryInfoList(
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &sub : subs) {
        if (WhereInAMask(sub.fileName(), m_folder_mask) < 0)
            continue;
        // Step runs before each descent, so a cancel raised between sub-folders stops the walk
        // before the next one is entered.
        if (!Step())
            return false;
        if (!WalkOne(folder + QLatin1Char('/') + sub.fileName(), true, depth + 1))
            return false;
    }
    return true;
}

} // namespace vb::runtime
