/*
 * Tests for TVBFileDetails and TSimpleUserTextFileReader. They cover reading and writing
 * plain-text lists of files in several encodings, saving and loading the binary chosen-texts
 * stream and its copy in the temp folder, the strings shown in columns, and printing to PDF. They
 * also check how the reader splits item lists. Utf16WithMark builds the marked UTF-16 bytes that
 * written lists are compared against. Each test that uses the temp folder sets it with
 * SetTempFolderForTesting and resets it to empty at the end.
 */
#include "test_helpers.h"
#include "textselection/vb_file_details.h"

#include "runtime/globals.h"
#include "runtime/julian.h"
#include "runtime/simple_user_text_file_reader.h"

#include <QBuffer>
#include <QLocale>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vb::textselection;
using vb::runtime::JulianToStringRemovingConst;
using vb::runtime::UserStrDateAndTimeParsed;
using vb::textselection::test::WriteFile;

namespace
{

// Puts FF FE in front of the string's UTF-16 code units, copied as raw bytes in host order, so on
// a little-endian host "ab" becomes FF FE 61 00 62 00.
QByteArray Utf16WithMark(const QString &s)
{
    QByteArray b("\xFF\xFE", 2);
    b.append(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
    return b;
}

} // namespace

TEST(TextList, DatesCarryOverAndMissingFilesAddNothing)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    WriteFile(d + "/one.txt", "1");
    WriteFile(d + "/two.txt", "22");
    WriteFile(d + "/three.txt", "333");
    const QString list = d + "/list.txt";
    // The list names one.txt with a date, then a blank line, two.txt with no date, the absent
    // gone.txt, one.txt a second time, and a bare three.txt with an ISO date. Only one, two and
    // three end up in the set, and two takes the date of the line before it.
    WriteFile(list,
        Utf16WithMark(d
            + "/one.txt\t12/03/2001\r\n"
              "\r\n"
            + d + "/two.txt\r\n" + d + "/gone.txt\r\n" + d
            + "/one.txt\r\n"
              "three.txt\t2005-06-07\r\n"));
    TVBFileDetails set(false, 1);
    // The result is 2 here, while a list of only absent files gives 0; the single note names the
    // list file.
    EXPECT_EQ(set.ReadChosenFromFile(list), 2);
    ASSERT_EQ(set.Count(), 3);
    const double march = UserStrDateAndTimeParsed("12/03/2001");
    ASSERT_NE(march, 0);
    EXPECT_EQ(set.Entry(0).text_date, march);
    EXPECT_EQ(set.Entry(1).text_date, march); // carried over from the line before
    EXPECT_EQ(set.Entry(2).filename, "three.txt"); // found beside the list
    EXPECT_EQ(set.Entry(2).text_date, UserStrDateAndTimeParsed("2005-06-07"));
    EXPECT_EQ(set.Entry(1).byte_size, 2);
    ASSERT_EQ(set.Notes().size(), 1);
    EXPECT_TRUE(set.Notes()[0].contains("list.txt"));

    // A UTF-8 list that names only absent files empties the set left by the earlier read: the
    // result is 0, Count is 0, and the one note contains the digit 0.
    WriteFile(list, QString(d + "/none1.txt\n" + d + "/none2.txt\n").toUtf8());
    EXPECT_EQ(set.ReadChosenFromFile(list), 0);
    EXPECT_EQ(set.Count(), 0);
    ASSERT_EQ(set.Notes().size(), 1);
    EXPECT_TRUE(set.Notes()[0].contains('0'));
}

// The same non-ASCII name is read from plain UTF-8, from UTF-8 with its EF BB BF mark and from
// marked UTF-16. Each time the result is 2 and Entry(0).filename is the bare name.
TEST(TextList, EncodingsOfListFiles)
{
    QTemporaryDir dir;
    const QString name = QString::fromUtf8("d\xC3\xA9j\xC3\xA0.txt");
    WriteFile(dir.path() + "/" + name, "x");
    const QByteArray line = (dir.path() + "/" + name + "\n").toUtf8();
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = { { "utf8", line }, { "utf8 mark", "\xEF\xBB\xBF" + line },
        { "utf16", Utf16WithMark(QString::fromUtf8(line)) } };
    for (const auto &c : cases) {
        WriteFile(dir.path() + "/l.txt", c.bytes);
        TVBFileDetails set(false, 0);
        EXPECT_EQ(set.ReadChosenFromFile(dir.path() + "/l.txt"), 2) << c.what;
        // Checking Count first means an empty set fails the comparison rather than calling Entry
        // on an empty set.
        EXPECT_EQ(set.Count() ? set.Entry(0).filename : QString(), name) << c.what;
    }
}

TEST(TextList, WrittenListReadsBack)
{
    QTemporaryDir dir;
    WriteFile(dir.path() + "/a.txt", "a");
    WriteFile(dir.path() + "/b.txt", "bb");
    TVBFileDetails set(false, 0);
    set.ToolAddAFile(dir.path() + "/a.txt");
    set.ToolAddAFile(dir.path() + "/b.txt");
    set.SetTextDate(1, UserStrDateAndTimeParsed("01/02/1999"));
    const QString out = dir.path() + "/out.txt";
    // Without the second argument the list holds only full paths, as marked UTF-16 with CRLF line
    // ends; the date set on entry 1 is not written.
    EXPECT_TRUE(set.WriteAllChosenToFileAsPlainText(out));
    QFile f(out);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), Utf16WithMark(dir.path() + "/a.txt\r\n" + dir.path() + "/b.txt\r\n"));
    f.close();

    // With true the dates are written as well, and reading the list back gives entry 1 the same
    // text_date that was set on it.
    EXPECT_TRUE(set.WriteAllChosenToFileAsPlainText(out, true));
    TVBFileDetails back(false, 0);
    EXPECT_EQ(back.ReadChosenFromFile(out), 2);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Entry(1).text_date, set.Entry(1).text_date)
        << JulianToStringRemovingConst(back.Entry(1).text_date, 7) << " / "
        << JulianToStringRemovingConst(set.Entry(1).text_date, 7);
}

TEST(Favourites, SaveLoadTempFileAndBrokenStreams)
{
    QTemporaryDir dir;
    vb::runtime::SetTempFolderForTesting(dir.path());
    WriteFile(dir.path() + "/a.txt", "a");
    TVBFileDetails set(false, 1);
    set.ToolAddAFile(dir.path() + "/a.txt");
    // The temp file's name ends in Contexa.chosen_texts, and a fresh set loads the one entry from
    // it.
    ASSERT_TRUE(set.SavedToTempFile());
    EXPECT_TRUE(set.TempFilename().endsWith("Contexa.chosen_texts"));
    TVBFileDetails back(false, 1);
    EXPECT_TRUE(back.LoadedChosenFromTempFile());
    EXPECT_EQ(back.Count(), 1);

    const QString fav = dir.path() + "/fav.dat";
    ASSERT_TRUE(set.SaveAllChosenToFile(fav));
    EXPECT_EQ(back.ReadChosenFromFile(fav), 1);
    EXPECT_EQ(back.Count(), 1);
    QFile f(fav);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    f.close();
    // Cutting off the last three bytes leaves a valid header but a broken body; reading then
    // returns 0 and empties the set.
    WriteFile(fav, bytes.left(bytes.size() - 3)); // broken after a valid header
    EXPECT_EQ(back.ReadChosenFromFile(fav), 0);
    EXPECT_EQ(back.Count(), 0);
    // Foreign text that is long enough for a header returns 1 with an empty set, unlike the
    // truncated stream. A missing file returns 0.
    WriteFile(fav, "not a stream at all, but long enough to hold a whole header......");
    EXPECT_EQ(back.ReadChosenFromFile(fav), 1); // foreign: loads as an empty set
    EXPECT_EQ(back.Count(), 0);
    EXPECT_EQ(back.ReadChosenFromFile(dir.path() + "/missing.dat"), 0);
    vb::runtime::SetTempFolderForTesting({});
}

TEST(ColumnTexts, KindsWordsWantedSizes)
{
    EXPECT_EQ(TVBFileDetails::KindAsString(0), "?");
    EXPECT_EQ(TVBFileDetails::KindAsString(fc_ansi | fc_utf16le), "AU");
    EXPECT_EQ(TVBFileDetails::KindAsString(fc_binary | fc_document), "D");
    EXPECT_EQ(TVBFileDetails::KindAsString(fc_utf16be | fc_utf16le | fc_zip), "UBUZ");
    EXPECT_EQ(TVBFileDetails::WordsAsString(-1), "??");
    EXPECT_EQ(TVBFileDetails::WordsAsString(0), "??");
    const QString sep = QLocale().groupSeparator();
    EXPECT_EQ(TVBFileDetails::WordsAsString(1234567), "1" + sep + "234" + sep + "567");
    EXPECT_EQ(TVBFileDetails::SizeAsString(999), "999");
    EXPECT_EQ(TVBFileDetails::WantedAsString(0), "??");
    EXPECT_EQ(TVBFileDetails::WantedAsString(1), "OK");
    EXPECT_EQ(TVBFileDetails::WantedAsString(2), "not found");
    EXPECT_EQ(TVBFileDetails::WantedAsString(3), "");
}

TEST(Printing, SetPrintsToPdfOverSeveralPages)
{
    QTemporaryDir dir;
    TVBFileDetails set(false, 0);
    for (int i = 0; i < 150; ++i) {
        // Each entry starts from Zero() with folder_index -1, so AddedAFile receives the folder
        // "/corpus" as its own argument.
        TChosenFile_BaseRec r = TChosenFile_BaseRec::Zero();
        r.folder_index = -1;
        r.filename = QString("text%1.txt").arg(i);
        r.byte_size = 1000 + i;
        set.AddedAFile(r, "/corpus");
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir.path() + "/set.pdf";
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(set.Print(QFont("Sans", 4), 0, &printer));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    EXPECT_TRUE(b.startsWith("%PDF"));
    // Page objects are counted with a newline, carriage return or space after "/Type /Page", and
    // 150 rows in a 4-point font must fill at least two pages.
    EXPECT_GE(b.count("/Type /Page\n") + b.count("/Type /Page\r") + b.count("/Type /Page "), 2);
}

namespace
{
// Collect keeps every item the reader hands to AddIfFormatOK, and Throwing throws from it to show
// how the reader reports a failure there.
class Collect : public vb::runtime::TSimpleUserTextFileReader
{
public:
    QStringList items;

protected:
    void AddIfFormatOK(const QString &item) override { items << item; }
};
class Throwing : public vb::runtime::TSimpleUserTextFileReader
{
protected:
    void AddIfFormatOK(const QString &) override { throw std::logic_error("inner"); }
};
} // namespace

TEST(SimpleUserTextFileReader, ItemsCommentsAndEncodings)
{
    const struct {
        const char *what;
        QByteArray bytes;
        bool result;
        QStringList items;
    } cases[] = {
        { "comment line", "a,b\r\n;note, more\r\nc", true, { "a", "b", "c" } },
        { "8-bit keeps brackets", "x(y)", true, { "x(y)" } },
        { "utf16 cuts brackets", Utf16WithMark("x(y)"), true, { "x", "y" } },
        { "utf16 big-endian", QByteArray("\xFE\xFF\0p\0,\0q", 8), true, { "p", "q" } },
        { "comment in utf16 ends at bracket", Utf16WithMark(";c, d(e)"), true, { "e" } },
        { "blanks trimmed", "  one  \n\n\x0c two ,", true, { "one", "two" } },
        { "ansi", "caf\xE9", true, { QString::fromUtf8("caf\xC3\xA9") } },
        { "one byte", "a", false, {} },
        { "odd utf16",
            QByteArray("\xFF\xFE"
                       "a\0b",
                5),
            true, { "a" } },
    };
    for (const auto &c : cases) {
        Collect r;
        EXPECT_EQ(r.LoadedFromBytes(c.bytes), c.result) << c.what;
        EXPECT_EQ(r.items, c.items) << c.what;
    }
    // An exception from AddIfFormatOK comes out as std::runtime_error, with the message
    // "TSimpleUserTextFileReader.LoadedFromStream" in place of the inner text. Reading a missing
    // file returns false.
    Throwing t;
    try {
        t.LoadedFromBytes("a,b");
        FAIL();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "TSimpleUserTextFileReader.LoadedFromStream");
    }
    Collect missing;
    EXPECT_FALSE(missing.LoadedFromFile("/nonexistent/file.txt"));
}
