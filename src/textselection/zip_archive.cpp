/*
 * Wraps a libzip archive opened read-only: Open replaces any earlier handle, Entry turns one
 * directory record into a name, path parts, size, date and DOS-style attributes, FindMember
 * compares path parts against those records, and Extract reads one member's decompressed bytes
 * under a byte cap. The free functions build on this class. SplitZipMemberName finds the archive
 * inside a combined path by asking the file system. ReadZipMember opens, locates and extracts in
 * one call, and OpenedAZipFileToTempDir writes the result into a temporary folder named for the
 * user. Each ReadZipMember call opens its own ZipArchive, which the destructor closes.
 */
#include "textselection/zip_archive.h"

#include "textselection/textselection_support.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace vb::textselection
{

namespace
{
constexpr int64_t kExtractCap = int64_t(1) << 31; // 2 GiB per member

// Treats "\" as a separator as well and drops empty parts, so "a//b\\c" and "/a/b/c" both give
// {"a", "b", "c"}.
QStringList SplitParts(const QString &name)
{
    QString n = name;
    n.replace(u'\\', u'/');
    return n.split(u'/', Qt::SkipEmptyParts);
}
} // namespace

ZipArchive::ZipArchive() = default;
ZipArchive::~ZipArchive()
{
    Close();
}

bool ZipArchive::Open(const QString &path)
{
    // Any archive already open is discarded first, so calling Open twice leaves only the new
    // handle.
    Close();
    int err = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!m_zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        m_error = QStringLiteral("%1: %2").arg(path, QString::fromUtf8(zip_error_strerror(&ze)));
        zip_error_fini(&ze);
        return false;
    }
    // The error text describes only the last failed Open and is cleared when an Open succeeds.
    m_error.clear();
    return true;
}

void ZipArchive::Close()
{
    if (m_zip) {
        zip_discard(m_zip);
        m_zip = nullptr;
    }
}

int ZipArchive::EntryCount() const
{
    if (!m_zip)
        return 0;
    const zip_int64_t n = zip_get_num_entries(m_zip, 0);
    // A negative count (an error) gives 0, and the count is clamped so that every index fits in an
    // int.
    return n < 0 ? 0 : int(std::min<zip_int64_t>(n, INT32_MAX));
}

ZipEntryInfo ZipArchive::Entry(int index) const
{
    ZipEntryInfo info;
    if (!m_zip || index < 0)
        return info;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_zip, zip_uint64_t(index), ZIP_FL_ENC_GUESS, &st) != 0)
        return info;
    const QString raw
        = (st.valid & ZIP_STAT_NAME) && st.name ? QString::fromUtf8(st.name) : QString();
    info.stored_name = raw;
    info.stored_name.replace(u'\\', u'/');
    info.parts = SplitParts(raw);
    // Without a valid size the entry reads as size 0, which marks it as a folder below.
    info.size
        = (st.valid & ZIP_STAT_SIZE) ? int64_t(std::min<zip_uint64_t>(st.size, INT64_MAX)) : 0;
    if (st.valid & ZIP_STAT_MTIME)
        info.date_time = FileDateTimeFromQDateTime(QDateTime::fromSecsSinceEpoch(st.mtime));
    zip_uint8_t opsys = 0;
    zip_uint32_t attr = 0;
    if (zip_file_get_external_attributes(m_zip, zip_uint64_t(index), 0, &opsys, &attr) == 0) {
        // For Unix archives the high 16 bits hold the mode. For example, mode 040755 sets folder
        // bit 16 and, because owner-write 0200 is set, no read-only bit 1. The low DOS byte is
        // kept apart from its folder bit, which is then set again from that byte.
        if (opsys == ZIP_OPSYS_UNIX) {
            const uint32_t mode = attr >> 16;
            if (S_ISDIR(mode))
                info.attributes |= 16;
            if (!(mode & 0200))
                info.attributes |= 1;
            info.attributes |= (attr & 0xFF) & ~uint32_t(16);
            if (attr & 16)
                info.attributes |= 16;
        } else {
            info.attributes = attr & 0xFF;
        }
    }
    // Entries of size 0 also count as folders, so FindMember never matches an empty member.
    info.is_folder
        = raw.endsWith(u'/') || raw.endsWith(u'\\') || (info.attributes & 16) || info.size == 0;
    return info;
}

// Matching compares split parts, so separators and doubled slashes make no difference. Each
// candidate costs one stat call. With duplicate paths the hint, or else the first in directory
// order, wins.
int ZipArchive::FindMember(const QString &inner_path, int hint) const
{
    const QStringList want = SplitParts(inner_path);
    if (want.isEmpty())
        return -1;
    const int n = EntryCount();
    auto matches = [&](int i) {
        const ZipEntryInfo e = Entry(i);
        return !e.is_folder && e.parts == want;
    };
    if (hint >= 0 && hint < n && matches(hint))
        return hint;
    for (int i = 0; i < n; ++i)
        if (matches(i))
            return i;
    return -1;
}

std::optional<QByteArray> ZipArchive::Extract(int index, int64_t cap) const
{
    if (!m_zip || index < 0 || index >= EntryCount())
        return std::nullopt;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return std::nullopt;
    // The stated size is checked against the cap before any decompression starts.
    if (st.size > zip_uint64_t(cap))
        return std::nullopt;
    zip_file_t *f = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!f)
        return std::nullopt;
    QByteArray out;
    // The stated size is only a hint: the buffer grows with what really decompresses.
    out.reserve(qsizetype(std::min<zip_uint64_t>(st.size, 1 << 20)));
    char buf[65536];
    bool ok = true;
    for (;;) {
        const zip_int64_t got = zip_fread(f, buf, sizeof buf);
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        // The cap is checked again on the bytes actually read, because the stated size can
        // understate what decompresses.
        if (out.size() + got > cap) {
            ok = false;
            break;
        }
        out.append(buf, qsizetype(got));
    }
    // Reached on every path once the member is open, so the handle is always closed.
    zip_fclose(f);
    if (!ok)
        return std::nullopt;
    return out;
}

bool IsAZipFile(const QString &name)
{
    // Only the name is checked, not the contents.
    return name.endsWith(u".zip", Qt::CaseInsensitive);
}

std::optional<ZipMemberName> SplitZipMemberName(const QString &full_name)
{
    QString n = full_name;
    n.replace(u'\\', u'/');
    // The leading slash is skipped, so the empty prefix is never passed to stat.
    qsizetype pos = n.startsWith(u'/') ? 1 : 0;
    while (pos < n.size()) {
        qsizetype slash = n.indexOf(u'/', pos);
        if (slash < 0)
            return std::nullopt; // the last part: no member follows
        const QString prefix = n.left(slash);
        struct stat st;
        if (::stat(QFile::encodeName(prefix).constData(), &st) != 0)
            return std::nullopt;
        // For "/texts/c.zip/d/b.txt", "/texts" is a folder and the walk continues. "/texts/c.zip"
        // is a regular file, which gives the archive "/texts/c.zip" and the inner path "d/b.txt".
        // A prefix that does not exist ends the search.
        if (S_ISREG(st.st_mode)) {
            QString inner = SplitParts(n.mid(slash + 1)).join(u'/');
            if (inner.isEmpty())
                return std::nullopt;
            return ZipMemberName { prefix, inner };
        }
        pos = slash + 1;
    }
    return std::nullopt;
}

std::optional<QByteArray> ReadZipMember(const QString &full_name, int32_t zip_number)
{
    const auto split = SplitZipMemberName(full_name);
    if (!split)
        return std::nullopt;
    ZipArchive za;
    if (!za.Open(split->archive))
        return std::nullopt;
    // zip_number counts from 1 but the hint counts from 0. Number 0 therefore gives hint -1, which
    // means no hint.
    const int idx = za.FindMember(split->inner_path, zip_number - 1);
    if (idx < 0)
        return std::nullopt;
    return za.Extract(idx, kExtractCap);
}

QString TempExtractFolder()
{
    // The folder name carries the user id, so each user gets a separate folder.
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation)
        + QStringLiteral("/verbarium7-%1").arg(::getuid());
}

QString OpenedAZipFileToTempDir(const QString &full_name, int32_t zip_number)
{
    const auto bytes = ReadZipMember(full_name, zip_number);
    if (!bytes)
        return {};
    // Only the member's own name is used, cleaned of anything that could lead elsewhere.
    QString name = SplitParts(full_name).value(SplitParts(full_name).size() - 1);
    for (QChar &c : name)
        if (c == u'/' || c == u'\\' || c.unicode() < 32)
            c = u'_';
    // A name that cleans to nothing, "." or ".." is replaced so the target never names the folder
    // itself or its parent.
    if (name.isEmpty() || name == u"." || name == u"..")
        name = QStringLiteral("member");
    const QString dir = TempExtractFolder() + QStringLiteral("/zip");
    if (!QDir().mkpath(dir))
        return {};
    // Limits the per-user folder to owner access.
    QFile::setPermissions(
        TempExtractFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString target = dir + u'/' + name;
    QFileInfo fi(target);
    // A symbolic link already at the target is removed before writing.
    if (fi.isSymLink())
        QFile::remove(target);
    QSaveFile out(target);
    // QSaveFile writes to a temporary file and renames it only on commit. A short write or a
    // failed commit therefore leaves nothing new at the target, and the result is empty.
    if (!out.open(QIODevice::WriteOnly) || out.write(*bytes) != bytes->size() || !out.commit())
        return {};
    return target;
}

} // namespace vb::textselection
