#pragma once

// A memory-backed ini object: the whole file is read once, edited in memory and written back
// whole (or not at all).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace vb::settings {

class TMyMemIniFile {
public:
    TMyMemIniFile();
    ~TMyMemIniFile();
    TMyMemIniFile(const TMyMemIniFile &) = delete;
    TMyMemIniFile &operator=(const TMyMemIniFile &) = delete;

    // Reads the file into memory (any bytes; at most kMaxBytes are looked at). A missing or
    // unreadable file gives an empty object; false then.
    bool Open(const QString &fileName);
    // The same from bytes already read.
    void LoadFromBytes(const QByteArray &bytes);
    QString FileName() const { return m_fileName; }

    bool ValueExists(const QString &section, const QString &key) const;
    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    void WriteString(const QString &section, const QString &key, const QString &value);
    QStringList Sections() const;
    QStringList Keys(const QString &section) const;

    // Empties the object (sections and keys).
    void Clear();
    // Copies the file on disk, if any, to its backup name (BackupNameFor).
    bool SaveABackup() const;
    // The text the file would hold (UTF-8 with byte-order mark, lines ended by CR LF).
    QByteArray ToBytes() const;
    // Writes the object to its file, whole or not at all.
    bool UpdateFile() const;
    bool SaveTo(const QString &fileName) const;

    static constexpr qint64 kMaxBytes = 16 << 20;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
    QString m_fileName;
};

// The text of a settings or list file's bytes: a byte-order mark selects UTF-16 or UTF-8;
// without one, valid UTF-8 is read as UTF-8 and anything else in the ANSI code page.
QString DecodeSettingsText(const QByteArray &bytes);

// The backup copy's name: the file's whole name followed by ".bak".
QString BackupNameFor(const QString &fileName);

} // namespace vb::settings
