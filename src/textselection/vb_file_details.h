#pragma once

// TVBFileDetails: a chosen-files set tied to files: favourites files (one chosen-texts
// stream), text lists (one file per line, optionally a tab and the text's date), the per-tool
// temporary ".chosen_texts" file the tools read, printing, and the text forms of the columns
// shown for each entry.
#include "textselection/shared_chosen_files.h"

#include "runtime/file_contents.h"

#include <QFont>

class QPrinter;

namespace vb::textselection
{

class TVBFileDetails : public TSharedChosenFilesClass
{
public:
    using TSharedChosenFilesClass::TSharedChosenFilesClass;

    // 0 nothing loaded (missing file, broken stream, list naming no existing file),
    // 1 a favourites stream read (a foreign one reads as an empty set), 2 a text list read.
    // Only regular files are read (LastReadStatus() tells why a file could not be).
    int ReadChosenFromFile(const QString &file_name);
    // A text list names files, or zip members in the archive form of the stream
    // (<folder>/<archive>.zip/<inner path>, see zip_members.h), one per line.
    int ReadChosenFromPlainTextFile(const QString &file_name);
    runtime::FileReadStatus LastReadStatus() const { return m_read_status; }
    bool SaveAllChosenToFile(const QString &file_name);
    // UTF-16 with byte-order mark, one full file name per line ended by CR LF (a zip member by
    // its full name in the archive form, so that reading the list finds it again); with
    // `with_dates` each line also carries a tab and the text's date.
    bool WriteAllChosenToFileAsPlainText(const QString &file_name, bool with_dates = false);
    QString TempFilename() const;
    bool SavedToTempFile();
    bool LoadedChosenFromTempFile();
    // Prints the set on `printer` (the default printer when none is given). False when no
    // printer is available or the job could not start.
    bool Print(const QFont &font, uint8_t tool_type, QPrinter *printer = nullptr);

    static QString FormatJulianDateAsString(double julian, int time_line_base);
    static QString KindAsString(TFileContentsTypes kinds);
    static QString SizeAsString(int64_t size);
    static QString WantedAsString(uint8_t state);
    static QString WordsAsString(int32_t words);

private:
    runtime::FileReadStatus m_read_status = runtime::FileReadStatus::Ok;
};

} // namespace vb::textselection
