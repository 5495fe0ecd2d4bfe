/*
 * Tests content classification, UTF-8 checking, the ANSI code page and text decoding.
 * FileBufferType puts a byte buffer into one TFileContentsTypes bit, either by a quick look at the
 * start or by a thorough pass over all of it. FileContentsType does the same for a file read in
 * chunks. FileContentsComparison orders the kinds and FileContentsKindLetters gives their short
 * letters. The code page comes from VERBARIUM_ANSI_CODEPAGE each time ResetAnsiCodePage is called.
 */
#include "runtime/ansi_codepage.h"
#include "runtime/file_contents.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vb::runtime;

namespace
{
// Encodes each QChar as two bytes, high byte first when big_endian, with no byte-order mark; e.g.
// 'h' (0x0068) gives 68 00 little-endian. Callers prepend a mark where a case needs one.
QByteArray Utf16(const QString &s, bool big_endian)
{
    QByteArray out;
    for (QChar c : s) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        if (big_endian)
            out.append(hi).append(lo);
        else
            out.append(lo).append(hi);
    }
    return out;
}
} // namespace

TEST(Classification, Kinds)
{
    // The text is plain ASCII ending in CR LF, so the UTF-16 cases differ from the ASCII one only
    // by encoding and mark.
    const QString text = QStringLiteral("The quick brown fox jumps over the lazy dog.\r\n");
    struct Case {
        const char *what;
        QByteArray data;
        TFileContentsTypes kind;
    } cases[] = {
        { "ascii", text.toLatin1(), FcBit(fc_ansi) },
        { "ansi", QByteArray("caf\xE9 cr\xE8me\r\n"), FcBit(fc_ansi) },
        { "utf8 no bom", QString::fromUtf8("café crème\n").toUtf8(), FcBit(fc_utf8) },
        { "utf8 bom", "\xEF\xBB\xBF" + text.toUtf8(), FcBit(fc_utf8) },
        { "utf16le bom", "\xFF\xFE" + Utf16(text, false), FcBit(fc_utf16le) },
        { "utf16be bom", "\xFE\xFF" + Utf16(text, true), FcBit(fc_utf16be) },
        { "utf16le no bom", Utf16(text, false), FcBit(fc_utf16le) },
        { "utf16be no bom", Utf16(text, true), FcBit(fc_utf16be) },
        { "binary", QByteArray("\x01\x02\x03\x00\x10\xFF\x00\x00\x05\x06\x07", 11),
            FcBit(fc_binary) },
        { "zip", QByteArray("PK\x03\x04\x14\x00rest", 10), FcBit(fc_zip) },
        { "docx", QByteArray("PK\x03\x04....[Content_Types].xml"), FcBit(fc_document) },
        { "pdf", QByteArray("%PDF-1.4\n..."), FcBit(fc_document) },
        { "empty", QByteArray(), kFcUnknown },
        { "overlong utf8 is not utf8", QByteArray("a\xC0\xAF"), FcBit(fc_ansi) },
        { "surrogate in utf8 is not utf8", QByteArray("a\xED\xA0\x80"), FcBit(fc_ansi) },
    };
    // Each buffer here is short enough for the quick look to see all of it, so both modes must
    // agree.
    for (const Case &c : cases) {
        EXPECT_EQ(FileBufferType(c.data, true), c.kind) << c.what;
        EXPECT_EQ(FileBufferType(c.data, false), c.kind) << c.what;
    }
}

TEST(Classification, QuickLooksAtTheStartOnly)
{
    // ASCII for 100 KB, then a UTF-8 character: only a thorough test sees it.
    QByteArray data(100 * 1024, 'a');
    data += QString::fromUtf8("é").toUtf8();
    // The quick look ends before the é at 100 KB, sees only ASCII and answers ANSI.
    EXPECT_EQ(FileBufferType(data, false), FcBit(fc_ansi));
    EXPECT_EQ(FileBufferType(data, true), FcBit(fc_utf8));
    // A UTF-8 character cut by the quick sample's end does not make the text ANSI.
    QByteArray cut(64 * 1024 - 1, 'a');
    // The ü at the start is a complete UTF-8 sequence inside the sample, so the quick look says
    // UTF-8 even with the é near the sample's end cut.
    cut.prepend(QString::fromUtf8("ü").toUtf8());
    cut += QString::fromUtf8("é").toUtf8(); // straddles the 64 KB boundary
    cut += QByteArray(100, 'b');
    EXPECT_EQ(FileBufferType(cut, false), FcBit(fc_utf8));
}

TEST(Classification, FromFiles)
{
    QTemporaryDir dir;
    const QString f = dir.filePath("t.txt");
    QFile out(f);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("\xFF\xFE" + Utf16("hello", false));
    out.close();
    // With a byte-order mark both modes agree.
    EXPECT_EQ(FileContentsType(f, false), FcBit(fc_utf16le));
    EXPECT_EQ(FileContentsType(f, true), FcBit(fc_utf16le));
    // A file that cannot be opened gives kFcUnknown.
    EXPECT_EQ(FileContentsType(dir.filePath("missing"), true), kFcUnknown);

    // Read in chunks: a character across a chunk boundary, and one far beyond the quick sample.
    const QString g = dir.filePath("big.txt");
    QFile big(g);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // 65535 'a' bytes put the two-byte é at offsets 65535 and 65536, so a 64 KB chunk ends between
    // its two bytes.
    big.write(QByteArray(64 * 1024 - 1, 'a') + QString::fromUtf8("é").toUtf8()
        + QByteArray(200 * 1024, 'b'));
    big.close();
    EXPECT_EQ(FileContentsType(g, true), FcBit(fc_utf8));
    EXPECT_EQ(FileContentsType(g, false), FcBit(fc_ansi)); // the sample holds only a cut character
    const QString h = dir.filePath("late.txt");
    QFile late(h);
    ASSERT_TRUE(late.open(QIODevice::WriteOnly));
    // 300 KB of 'a', then a lone 0xE9 followed by a space, which is not valid UTF-8: both modes
    // say ANSI.
    late.write(QByteArray(300 * 1024, 'a') + "\xE9 ansi");
    late.close();
    EXPECT_EQ(FileContentsType(h, false), FcBit(fc_ansi));
    EXPECT_EQ(FileContentsType(h, true), FcBit(fc_ansi));
    // Truncating to 300 KB removes that byte; the appended ü is valid UTF-8 only past the quick
    // sample, so only the thorough test finds it.
    QFile::resize(h, 300 * 1024);
    late.open(QIODevice::Append);
    late.write(QString::fromUtf8("ü").toUtf8());
    late.close();
    EXPECT_EQ(FileContentsType(h, true), FcBit(fc_utf8));
}

TEST(Classification, OrderAndLetters)
{
    // Kinds must compare in this list's order, from unknown to zip, and each must equal itself.
    const TFileContentsTypes order[] = { kFcUnknown, FcBit(fc_ansi), FcBit(fc_utf8),
        FcBit(fc_utf16le), FcBit(fc_utf16be), FcBit(fc_document), FcBit(fc_binary), FcBit(fc_zip) };
    for (size_t i = 0; i + 1 < std::size(order); ++i) {
        EXPECT_LT(FileContentsComparison(order[i], order[i + 1]), 0) << i;
        EXPECT_GT(FileContentsComparison(order[i + 1], order[i]), 0) << i;
        EXPECT_EQ(FileContentsComparison(order[i], order[i]), 0);
    }
    EXPECT_EQ(FileContentsKindLetters(FcBit(fc_utf16be)), "UB");
    EXPECT_EQ(FileContentsKindLetters(FcBit(fc_utf8)), "8");
    EXPECT_EQ(FileContentsKindLetters(FcBit(fc_binary)), "D");
    EXPECT_EQ(FileContentsKindLetters(kFcUnknown), "");
}

TEST(CheckedUtf, Cases)
{
    EXPECT_EQ(CheckedUTF(QByteArray("plain")), CheckedUTFResult::Utf8WithoutBom);
    EXPECT_EQ(CheckedUTF(QByteArray("\xEF\xBB\xBFx")), CheckedUTFResult::Utf8WithBom);
    // A byte that cannot start UTF-8 and a lead byte missing its continuation both give NotUtf8.
    EXPECT_EQ(CheckedUTF(QByteArray("caf\xE9")), CheckedUTFResult::NotUtf8);
    EXPECT_EQ(CheckedUTF(QByteArray("caf\xC3")), CheckedUTFResult::NotUtf8); // cut sequence
    // Bytes that are not UTF-8 are read one byte per character, UTF-8 is read as UTF-8, and a
    // leading UTF-8 mark is dropped.
    EXPECT_EQ(ConvertedToString(QByteArray("caf\xE9")), QString::fromUtf8("café"));
    EXPECT_EQ(ConvertedToString(QByteArray("caf\xC3\xA9")), QString::fromUtf8("café"));
    EXPECT_EQ(ConvertedToString(QByteArray("\xEF\xBB\xBF"
                                           "caf\xC3\xA9")),
        QString::fromUtf8("café"));
}

TEST(AnsiCodePage, DefaultAndOverride)
{
    // The variable is removed and ResetAnsiCodePage called, so nothing left in the environment or
    // by another test decides the default.
    qunsetenv("VERBARIUM_ANSI_CODEPAGE");
    ResetAnsiCodePage();
    EXPECT_EQ(AnsiCodePageName(), "windows-1252");
    EXPECT_EQ(AnsiToString(QByteArray("\x80\xE9")), QString::fromUtf8("€é"));
    EXPECT_EQ(StringToAnsi(QString::fromUtf8("€é")), QByteArray("\x80\xE9"));
    // A character the code page lacks becomes '?'.
    EXPECT_EQ(StringToAnsi(QString::fromUtf8("ж")), QByteArray("?"));

    qputenv("VERBARIUM_ANSI_CODEPAGE", "windows-1251");
    ResetAnsiCodePage();
    EXPECT_EQ(AnsiToString(QByteArray("\xE6")), QString::fromUtf8("ж"));
    EXPECT_EQ(StringToAnsi(QString::fromUtf8("ж")), QByteArray("\xE6"));

    qputenv("VERBARIUM_ANSI_CODEPAGE", "no-such-codepage");
    ResetAnsiCodePage();
    // An unknown name falls back to windows-1252.
    EXPECT_EQ(AnsiCodePageName(), "windows-1252");
    // Clearing and resetting again leaves the default for later tests.
    qunsetenv("VERBARIUM_ANSI_CODEPAGE");
    ResetAnsiCodePage();
}

TEST(DecodeTextFile, ByMark)
{
    EXPECT_EQ(DecodeTextFile("\xFF\xFE" + Utf16("hi", false)), "hi");
    EXPECT_EQ(DecodeTextFile("\xFE\xFF" + Utf16("hi", true)), "hi");
    EXPECT_EQ(DecodeTextFile(QByteArray("\xEF\xBB\xBFhi")), "hi");
    // Without a mark, and without the second argument, the bytes are read as ANSI, so the UTF-8 é
    // shows as two characters; passing true reads them as UTF-8.
    EXPECT_EQ(DecodeTextFile(QByteArray("caf\xC3\xA9")), QString::fromUtf8("cafÃ©"));
    EXPECT_EQ(DecodeTextFile(QByteArray("caf\xC3\xA9"), true), QString::fromUtf8("café"));
}
