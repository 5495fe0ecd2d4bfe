#pragma once

// A read-only view of a zip archive on libzip: its directory in order, and one member's bytes.
//
// Members of archives are kept in chosen-files sets under a folder name that continues the
// archive's own path: the member "d/b.txt" of "/texts/c.zip" is stored with the folder
// "/texts/c.zip/d/" and the name "b.txt". SplitZipMemberName finds the archive again as the
// first leading part of such a name that is an existing file (not a folder); what follows is
// the member's path inside the archive, its parts joined with "/".
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

struct zip;

namespace vb::textselection
{

struct ZipEntryInfo {
    QString stored_name; // as stored, "\" turned into "/"
    QStringList parts; // the path's parts, empty parts dropped
    int64_t size = 0;
    double date_time = 0; // days since 1899-12-30, local time
    bool is_folder = false;
    uint32_t attributes = 0; // DOS attribute bits (16 folder, 1 read-only, 32 archive)
};

class ZipArchive
{
public:
    ZipArchive();
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    bool Open(const QString &path);
    void Close();
    bool IsOpen() const { return m_zip != nullptr; }
    QString ErrorText() const { return m_error; }
    int EntryCount() const;
    ZipEntryInfo Entry(int index) const;
    // Directory index of the member with this inner path ("/"-joined parts), -1 when absent;
    // `hint` (0-based) is tried first.
    int FindMember(const QString &inner_path, int hint = -1) const;
    // The member's bytes, refused (nullopt) above `cap` bytes or when damaged.
    std::optional<QByteArray> Extract(int index, int64_t cap = int64_t(1) << 31) const;

private:
    zip *m_zip = nullptr;
    QString m_error;
};

// True when the name's extension is that of a zip archive (".zip", any case).
bool IsAZipFile(const QString &name);

struct ZipMemberName {
    QString archive; // full path of the archive file
    QString inner_path; // member path inside it, parts joined with "/"
};
std::optional<ZipMemberName> SplitZipMemberName(const QString &full_name);
inline QString ZipFileFullFileName(const QString &full_name)
{
    auto s = SplitZipMemberName(full_name);
    return s ? s->archive : QString();
}
inline QString ZipFileWantedFileNameWithin(const QString &full_name)
{
    auto s = SplitZipMemberName(full_name);
    return s ? s->inner_path : QString();
}
// The member's bytes (by number, counted from 1, checked against the inner path).
std::optional<QByteArray> ReadZipMember(const QString &full_name, int32_t zip_number);
// Extracts the member into the program's temporary folder under a sanitised name; returns
// that file's name, empty on failure.
QString OpenedAZipFileToTempDir(const QString &full_name, int32_t zip_number);
// The folder for extracted members: the temporary folder of the suite for this user.
QString TempExtractFolder();

} // namespace vb::textselection
