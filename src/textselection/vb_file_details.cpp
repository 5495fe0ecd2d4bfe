/*
 * Loads and saves a chosen-text set in four forms: the binary stream format (any file not ending
 * in .txt), a plain text list of names with optional dates, a per-tool temporary file, and a
 * printed table. Plain text lists may name ordinary files or zip members written as
 * <archive>.zip/<inner path>; each becomes an entry with folder index, time, size and date, added
 * through AddIfNotInAlready. Every load clears the set first and clears it again when a stream
 * breaks off, so a failed load leaves it empty. Writes go to a separate file that replaces the
 * target only once complete.
 */
#include "textselection/vb_file_details.h"

#include "textselection/textselection_support.h"
#include "textselection/zip_members.h"

#include "platform/folders.h"
#include "runtime/file_contents.h"
#include "runtime/globals.h"
#include "runtime/julian.h"
#include "runtime/logging.h"
#include "runtime/text_format.h"
#include "runtime/texts.h"
#include "runtime/tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vb::textselection
{

namespace
{
// One gibibyte: the largest plain text list read.
constexpr qint64 kMaxListBytes = qint64(1) << 30;

// Uses stat, which follows links, and accepts only regular files; an empty path is false.
bool IsExistingFile(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0
        && S_ISREG(st.st_mode);
}

// A member named in the archive convention (<folder>/<archive>.zip/<inner path>) that the
// archive holds: the entry for it, as adding the archive's members makes it. `archive` keeps
// the last archive open, so a list of many members of one archive reads its directory once.
std::optional<TChosenFile_BaseRec> ListedZipMember(
    const QString &path, ZipMemberIndex &archive, bool &archive_read, QString &member_folder)
{
    if (!runtime::IsWithinAZipFile(path))
        return std::nullopt;
    const QString zip = runtime::ZipFileFullFileName(path);
    if (zip.isEmpty() || !IsExistingFile(zip))
        return std::nullopt;
    // The directory is reloaded only when the archive differs from the one held, and archive_read
    // records whether that load worked.
    if (archive.Archive() != zip)
        archive_read = archive.Load(zip);
    const runtime::ZipMemberInfo *member = archive_read
        ? archive.Member(archive.Locate(runtime::ZipFileWantedFileNameWithin(path), 0))
        : nullptr;
    if (!member)
        return std::nullopt;
    const QStringList parts = ZipMemberParts(member->name);
    if (parts.isEmpty())
        return std::nullopt;
    // Example: /t/a.zip with member parts x, y, z.txt gives folder "/t/a.zip/x/y/" and filename
    // "z.txt".
    member_folder = QDir::cleanPath(QFileInfo(zip).absoluteFilePath()) + u'/';
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        member_folder += parts[i] + u'/';
    TChosenFile_BaseRec rec = TChosenFile_BaseRec::Zero();
    // A member without a valid modification time takes the archive file's time.
    rec.file_time = FileDateTimeFromQDateTime(
        member->modified.isValid() ? member->modified : QFileInfo(zip).lastModified());
    rec.byte_size = member->size;
    rec.word_count = -1;
    rec.zip_number = member->number;
    rec.filename = parts.last();
    return rec;
}

} // namespace

int TVBFileDetails::ReadChosenFromFile(const QString &file_name)
{
    // Cleared first, so every failing path below returns with an empty set; .txt is matched in any
    // case.
    ClearThem();
    if (QFileInfo(file_name).suffix().toLower() == u"txt")
        return ReadChosenFromPlainTextFile(file_name);
    QFile f;
    m_read_status = runtime::OpenRegularFile(file_name, f);
    if (m_read_status != runtime::FileReadStatus::Ok)
        return 0;
    if (ReadFromStream(f))
        return 1;
    // A stream that breaks off leaves nothing half-loaded.
    ClearThem();
    return 0;
}

int TVBFileDetails::ReadChosenFromPlainTextFile(const QString &file_name)
{
    QByteArray bytes;
    m_read_status = runtime::ReadRegularFile(file_name, bytes, kMaxListBytes);
    if (m_read_status != runtime::FileReadStatus::Ok)
        return 0;
    // A byte-order mark decides; without one, valid UTF-8 is read as UTF-8 (file names on this
    // system are), anything else in the ANSI code page.
    const QString text = runtime::DecodeTextFile(bytes, true);
    // The raw bytes are freed once decoded, since a list may approach the size cap.
    bytes.clear();
    const QDir list_dir = QFileInfo(file_name).absoluteDir();
    static const QRegularExpression line_breaks(QStringLiteral("\r\n|\r|\n"));
    // These are declared outside the line loop, so a line holding only a name reuses the last date
    // read, and a date-only line re-adds the last file or member with that date.
    QString date_text;
    QString current_file;
    // A zip member named by the line (its entry and folder), in place of a file.
    std::optional<TChosenFile_BaseRec> current_member;
    QString member_folder;
    ZipMemberIndex archive;
    bool archive_read = false;
    const QStringList lines = text.split(line_breaks);
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // Each tab-separated part is tried as an existing file, then as an archive member, else
        // taken as date text; the last of each kind on a line wins.
        for (const QString &part_raw : line.split(u'\t')) {
            const QString part = part_raw.trimmed();
            if (part.isEmpty())
                continue;
            // A name without a folder is looked for beside the list.
            const QString path = QDir::isAbsolutePath(part) ? part : list_dir.filePath(part);
            if (IsExistingFile(path)) {
                current_file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
                // A file and a member exclude each other: setting one clears the other.
                current_member.reset();
            } else if (auto member
                = ListedZipMember(path, archive, archive_read, member_folder)) {
                current_member = std::move(member);
                current_file.clear();
            } else {
                date_text = part;
            }
        }
        if (current_member) {
            TChosenFile_BaseRec rec = *current_member;
            rec.folder_index = FolderIndex(member_folder);
            const double from_file = runtime::DateTimeToJulianAddingConst(rec.file_time);
            rec.text_date = date_text.isEmpty()
                ? from_file
                : runtime::UserStrDateAndTimeParsed(date_text, from_file);
            AddIfNotInAlready(std::move(rec), member_folder);
            continue;
        }
        if (current_file.isEmpty())
            continue;
        const QFileInfo fi(current_file);
        // Skips a file that is no longer a regular file when its entry is made.
        if (!fi.isFile())
            continue;
        QString folder = fi.absolutePath();
        TChosenFile_BaseRec rec = TChosenFile_BaseRec::Zero();
        rec.folder_index = FolderIndex(folder);
        rec.file_time = FileDateTimeFromQDateTime(fi.lastModified());
        // A date that cannot be read falls back to the file's own.
        const double from_file = runtime::DateTimeToJulianAddingConst(rec.file_time);
        rec.text_date = date_text.isEmpty()
            ? from_file
            : runtime::UserStrDateAndTimeParsed(date_text, from_file);
        rec.byte_size = fi.size();
        rec.word_count = -1;
        rec.filename = fi.fileName();
        AddIfNotInAlready(std::move(rec), folder);
    }
    Notes() << runtime::Msgf(
        runtime::Text::p_VBNManyTextFilesLoadedFrom, double(Count()), file_name);
    // An empty result counts as failure even though the read itself worked.
    return Count() > 0 ? 2 : 0;
}

bool TVBFileDetails::SaveAllChosenToFile(const QString &file_name)
{
    // QSaveFile writes beside the target; cancelWriting leaves any old file untouched, and only
    // commit replaces it.
    QSaveFile f(file_name);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (!SaveToStream(f)) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool TVBFileDetails::WriteAllChosenToFileAsPlainText(const QString &file_name, bool with_dates)
{
    QString text;
    for (int i = 0; i < Count(); ++i) {
        text += FullFilename(i);
        // Zero dates are left out; with_dates false writes names only, one per CRLF line.
        if (with_dates && Entry(i).text_date != 0)
            text += u'\t' + FormatJulianDateAsString(Entry(i).text_date, 11);
        text += QStringLiteral("\r\n");
    }
    // Output is the UTF-16 byte-order mark FF FE, then the text's UTF-16 code units as held in
    // memory.
    QByteArray out("\xFF\xFE", 2);
    out.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QSaveFile f(file_name);
    return f.open(QIODevice::WriteOnly) && f.write(out) == out.size() && f.commit();
}

QString TVBFileDetails::TempFilename() const
{
    const QString temp = runtime::my_temp_path();
    if (temp.isEmpty())
        return {};
    // The temp path is joined directly to the tool name, so it must already end in a separator.
    return temp + runtime::Tool_Name(tool) + QStringLiteral(".chosen_texts");
}

// The temporary file lives in the user's private folder; it is still never reached through a
// link: written to a fresh file of ours and renamed into place, read only when it is a plain
// file of the user's.
bool TVBFileDetails::SavedToTempFile()
{
    const QString name = TempFilename();
    if (name.isEmpty())
        return false;
    const QByteArray target = QFile::encodeName(name);
    // The fresh name ends in ".new" and the process id; a leftover from an earlier run is removed
    // first so O_EXCL can create it.
    const QByteArray fresh = target + ".new" + QByteArray::number(::getpid());
    ::unlink(fresh.constData());
    const int fd = platform::OpenPrivateFile(fresh.toStdString(), O_WRONLY | O_CREAT | O_EXCL);
    bool ok = false;
    if (fd >= 0) {
        QFile f;
        ok = f.open(fd, QIODevice::WriteOnly, QFile::AutoCloseHandle) && SaveToStream(f)
            && f.flush();
        f.close();
        // The rename into place happens only after the write and flush succeed; otherwise the
        // partial file is removed and the old one stays.
        ok = ok && ::rename(fresh.constData(), target.constData()) == 0;
        if (!ok)
            ::unlink(fresh.constData());
    }
    if (runtime::global_keeping_log && ok)
        runtime::AddToLogFile(
            QStringLiteral("%1 saved %2").arg(name, runtime::YesorNo(ok).toUpper()));
    return ok;
}

bool TVBFileDetails::LoadedChosenFromTempFile()
{
    ClearThem();
    const QString name = TempFilename();
    // An empty name or a failed private open both end with an empty set and false.
    const int fd = name.isEmpty() ? -1 : platform::OpenPrivateFile(name, O_RDONLY);
    if (fd < 0)
        return false;
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFile::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    if (ReadFromStream(f))
        return true;
    ClearThem(); // a stream that breaks off leaves nothing half-loaded
    return false;
}

bool TVBFileDetails::Print(const QFont &font, uint8_t tool_type, QPrinter *printer)
{
    std::unique_ptr<QPrinter> own;
    // With no printer given, the system default is used and owned here; with none installed,
    // printing fails.
    if (!printer) {
        if (QPrinterInfo::availablePrinters().isEmpty())
            return false;
        own = std::make_unique<QPrinter>(QPrinterInfo::defaultPrinter());
        printer = own.get();
    }
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    QFont plain(font.family());
    // The point size is at least 8, also when the font has no point size.
    plain.setPointSizeF(std::max(8.0, font.pointSizeF() > 0 ? font.pointSizeF() : 8.0));
    QFont bold = plain;
    bold.setBold(true);

    const int H = printer->height(), W = printer->width();
    // Margins are a tenth of the page on top, bottom and left.
    const int top = H / 10, bottom = H - H / 10, left = W / 10;
    // Column c ends at W/2 + (c-1)·W/10; for W=1000, column 1 spans 100..500, column 2 500..600,
    // column 6 900..1000.
    auto column_end = [&](int c) { return W / 2 + (c - 1) * (W / 10); };
    int y = top;
    auto draw = [&](int col, const QString &text, int line_height) {
        QRect r;
        int flags = Qt::AlignVCenter | Qt::TextSingleLine;
        // Column 0 is the left-aligned title area; numbered columns are right-aligned within their
        // span.
        if (col == 0) {
            r = QRect(left, y, W / 2 - left, line_height);
            flags |= Qt::AlignLeft;
        } else {
            const int end = column_end(col);
            const int start = col == 1 ? left : column_end(col - 1);
            r = QRect(start, y, end - start, line_height);
            flags |= Qt::AlignRight;
        }
        // Clipping keeps long text, such as full file names, inside its column.
        painter.save();
        painter.setClipRect(r);
        painter.drawText(r, flags, text);
        painter.restore();
    };

    painter.setFont(bold);
    // Line height is taken from "Xy" in the printer's metrics, so it covers ascenders and
    // descenders at printer resolution.
    int lh = QFontMetrics(bold, printer).boundingRect(QStringLiteral("Xy")).height();
    draw(0, runtime::Msgf(runtime::Text::p_VBXTextFiles, runtime::Tool_Name(tool_type)), lh);
    y += 2 * lh;
    draw(0, runtime::Msg(runtime::Text::p_VBFilename), lh);
    draw(2, runtime::Msg(runtime::Text::p_VBSize), lh);
    draw(3, runtime::Msg(runtime::Text::p_VBWords), lh);
    draw(4, runtime::Msg(runtime::Text::p_VBUnicode), lh);
    draw(5, runtime::Msg(runtime::Text::p_VBDate), lh);
    draw(6, runtime::Msg(runtime::Text::p_VBWanted), lh);
    y += lh;

    painter.setFont(plain);
    lh = QFontMetrics(plain, printer).boundingRect(QStringLiteral("Xy")).height();
    for (int i = 0; i < Count(); ++i) {
        // The check comes before each row, so a row may start just at the bottom margin before the
        // page breaks.
        if (y > bottom) {
            printer->newPage();
            y = top;
        }
        const auto &r = Entry(i);
        draw(1, FullFilename(i), lh);
        draw(2, SizeAsString(r.byte_size), lh);
        draw(3, WordsAsString(r.word_count), lh);
        draw(4, KindAsString(r.contents_kind), lh);
        draw(5, FormatJulianDateAsString(r.text_date, 0), lh);
        draw(6, WantedAsString(r.wanted_state), lh);
        y += lh;
    }
    return painter.end();
}

QString TVBFileDetails::FormatJulianDateAsString(double julian, int time_line_base)
{
    return runtime::JulianToStringRemovingConst(julian, time_line_base);
}

QString TVBFileDetails::KindAsString(TFileContentsTypes kinds)
{
    // No kind bits at all shows "?".
    if (kinds == 0)
        return QStringLiteral("?");
    QString s;
    if (kinds & fc_ansi)
        s += u'A';
    if (kinds & fc_utf8)
        s += u'8';
    if (kinds & fc_utf16be)
        s += QStringLiteral("UB");
    if (kinds & fc_utf16le)
        s += u'U';
    // Binary and document both show as D; fc_ansi with fc_zip, for example, gives "AZ".
    if (kinds & (fc_binary | fc_document))
        s += u'D';
    if (kinds & fc_zip)
        s += u'Z';
    return s;
}

QString TVBFileDetails::SizeAsString(int64_t size)
{
    return runtime::IntToDecStr(size);
}

QString TVBFileDetails::WantedAsString(uint8_t state)
{
    switch (state) {
    case ws_not_established:
        return QStringLiteral("??");
    case ws_found:
        return QStringLiteral("OK");
    case ws_missing:
        return QStringLiteral("not found");
    // Any other state shows as empty.
    default:
        return {};
    }
}

QString TVBFileDetails::WordsAsString(int32_t words)
{
    return words < 1 ? QStringLiteral("??") : runtime::IntToDecStr(words);
}

} // namespace vb::textselection
