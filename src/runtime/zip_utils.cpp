/*
 * Reads ZIP archives through libzip. It splits combined paths such as "corpus.zip/dir/a.txt" into
 * archive and member, lists members, reads members under byte limits and extracts one member into
 * a per-archive temporary folder. Every read goes through StreamMember, which checks a member
 * against its directory entry and hands data to a callback in chunks. ZipArchive keeps one archive
 * open with its member list, a lazily built path index and a running count of bytes handed out,
 * which each read checks against its limits.
 */
#include "runtime/zip_utils.h"

#include "runtime/globals.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>
#include <zip.h>

#include <functional>
#include <memory>

namespace vb::runtime
{

const QString global_current_zip_ext_slash = QStringLiteral(".zip/");

namespace
{

struct ZipCloser {
    void operator()(zip_t *z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileCloser>;

ZipPtr OpenArchive(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return nullptr;
    int err = 0;
    return ZipPtr(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err));
}

QString NormalisedInner(QString p)
{
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Backslashes become slashes and every leading slash is removed, so "\\docs\\a.txt" becomes
    // "docs/a.txt". This lets member names and wanted paths compare in one form.
    while (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    return p;
}

bool MemberInfo(zip_t *z, zip_uint64_t index, ZipMemberInfo &info)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, index, ZIP_FL_ENC_GUESS, &st) != 0)
        return false;
    // Member numbers are 1-based: libzip index 0 is number 1. That leaves 0 free to mean "none" in
    // ZipMemberNumber and NumberOf.
    info.number = static_cast<int>(index) + 1;
    info.name = (st.valid & ZIP_STAT_NAME) && st.name ? QString::fromUtf8(st.name) : QString();
    info.size = (st.valid & ZIP_STAT_SIZE) ? static_cast<qint64>(st.size) : 0;
    if (st.valid & ZIP_STAT_MTIME)
        info.modified = QDateTime::fromSecsSinceEpoch(st.mtime);
    info.is_encrypted
        = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    info.is_link = false;
    bool dir_attr = false;
    if (zip_file_get_external_attributes(z, index, 0, &opsys, &attributes) == 0) {
        if (opsys == ZIP_OPSYS_UNIX) {
            // In archives made on Unix, the file mode sits in the upper 16 bits of the external
            // attributes.
            const mode_t mode = static_cast<mode_t>(attributes >> 16);
            info.is_link = S_ISLNK(mode);
            dir_attr = S_ISDIR(mode);
        } else {
            // Attributes from other systems are read as MS-DOS attributes, where bit 0x10 marks a
            // directory.
            dir_attr = (attributes & 0x10) != 0;
        }
    }
    info.is_folder
        = dir_attr || info.name.endsWith(QLatin1Char('/')) || info.name.endsWith(QLatin1Char('\\'));
    return true;
}

enum class StreamResult { Done, Stopped, Failed };

// Streams a member to `sink` in chunks, checking every condition of ReadZipMember; the sink
// returns false to stop early. Memory grows only with data that really arrives, whatever size
// the directory claims; `got` counts the bytes handed to the sink.
StreamResult StreamMember(zip_t *z, int number, qint64 max_bytes,
    const std::function<bool(const char *, qint64)> &sink, qint64 *got_out = nullptr)
{
    if (number < 1 || number > zip_get_num_entries(z, 0))
        return StreamResult::Failed;
    const zip_uint64_t index = static_cast<zip_uint64_t>(number - 1);
    ZipMemberInfo info;
    // Sizes come from the directory, so the max_bytes check happens before any data is read. A
    // member whose stat fails is refused too.
    if (!MemberInfo(z, index, info) || info.is_folder || info.is_link || info.is_encrypted
        || info.size < 0 || info.size > max_bytes)
        return StreamResult::Failed;
    ZipFilePtr f(zip_fopen_index(z, index, 0));
    if (!f)
        return StreamResult::Failed;
    constexpr qint64 kChunk = 256 * 1024;
    // When the stated size is under 256 KiB, the buffer is one byte larger than that size. A
    // member holding more data than it states then yields the extra byte and is caught: a 10-byte
    // member gets an 11-byte buffer, and an empty one gets a 1-byte buffer.
    std::vector<char> buffer(static_cast<size_t>(std::min<qint64>(kChunk, info.size + 1)));
    qint64 got = 0;
    StreamResult result = StreamResult::Done;
    while (true) {
        const zip_int64_t n = zip_fread(f.get(), buffer.data(), buffer.size());
        if (n < 0) {
            result = StreamResult::Failed;
            break;
        }
        if (n == 0)
            break;
        if (got + n > info.size) { // more data than the directory states
            result = StreamResult::Failed;
            break;
        }
        got += n;
        // A false return from the sink ends the read as Stopped. The bytes of that chunk are
        // already counted in got.
        if (!sink(buffer.data(), n)) {
            result = StreamResult::Stopped;
            break;
        }
    }
    // got is reported on every outcome, failure included, so callers can charge partial reads
    // against a budget.
    if (got_out)
        *got_out = got;
    // Data that ends before the stated size also counts as a failure.
    if (result == StreamResult::Done && got != info.size)
        return StreamResult::Failed;
    return result;
}

std::optional<QByteArray> ReadMember(zip_t *z, int number, qint64 max_bytes)
{
    QByteArray data;
    const StreamResult r = StreamMember(z, number, max_bytes, [&](const char *p, qint64 n) {
        data.append(p, n);
        return true;
    });
    if (r != StreamResult::Done)
        return std::nullopt;
    return data;
}

} // namespace

bool IsAZipFile(const QString &filename)
{
    return filename.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
}

bool IsWithinAZipFile(const QString &full_name)
{
    const int idx = full_name.indexOf(global_current_zip_ext_slash, 0, Qt::CaseInsensitive);
    // Only the first occurrence counts, and it needs text both before it and after the slash.
    // "a.zip/b" is true, while ".zip/b" and "a.zip/" are false.
    return idx > 0 && idx + global_current_zip_ext_slash.size() < full_name.size();
}

namespace
{
// Position just after ".zip" of the archive part, or -1.
int ArchiveEnd(const QString &full_name, const QString &separator)
{
    if (separator.isEmpty())
        return -1;
    int first = -1;
    int from = 0;
    while (true) {
        const int idx = full_name.indexOf(separator, from, Qt::CaseInsensitive);
        if (idx <= 0)
            break;
        // For "d/a.zip/b.txt" the match is at 3, so end is 7 and left(7) is "d/a.zip".
        const int end = idx + separator.size() - 1; // keep ".zip", drop "/"
        if (first < 0)
            first = end;
        // The first prefix that is an existing file wins, so "x.zip/y.zip/z" picks whichever
        // archive exists on disk. When neither exists, the first match is used.
        if (QFileInfo(full_name.left(end)).isFile())
            return end;
        from = idx + 1;
    }
    return first;
}
} // namespace

QString ZipFileFullFileName(const QString &full_name, const QString &separator)
{
    const int end = ArchiveEnd(full_name, separator);
    if (end < 0)
        return IsAZipFile(full_name) ? full_name : QString();
    return full_name.left(end);
}

QString ZipFileWantedFileNameWithin(const QString &full_name, const QString &separator)
{
    const int end = ArchiveEnd(full_name, separator);
    if (end < 0)
        return QString();
    return NormalisedInner(full_name.mid(end + 1));
}

std::optional<std::vector<ZipMemberInfo>> ListZipMembers(const QString &zip_path)
{
    ZipPtr z = OpenArchive(zip_path);
    if (!z)
        return std::nullopt;
    const zip_int64_t n = zip_get_num_entries(z.get(), 0);
    if (n < 0)
        return std::nullopt;
    std::vector<ZipMemberInfo> members;
    // The reservation is capped at a million so that an inflated entry count cannot force a huge
    // allocation up front.
    members.reserve(static_cast<size_t>(std::min<zip_int64_t>(n, 1000000)));
    for (zip_int64_t i = 0; i < n; ++i) {
        ZipMemberInfo info;
        // Entries whose stat fails are skipped, so a member's position in the vector and its
        // number can differ. Callers should use number, not position.
        if (MemberInfo(z.get(), static_cast<zip_uint64_t>(i), info))
            members.push_back(std::move(info));
    }
    return members;
}

int ZipMemberNumber(const QString &zip_path, const QString &inner_path)
{
    const QString wanted = NormalisedInner(inner_path);
    if (wanted.isEmpty())
        return 0;
    const auto members = ListZipMembers(zip_path);
    if (!members)
        return 0;
    // Folders are skipped and the first matching member wins. NumberOf makes the same choice for
    // duplicate paths.
    for (const ZipMemberInfo &m : *members)
        if (!m.is_folder && NormalisedInner(m.name) == wanted)
            return m.number;
    return 0;
}

bool ZipHasMember(const QString &zip_path, const QString &inner_path)
{
    return ZipMemberNumber(zip_path, inner_path) > 0;
}

std::optional<QByteArray> ReadZipMember(const QString &zip_path, int number, qint64 max_bytes)
{
    ZipPtr z = OpenArchive(zip_path);
    if (!z)
        return std::nullopt;
    return ReadMember(z.get(), number, max_bytes);
}

struct ZipArchive::Handle {
    ZipPtr zip;
};

// Defined here, where Handle is complete, because std::unique_ptr needs a complete type to destroy
// it.
ZipArchive::ZipArchive() = default;
ZipArchive::~ZipArchive() = default;

bool ZipArchive::Open(const QString &zip_path)
{
    // Closing first means a failed Open leaves no earlier archive open, although m_path still
    // records the new path.
    Close();
    m_path = zip_path;
    ZipPtr z = OpenArchive(zip_path);
    if (!z)
        return false;
    const zip_int64_t n = zip_get_num_entries(z.get(), 0);
    if (n < 0)
        return false;
    m_members.reserve(static_cast<size_t>(std::min<zip_int64_t>(n, 1000000)));
    for (zip_int64_t i = 0; i < n; ++i) {
        ZipMemberInfo info;
        if (MemberInfo(z.get(), static_cast<zip_uint64_t>(i), info))
            m_members.push_back(std::move(info));
    }
    m_zip = std::make_unique<Handle>(Handle{ std::move(z) });
    return true;
}

void ZipArchive::Close()
{
    m_zip.reset();
    m_members.clear();
    m_by_path.clear();
    m_by_path_built = false;
    // The byte budget restarts with each archive, but the limits set by SetLimits are kept.
    m_handed_out = 0;
}

bool ZipArchive::IsOpen() const
{
    return m_zip != nullptr;
}

int ZipArchive::NumberOf(const QString &inner_path) const
{
    const QString wanted = NormalisedInner(inner_path);
    if (wanted.isEmpty())
        return 0;
    if (!m_by_path_built) {
        m_by_path.reserve(qsizetype(m_members.size()));
        for (const ZipMemberInfo &m : m_members)
            if (!m.is_folder) {
                const QString key = NormalisedInner(m.name);
                if (!m_by_path.contains(key)) // of two members with one path, the first
                    m_by_path.insert(key, m.number);
            }
        m_by_path_built = true;
    }
    return m_by_path.value(wanted, 0);
}

void ZipArchive::SetLimits(qint64 member_bytes, qint64 archive_bytes)
{
    m_member_cap = std::max<qint64>(member_bytes, 0);
    m_archive_cap = std::max<qint64>(archive_bytes, 0);
}

std::optional<QByteArray> ZipArchive::Read(int number)
{
    if (!m_zip)
        return std::nullopt;
    // The limit for this read is the smaller of the per-member cap and what is left of the archive
    // budget. With caps of 100 MB and 150 MB and 120 MB already handed out, any member over 30 MB
    // is refused.
    const qint64 cap = std::min(m_member_cap, m_archive_cap - m_handed_out);
    QByteArray data;
    qint64 got = 0;
    const StreamResult r = StreamMember(
        m_zip->zip.get(), number, cap,
        [&](const char *p, qint64 n) {
            data.append(p, n);
            return true;
        },
        &got);
    // Bytes read count against the budget even when the read then fails.
    m_handed_out += got;
    if (r != StreamResult::Done)
        return std::nullopt;
    return data;
}

TFileContentsTypes ZipArchive::ContentsType(int number, bool thorough)
{
    if (!m_zip)
        return kFcUnknown;
    // A quick test needs only the start of a large member, so only the bytes read count.
    const qint64 left = m_archive_cap - m_handed_out;
    if (left <= 0)
        return kFcUnknown;
    StreamingContentsClassifier classifier(thorough);
    qint64 seen = 0;
    const StreamResult r = StreamMember(m_zip->zip.get(), number, m_member_cap,
        [&](const char *p, qint64 n) {
            seen += n;
            if (seen > left)
                return false;
            classifier.Feed(p, n);
            // Returning false once the classifier has decided ends the stream as Stopped, so a
            // large member is read only as far as needed.
            return !classifier.Decided();
        });
    m_handed_out += seen;
    if (r == StreamResult::Failed || seen > left)
        return kFcUnknown;
    // The verdict is told whether the member was cut short by the early stop.
    return classifier.Verdict(r == StreamResult::Stopped);
}

std::optional<QString> SanitisedZipMemberPath(const QString &stored_name)
{
    QString name = stored_name;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.size() > 4096)
        return std::nullopt;
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':')) // drive prefix "C:"
        return std::nullopt;
    QStringList parts;
    for (const QString &part : name.split(QLatin1Char('/'))) {
        if (part.isEmpty())
            continue; // "a//b" and a trailing "/"
        // Any "." or ".." component refuses the whole name, so the result cannot climb out of the
        // folder it is joined to: "../x" and "a/./b" give nothing, while "a//b/" gives "a/b".
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return std::nullopt;
        for (QChar c : part)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                return std::nullopt;
        if (part.toUtf8().size() > 255)
            return std::nullopt;
        parts << part;
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QLatin1Char('/'));
}

QString OpenedAZipFileToTempDir(const QString &full_name, int zip_number, const QString &temp_root)
{
    const QString archive = ZipFileFullFileName(full_name);
    if (archive.isEmpty())
        return QString();
    ZipPtr z = OpenArchive(archive);
    if (!z)
        return QString();
    if (zip_number < 1 || zip_number > zip_get_num_entries(z.get(), 0))
        return QString();
    ZipMemberInfo info;
    if (!MemberInfo(z.get(), static_cast<zip_uint64_t>(zip_number - 1), info))
        return QString();
    if (info.is_folder || info.is_link || info.is_encrypted || info.size > kMaxZipMemberBytes)
        return QString();
    const auto relative = SanitisedZipMemberPath(info.name);
    if (!relative)
        return QString();
    QString root = temp_root.isEmpty() ? my_temp_path() : temp_root;
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    // One folder per archive, so that members of two archives never overwrite each other.
    const QString archive_key = QString::fromLatin1(QCryptographicHash::hash(
        QFileInfo(archive).absoluteFilePath().toUtf8(), QCryptographicHash::Sha1)
                                                        .toHex()
                                                        .left(16));
    // archive_key is the first 16 hex digits of the SHA-1 of the archive's absolute path.
    // Extracting from the same archive again therefore reuses the same folder and may replace
    // files in it.
    const QString base = root + QStringLiteral("unzipped/") + archive_key;
    const QString target = base + QLatin1Char('/') + *relative;
    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder))
        return QString();
    // The folder that was made (or found) must really lie inside the base folder: a link
    // planted on the way would lead elsewhere.
    const QString canon_base = QFileInfo(base).canonicalFilePath();
    const QString canon_folder = QFileInfo(folder).canonicalFilePath();
    // An empty canonical base means the base could not be resolved. The folder must equal the base
    // or lie beneath it, and the added slash keeps a sibling such as "<base>x" from passing as
    // inside.
    if (canon_base.isEmpty()
        || (canon_folder != canon_base && !canon_folder.startsWith(canon_base + QLatin1Char('/'))))
        return QString();
    const QString final_target = canon_folder + QLatin1Char('/') + QFileInfo(target).fileName();
    QFileInfo existing(final_target);
    if (existing.isSymLink() || existing.isDir())
        return QString();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // extraction leaves any earlier file untouched.
    QSaveFile out(final_target);
    if (!out.open(QIODevice::WriteOnly))
        return QString();
    // The sink returns false on a short write. That ends the stream as Stopped, which counts as a
    // failure here.
    const bool ok = StreamMember(z.get(), zip_number, kMaxZipMemberBytes,
                        [&](const char *p, qint64 n) { return out.write(p, n) == n; })
        == StreamResult::Done;
    if (!ok) {
        out.cancelWriting();
        return QString();
    }
    if (!out.commit())
        return QString();
    return final_target;
}

} // namespace vb::runtime
