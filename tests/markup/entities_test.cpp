/*
 * Tests the entity list's line parsing, encoding and decoding, the standard string list's file
 * format, and how the bundled entity file and device paths are handled by the list readers.
 * TEntityRecList turns lines holding a name, a separator and a code into records that Encode and
 * Decode use. TStandardStringlist saves with a fixed header and drops comment lines on load.
 */
#include "markup/entities.h"
#include "markup/standard_stringlist.h"
#include "markup/tag_swap_lists.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vb::markup;

TEST(EntityRecList, EntryLines)
{
    // The separator is the first tab if there is one, else the first space; the code is decimal,
    // hex after $ or 0x, otherwise the first character's own code, and 0 when nothing follows.
    const struct {
        const char *line;
        bool ok;
        const char *human;
        int32_t char_num;
    } cases[] = {
        { "&gt; 62", true, "&gt;", 62 }, { "&gt;\t62", true, "&gt;", 62 },
        { "&gt;\t 62 ", true, "&gt;", 62 }, { "&x; $41", true, "&x;", 0x41 },
        { "&x; 0x42", true, "&x;", 0x42 }, { "&e; é", true, "&e;", 0xE9 },
        { "&e; ab", true, "&e;", 'a' }, { "&z; ", true, "&z;", 0 },
        { "&a b\t60", true, "&a b", 60 }, // the tab wins over the earlier space
        { "& 5", true, "&", 5 },
        { " &x 5", false, "", 0 }, // the line must begin with the ampersand
        { "gt; 62", false, "", 0 }, // no ampersand
        { "&gt;", false, "", 0 }, // no separator
    };
    for (const auto &c : cases) {
        TEntityRecList list;
        EXPECT_EQ(list.AddedIfFormatOK(QString::fromUtf8(c.line)), c.ok) << c.line;
        ASSERT_EQ(list.Count(), c.ok ? 1 : 0) << c.line;
        if (!c.ok)
            continue;
        EXPECT_EQ(list.At(0).human, QString::fromUtf8(c.human)) << c.line;
        EXPECT_EQ(list.At(0).char_num, c.char_num) << c.line;
        EXPECT_EQ(list.At(0).len, list.At(0).human.size());
    }
}

TEST(EntityRecList, EncodeAndDecode)
{
    TEntityRecList list;
    list.LoadUpDefaults();
    ASSERT_EQ(list.Count(), 3);
    // The three defaults cover <, * and >.
    EXPECT_EQ(list.Encode("<*>"), "&lt;&ast;&gt;");
    // Unknown names, a bare ampersand and malformed numeric forms stay as written, and names match
    // in any case. &#65601; is 0x10041, whose low 16 bits 0x41 give A. In &&gt; the first
    // ampersand starts no entity, so scanning resumes at the second.
    const struct {
        const char *in, *out;
    } cases[] = {
        { "a &gt; b &#65; &#x42; &nosuch; &", "a > b A B &nosuch; &" },
        { "&GT; &lt;&ast;", "> <*" },
        { "&#0; &#; &#x; &#X41; &#66", "&#0; &#; &#x; &#X41; B" },
        { "&#65601;x", "Ax" }, // the low 16 bits of the code
        { "&&gt;", "&>" },
        { "&gt", "&gt" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(list.Decode(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    TEntityRecList fromFile;
    // Lines are split at CRLF and the line starting with ; is a comment, so two entries remain.
    ASSERT_TRUE(fromFile.LoadedFromBytes("&gt; 62\r\n; comment, &lt; 60\r\n&amp;\t38"));
    ASSERT_EQ(fromFile.Count(), 2);
    EXPECT_EQ(fromFile.At(1).human, "&amp;");
    EXPECT_EQ(fromFile.Decode("&amp;&gt;"), "&>");
    const QString value = QStringLiteral("<tag attr=\"*\">");
    EXPECT_EQ(list.Decode(list.Encode(value)), value);
}

TEST(StandardStringlist, LoadSkipsCommentsAndSaveWritesHeader)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("media.txt");
    // A list with nothing in it is not saved and creates no file.
    TStandardStringlist empty(QStringLiteral("; HEADER\r\n"));
    EXPECT_FALSE(empty.SaveToFile(name));
    EXPECT_FALSE(QFile::exists(name));
    EXPECT_FALSE(empty.LoadFromFile(dir.filePath("missing.txt")));

    TStandardStringlist list(QStringLiteral("; HEADER\r\n; syntax\r\n"));
    list << "a.mp3 -> http://x/a.mp3" << QString::fromUtf8("caf\u00e9.ogg");
    ASSERT_TRUE(list.SaveToFile(name));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The fixed first line precedes the header given to the constructor, then a blank line; é is
    // written as the single byte 0xE9.
    EXPECT_EQ(f.readAll(),
        QByteArray("; VERBARIUM TOOLS\r\n; HEADER\r\n; syntax\r\n\r\n"
                   "a.mp3 -> http://x/a.mp3\r\ncaf\xE9.ogg\r\n"));
    f.close();

    TStandardStringlist back;
    ASSERT_TRUE(back.LoadFromFile(name));
    EXPECT_EQ(QStringList(back), QStringList(list));

    // Characters outside the code page survive, and a last comment line is left out.
    QFile w(name);
    w.open(QIODevice::WriteOnly);
    // A UTF-8 byte-order mark, a lone LF, a [section] line, an empty line, a lone CR and a final ;
    // line: only x and the UTF-8 Ж.wav are kept.
    w.write("\xEF\xBB\xBFx\n[section]\r\n\r\n\xD0\x96.wav\r; last");
    w.close();
    ASSERT_TRUE(back.LoadFromFile(name));
    EXPECT_EQ(QStringList(back), (QStringList { "x", QString::fromUtf8("\u0416.wav") }));
    // Saving Ж and loading it again must keep it intact.
    ASSERT_TRUE(back.SaveToFile(name));
    TStandardStringlist again;
    again.LoadFromFile(name);
    EXPECT_EQ(QStringList(again), QStringList(back));
    EXPECT_EQ(TStandardStringlist::StandardSyntaxAdvice(), "; Use ; or [ to start a comment line");
}

// The bundled entity list starts with a UTF-8 byte-order mark: its first line stays a comment
// and its characters arrive whole, by both readers of entity lists.
TEST(BundledEntityList, ByteOrderMarkIsAccepted)
{
    const QString file = QStringLiteral(VB_SOURCE_DATA_DIR "/entity_tags.tag");
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // The first three bytes are the UTF-8 byte-order mark.
    ASSERT_TRUE(raw.read(3) == "\xEF\xBB\xBF");
    const QStringList forms = { "&#38;", "&#60;", "&#62;", "&#160;", "&#8211;", "&#8212;" };
    const QString chars = QString::fromUtf8("&<>\u00A0\u2013\u2014");

    // (This reader trims its items, so the no-break space after "&#160; " is not an entry.)
    TEntityRecList list;
    ASSERT_TRUE(list.LoadedFromFile(file));
    ASSERT_GE(list.Count(), 5);
    EXPECT_EQ(list.At(0).human, "&#38;");
    EXPECT_EQ(list.At(0).char_num, '&');
    EXPECT_EQ(list.At(list.Count() - 1).char_num, 0x2014);
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_TRUE(forms.contains(list.At(i).human)) << list.At(i).human.toStdString();

    TTagsToTranslateList swap(0, 0, QString());
    swap.setHooks(TagListHooks {});
    ASSERT_TRUE(swap.ReadFromUserSpecifiedFile(file));
    // This reader takes each of the six forms as one entry, so the counts match exactly.
    ASSERT_EQ(swap.Count(), forms.size());
    for (int i = 0; i < swap.Count(); ++i) {
        EXPECT_EQ(swap.Rec(i).long_form, forms[i]);
        EXPECT_EQ(swap.Rec(i).short_form, chars.at(i).unicode()) << i;
    }
    EXPECT_EQ(swap.unusual_count, 0);
}

// Lists are read from regular files only: a device, which has no end, is refused at once.
TEST(ListReaders, DevicesAreRefused)
{
    // /dev/zero never ends; each reader must return false rather than keep reading.
    const QString device = QStringLiteral("/dev/zero");
    TEntityRecList entities;
    EXPECT_FALSE(entities.LoadedFromFile(device));
    TStandardStringlist lines;
    EXPECT_FALSE(lines.LoadFromFile(device));
    TTagsToTranslateList swap(0, 0, QString());
    swap.setHooks(TagListHooks {});
    EXPECT_FALSE(swap.ReadFromUserSpecifiedFile(device));
}
