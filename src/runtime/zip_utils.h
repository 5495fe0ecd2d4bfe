#pragma once

#include "runtime/file_contents.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vb::runtime
{

// Zip members are named, wherever the suite stores them, as
//   <folder>/<archive>.zip/<inner path>
// e.g. "/home/ann/corpus/texts.zip/d/b.txt"; the member number is the member's position in
// the archive's directory counted from 1. `global_current_zip_ext_slash` is the separator
// that marks where the archive's name ends.
extern const QString global_current_zip_ext_slash; // ".zip/"

// The name ends in ".zip" (any case).
bool IsAZipFile(const QString &filename);
// The name has an archive part followed by an inner path.
bool IsWithinAZipFile(const QString &full_name);
// The archive's path of a member's full name ("" when there is none). Of several ".zip/"
// parts the first one naming an existing file wins, else the first.
QString ZipFileFullFileName(
    const QString &full_name, const QString &separator = global_current_zip_ext_slash);
// The member's inner path ("d/b.txt"); "" when the name is not within an archive.
QString ZipFileWantedFileNameWithin(
    const QString &full_name, const QString &separator = global_current_zip_ext_slash);

// One member of an archive, in directory order.
struct ZipMemberInfo {
    int number = 0; // position in the directory, from 1
    QString name; // stored path with "/" separators, as stored (may be hostile)
    qint64 size = 0; // uncompressed size
    QDateTime modified; // local time; invalid when unknown
    bool is_folder = false;
    bool is_link = false; // stored as a symbolic link (unix mode)
    bool is_encrypted = false;
};
// The members of an archive; nothing when it cannot be opened.
std::optional<std::vector<ZipMemberInfo>> ListZipMembers(const QString &zip_path);
// True when the archive has a member with that inner path (exact, "/" separators; a leading
// "/" or "\" separators in `inner_path` are accepted).
bool ZipHasMember(const QString &zip_path, const QString &inner_path);
// The member number of an inner path, or 0.
int ZipMemberNumber(const QString &zip_path, const QString &inner_path);

// Largest member extracted into memory or onto disk (bytes).
inline constexpr qint64 kMaxZipMemberBytes = qint64(512) * 1024 * 1024;
// Most bytes one ZipArchive hands out over all its members (a few small members that unpack
// into endless text must not keep a reader busy for hours).
inline constexpr qint64 kMaxZipArchiveBytes = qint64(16) * 1024 * 1024 * 1024;
// Reads member `number` (from 1) into memory, refusing links, folders, encrypted members and
// members larger than `max_bytes`; also refuses when the data read differs from the size the
// directory states.
std::optional<QByteArray> ReadZipMember(
    const QString &zip_path, int number, qint64 max_bytes = kMaxZipMemberBytes);

// One archive kept open for reading many of its members: the directory is read once, and
// members are found by inner path through a table built at the first look-up (a member at a
// time costs no more than one look-up, whatever the archive's size). Members are streamed:
// memory grows only with the data a caller keeps, and a classification reads no more than it
// needs. Every read obeys a per-member cap and the archive's running total.
class ZipArchive
{
public:
    ZipArchive();
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    // Opens the archive and reads its directory; false (and closed) when it cannot be read.
    bool Open(const QString &zip_path);
    void Close();
    bool IsOpen() const;
    const QString &Path() const { return m_path; }
    const std::vector<ZipMemberInfo> &Members() const { return m_members; }
    // The number of the file member (not a folder) with this inner path, as ZipMemberNumber
    // finds it; 0 when there is none.
    int NumberOf(const QString &inner_path) const;

    // Caps: a member larger than `member_bytes` is refused; so is any read that would take the
    // bytes handed out by this archive beyond `archive_bytes`.
    void SetLimits(qint64 member_bytes, qint64 archive_bytes);
    qint64 BytesHandedOut() const { return m_handed_out; }

    // Member `number` whole, with the refusals of ReadZipMember.
    std::optional<QByteArray> Read(int number);
    // The kind of member `number` by FileBufferType's rules, reading only what the test needs
    // (64 KB unless thorough); kFcUnknown when it cannot be read.
    TFileContentsTypes ContentsType(int number, bool thorough);

private:
    struct Handle;
    std::unique_ptr<Handle> m_zip;
    QString m_path;
    std::vector<ZipMemberInfo> m_members;
    mutable QHash<QString, int> m_by_path;
    mutable bool m_by_path_built = false;
    qint64 m_member_cap = kMaxZipMemberBytes;
    qint64 m_archive_cap = kMaxZipArchiveBytes;
    qint64 m_handed_out = 0;
};

// A member name made safe for a file below a folder: "\" becomes "/", empty, "." and ".."
// parts, a drive prefix and leading "/" are refused (nothing), control characters are refused.
// Returns the relative path to use.
std::optional<QString> SanitisedZipMemberPath(const QString &stored_name);

// Extracts member `zip_number` of the archive named by `full_name` (a member's full name or
// the archive's own path) into the suite's temporary folder (my_temp_path() + "unzipped/"),
// under its sanitised inner path, and returns the extracted file's path; "" when the archive
// or member cannot be read, the member is a link, a folder or too big, or its name would
// leave the folder. The target folder may be replaced for tests (`temp_root`).
QString OpenedAZipFileToTempDir(
    const QString &full_name, int zip_number, const QString &temp_root = QString());

} // namespace vb::runtime
