/*
 * Keeps a whole settings file in memory as a SimpleIni object. Open reads at most kMaxBytes from a
 * regular file and hands them to LoadFromBytes, which decodes them, replaces unpaired surrogates
 * and feeds UTF-8 to the parser. Section and key names cross into the parser as UTF-8 strings.
 * Sections and Keys list names in load order, and ToBytes rebuilds the file text from them. SaveTo
 * writes through QSaveFile, so the file on disk is either replaced whole or left as it was.
 */
#include "settings/mem_ini_file.h"

#include "runtime/file_contents.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// The text is decoded and re-encoded as valid UTF-8 before it reaches the parser.
#define SI_CONVERT_ICU
#include <SimpleIni.h>

namespace vb::settings {

struct TMyMemIniFile::Impl {
    // The parser treats the data as UTF-8, keeps one value per key and does not join values across
    // lines.
    CSimpleIniA ini{true, false, false};
};

namespace {

std::string Utf8(const QString &s)
{
    return s.toStdString();
}

} // namespace

QString DecodeSettingsText(const QByteArray &bytes)
{
    QString text = runtime::DecodeTextFile(bytes, true);
    // NUL characters become spaces, so the UTF-8 text handed to the parser holds no string
    // terminator inside it.
    text.replace(QChar(0), QChar(' '));
    return text;
}

QString BackupNameFor(const QString &fileName)
{
    // The whole name is kept, so that files differing only in extension keep their own copy.
    return fileName + QStringLiteral(".bak");
}

TMyMemIniFile::TMyMemIniFile() : m(std::make_unique<Impl>()) {}
TMyMemIniFile::~TMyMemIniFile() = default;

bool TMyMemIniFile::Open(const QString &fileName)
{
    m_fileName = fileName;
    // Clearing first means a failed open leaves an empty object rather than the previous file's
    // contents.
    Clear();
    // Only a regular file is read: a FIFO or device never makes the reader wait.
    QFile f(fileName);
    if (runtime::OpenRegularFile(fileName, f) != runtime::FileReadStatus::Ok)
        return false;
    // Only the first kMaxBytes (16 MiB) are read; the rest of a longer file is ignored.
    LoadFromBytes(f.read(kMaxBytes));
    return true;
}

void TMyMemIniFile::LoadFromBytes(const QByteArray &bytes)
{
    Clear();
    // The same cap applies to bytes passed in directly, not only to those read by Open.
    QString text = DecodeSettingsText(bytes.left(kMaxBytes));
    // Unpaired surrogates (from damaged UTF-16) would not survive the trip through UTF-8.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A valid pair is kept and stepped over as a whole; for example, D83D followed by DE00
        // stays, while a lone DE00 or a D83D at the end becomes U+FFFD.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    const QByteArray utf8 = text.toUtf8();
    m->ini.LoadData(utf8.constData(), static_cast<size_t>(utf8.size()));
}

bool TMyMemIniFile::ValueExists(const QString &section, const QString &key) const
{
    // A null default tells a missing key apart from a key whose value is empty.
    return m->ini.GetValue(Utf8(section).c_str(), Utf8(key).c_str(), nullptr) != nullptr;
}

QString TMyMemIniFile::ReadString(const QString &section, const QString &key,
                                  const QString &def) const
{
    const char *v = m->ini.GetValue(Utf8(section).c_str(), Utf8(key).c_str(), nullptr);
    return v ? QString::fromUtf8(v) : def;
}

void TMyMemIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    // A value must stay on its line.
    QString v = value;
    // For example, "a\r\nb" is stored as "a  b", so the saved file cannot gain a new line or key
    // from a value.
    v.replace('\r', ' ');
    v.replace('\n', ' ');
    m->ini.SetValue(Utf8(section).c_str(), Utf8(key).c_str(), Utf8(v).c_str());
}

QStringList TMyMemIniFile::Sections() const
{
    CSimpleIniA::TNamesDepend names;
    m->ini.GetAllSections(names);
    // The parser hands names back in no set order; sorting by load order keeps the file's order,
    // with names added later following.
    names.sort(CSimpleIniA::Entry::LoadOrder());
    QStringList out;
    for (const auto &e : names)
        out << QString::fromUtf8(e.pItem);
    return out;
}

QStringList TMyMemIniFile::Keys(const QString &section) const
{
    CSimpleIniA::TNamesDepend names;
    m->ini.GetAllKeys(Utf8(section).c_str(), names);
    names.sort(CSimpleIniA::Entry::LoadOrder());
    QStringList out;
    for (const auto &e : names)
        out << QString::fromUtf8(e.pItem);
    return out;
}

void TMyMemIniFile::Clear()
{
    m->ini.Reset();
}

bool TMyMemIniFile::SaveABackup() const
{
    // There is nothing to copy when the object has no file name or the file is not on disk.
    if (m_fileName.isEmpty() || !QFile::exists(m_fileName))
        return false;
    const QString bak = BackupNameFor(m_fileName);
    // QFile::copy does not overwrite an existing target, so the old backup is removed first.
    QFile::remove(bak);
    return QFile::copy(m_fileName, bak);
}

QByteArray TMyMemIniFile::ToBytes() const
{
    // The UTF-8 byte-order mark comes first, so that DecodeSettingsText reads the file back as
    // UTF-8.
    QByteArray out("\xEF\xBB\xBF");
    for (const QString &section : Sections()) {
        // Each section is written as its header, then its key=value lines, then a blank line.
        out += '[' + section.toUtf8() + "]\r\n";
        for (const QString &key : Keys(section))
            out += key.toUtf8() + '=' + ReadString(section, key, QString()).toUtf8() + "\r\n";
        out += "\r\n";
    }
    return out;
}

bool TMyMemIniFile::UpdateFile() const
{
    return SaveTo(m_fileName);
}

bool TMyMemIniFile::SaveTo(const QString &fileName) const
{
    if (fileName.isEmpty())
        return false;
    const QByteArray bytes = ToBytes();
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // A short write is cancelled, which leaves the existing file untouched.
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

} // namespace vb::settings
