/*
 * Checks the fixed tables of the suite: tool names and executables, list types with their default
 * extensions and owning tools, and the packing of messages between programs. It also checks the
 * interface texts with their identifiers, argument signatures and language-file overrides, and the
 * Fmt formatter. Out-of-range indices give empty texts. As the cases show, 17 serves as the
 * no-tool value and 42 as the list type for unknown extensions. Loading a language replaces the
 * interface texts until ResetInterfaceTexts restores English, so tests that load one reset
 * afterwards.
 */
#include "runtime/list_types.h"
#include "runtime/messages.h"
#include "runtime/texts.h"
#include "runtime/tools.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vb::runtime;

TEST(Tools, NamesAndExecutables)
{
    EXPECT_EQ(Tool_Name(0), "Tallier");
    EXPECT_EQ(Tool_Name(1), "Contexa");
    EXPECT_EQ(Tool_Name(2), "Salient");
    EXPECT_EQ(GetShortToolFilename(0), "tallier7");
    EXPECT_EQ(GetShortToolFilename(1), "contexa7");
    EXPECT_EQ(GetShortToolFilename(2), "salient7");
    EXPECT_EQ(GetShortToolFilename(16), "verbarium7");
    // Index 17 lies past the executable tools and gives empty file names, while 18 and -1 give no
    // display name.
    EXPECT_EQ(GetShortToolFilename(17), "");
    EXPECT_EQ(GetFullToolFilename(17), "");
    EXPECT_EQ(Tool_Name(18), "");
    EXPECT_EQ(Tool_Name(-1), "");

    // Every startable tool has its own executable, and no display name is a prefix of another
    // (script lines are recognised by the start of a tool's name).
    QSet<QString> exes;
    // Only indices up to 16 are checked for a unique executable and for ToolFromShortFilename
    // mapping it back.
    for (int t = 0; t < kToolCount; ++t) {
        EXPECT_FALSE(Tool_Name(t).isEmpty()) << t;
        if (t <= 16) {
            EXPECT_FALSE(exes.contains(GetShortToolFilename(t))) << t;
            exes.insert(GetShortToolFilename(t));
            EXPECT_EQ(ToolFromShortFilename(GetShortToolFilename(t)), t);
        }
        // Every ordered pair is checked, so neither of two names may begin the other.
        for (int u = 0; u < kToolCount; ++u) {
            if (u != t) {
                EXPECT_FALSE(Tool_Name(u).startsWith(Tool_Name(t), Qt::CaseInsensitive))
                    << t << " " << u;
            }
        }
    }
    // The lookup is case-sensitive, and a miss returns 17.
    EXPECT_EQ(ToolFromShortFilename("Tallier7"), 17); // exact comparison
}

TEST(Tools, FullFilenameUsesProgramFolder)
{
    // A set folder is joined to the file name as given. An empty one restores a default, and full
    // names then start with that default.
    SetToolProgramFolder("/opt/vb/bin/");
    EXPECT_EQ(GetFullToolFilename(1), "/opt/vb/bin/contexa7");
    SetToolProgramFolder(QString());
    EXPECT_TRUE(GetFullToolFilename(0).endsWith("/tallier7"));
    EXPECT_TRUE(GetFullToolFilename(0).startsWith(ToolProgramFolder()));
}

TEST(ListTypes, FixedEntries)
{
    // List type 0 is .lst and belongs to tool 0. A type's tool need not equal its index, as type 1
    // belongs to tool 2.
    EXPECT_EQ(DefaultExtFromListType(0), ".lst");
    EXPECT_EQ(ToolTypeFromListType(0), 0);
    EXPECT_EQ(ToolTypeFromListType(1), 2);
    EXPECT_EQ(ToolTypeFromListType(10), 1);
    EXPECT_EQ(DefaultExtFromListType(22), ".txt");
    EXPECT_EQ(ToolTypeFromListType(22), 5);
    // Type 43 is out of range, and type -1 maps to the no-tool value 17.
    EXPECT_EQ(DefaultExtFromListType(43), "");
    EXPECT_EQ(ToolTypeFromListType(-1), 17);
}

TEST(ListTypes, ExtensionsRoundTripAndAreUnique)
{
    QSet<QString> seen;
    // The last list type is left out of the loop. Every other type must have a unique dotted
    // extension that maps back, in any case, to that type and its tool.
    for (int t = 0; t < kListTypeCount - 1; ++t) {
        const QString ext = DefaultExtFromListType(t);
        ASSERT_TRUE(ext.startsWith('.')) << t;
        EXPECT_FALSE(seen.contains(ext)) << ext.toStdString();
        seen.insert(ext);
        EXPECT_EQ(ListTypeFromFileExt(ext), t);
        EXPECT_EQ(ListTypeFromFileExt(ext.toUpper()), t);
        EXPECT_EQ(ToolTypeFromFileExt(ext), ToolTypeFromListType(t));
    }
}

TEST(ListTypes, LookupForms)
{
    struct Case {
        const char *input;
        int list_type;
    } cases[] = {
        { ".cnc", 10 },
        { "cnc", 10 },
        { ".CNC", 10 },
        { "/data/x.y/result.cnc", 10 },
        { "report.KWS", 1 },
        { ".tokens", 5 },
        { ".doc", 42 },
        { "", 42 },
        { ".", 42 },
        { "noext", 42 },
    };
    // The lookup accepts an extension with or without its dot, in any case, or a whole path, where
    // a dot in a folder name is ignored. Unknown text, empty text or a bare dot gives 42.
    for (const Case &c : cases)
        EXPECT_EQ(ListTypeFromFileExt(c.input), c.list_type) << c.input;
    EXPECT_EQ(ToolTypeFromFileExt(".doc"), 17);
    EXPECT_EQ(ToolTypeFromFileExt(".txt"), 5);
    // FileExtension takes only the last dot of the last path part, together with that dot.
    EXPECT_EQ(FileExtension("/a.b/c"), "");
    EXPECT_EQ(FileExtension("a.tar.gz"), ".gz");
}

TEST(ListTypes, SuiteExtensionsList)
{
    // The list is split at semicolons and holds bare extensions. .txt is a known list type but is
    // not in it, and each entry belongs to a tool numbered 5 or below.
    const QStringList exts = VBFileExtensions().split(';');
    EXPECT_TRUE(exts.contains("lst"));
    EXPECT_TRUE(exts.contains("cnc"));
    EXPECT_TRUE(exts.contains("kws"));
    EXPECT_FALSE(exts.contains("txt"));
    for (const QString &e : exts) {
        EXPECT_FALSE(e.startsWith('.'));
        EXPECT_LE(ToolTypeFromFileExt(e), 5) << e.toStdString();
    }
}

TEST(Messages, DecodeCommandAndExtra)
{
    // The command and sender are packed into the wParam, and bits set in its top byte do not
    // disturb decoding.
    const auto c = MessageFromCallingProgram(MakeCommandWParam(1240, 2) | 0xAB000000u, 777);
    EXPECT_EQ(c.command, 1240);
    EXPECT_EQ(c.sender_tool, 2);
    EXPECT_EQ(c.lparam, 777u);
    const auto e = MessageExtraFromCallingProgram(MakeExtraWParam(1230, 1), 0xFFFFFFFFu);
    EXPECT_EQ(e.command, 1230);
    EXPECT_EQ(e.sender_tool, 1);
    // The extra value is the lParam read as signed, so 0xFFFFFFFF becomes -1.
    EXPECT_EQ(e.value, -1);
    EXPECT_TRUE(IsProgressCommand(6113));
    EXPECT_FALSE(IsProgressCommand(6120));
}

TEST(Texts, EveryIdentifierHasWordingAndName)
{
    QSet<QString> names;
    // Every identifier must have English wording and a unique name that TextFromIdentifier maps
    // back to it.
    for (int i = 0; i < kTextCount; ++i) {
        const Text id = static_cast<Text>(i);
        EXPECT_FALSE(EnglishText(id).isEmpty()) << i;
        const QString name = TextIdentifier(id);
        EXPECT_FALSE(names.contains(name));
        names.insert(name);
        Text back;
        ASSERT_TRUE(TextFromIdentifier(name, back));
        EXPECT_EQ(back, id);
    }
    EXPECT_EQ(TextIdentifier(Text::p_VBFiles), "_VBFiles");
    // VBText looks a text up by its name and gives an empty text for an unknown name.
    EXPECT_EQ(VBText("VBYes"), "Yes");
    EXPECT_EQ(VBText("VBNo"), "No");
    EXPECT_EQ(VBText("NoSuchText"), "");
    // Captions tested by substring must keep their relation.
    EXPECT_TRUE(Msg(Text::VBClear).contains(Msg(Text::VBClearCaption)));
    EXPECT_FALSE(Msg(Text::VBLoadCaption).contains(Msg(Text::VBClearCaption)));
}

TEST(Texts, ArgumentsAsCallersPassThem)
{
    // The signature has one letter per conversion, in order: s for text, d for an integer and n
    // for a grouped number.
    EXPECT_EQ(ConversionSignature(EnglishText(Text::VBXNCopies)), "sd");
    EXPECT_EQ(ConversionSignature(EnglishText(Text::VBFunctionNFound)), "sn");
    EXPECT_EQ(ConversionSignature(EnglishText(Text::VBNResultsOutOFNAtCurrentSettings)), "dds");
    EXPECT_EQ(ConversionSignature(EnglishText(Text::p_VBNManyTextFilesLoadedFrom)), "ns");
    EXPECT_EQ(ConversionSignature(EnglishText(Text::FailedToRename)), "ss");
    const QString s = Msgf(Text::VBXNCopies, QString("Contexa"), 2);
    EXPECT_TRUE(s.contains("Contexa") && s.contains("2"));
    // Numbers passed as floating point (as the script runner does) still format.
    EXPECT_TRUE(Msgf(Text::VBNFilesLoaded, 3.0).startsWith("3 "));
}

TEST(Texts, LanguageFileOverridesAndRefusesBadPatterns)
{
    const QByteArray lng = "# test\n"
                           "VBYes=Ja\n"
                           "VBXNCopies=%s (%d Kopien)\n"
                           "VBXToolsOpen=bad %d\n" // wrong conversions: refused
                           "_VBFiles=Dateien\\tTab\n"
                           "NoSuchId=x\n"
                           "garbage line\n";
    LanguageFileReport r;
    // Of the seven lines, three are taken: VBYes, VBXNCopies with its matching %s and %d, and
    // _VBFiles with its \t escape turned into a tab. The bad pattern, the unknown id and the
    // garbage line count as ignored. The # comment line counts as neither.
    EXPECT_EQ(LoadInterfaceLanguageFromData(lng, &r), 3);
    EXPECT_EQ(r.ignored, 3);
    EXPECT_EQ(Msg(Text::VBYes), "Ja");
    EXPECT_EQ(YesorNo(true), "Ja");
    EXPECT_EQ(Msgf(Text::VBXNCopies, "Salient", 3), "Salient (3 Kopien)");
    // A refused line leaves the English wording in place.
    EXPECT_EQ(Msg(Text::VBXToolsOpen), EnglishText(Text::VBXToolsOpen));
    EXPECT_EQ(Msg(Text::p_VBFiles), "Dateien\tTab");
    ResetInterfaceTexts();
    EXPECT_EQ(Msg(Text::VBYes), "Yes");

    // The English table written out reads back unchanged.
    QTemporaryDir dir;
    const QString file = InterfaceLanguageFile(dir.path(), "English");
    EXPECT_TRUE(file.endsWith("/interfaces/English.lng"));
    // Nothing has written this file, so loading it reports -1.
    EXPECT_EQ(LoadInterfaceLanguage(file), -1);
    // Loading the generated English data takes every one of the kTextCount entries.
    EXPECT_EQ(LoadInterfaceLanguageFromData(EnglishLanguageFileData()), kTextCount);
    for (int i = 0; i < kTextCount; ++i)
        EXPECT_EQ(Msg(static_cast<Text>(i)), EnglishText(static_cast<Text>(i)));
    ResetInterfaceTexts();
}

TEST(TextFormat, Conversions)
{
    struct Case {
        QString got;
        const char *want;
    } cases[] = {
        { Fmt("%s and %s", "a", "b"), "a and b" },
        { Fmt("%d%%", 42), "42%" },
        { Fmt("%d", 2.6), "3" },
        { Fmt("%d", "17"), "17" },
        { Fmt("%d", "x"), "0" },
        { Fmt("%s", 2.0), "2" },
        { Fmt("%s", 2.5), "2.5" },
        { Fmt("%.2f", 3.14159), "3.14" },
        { Fmt("[%5d]", 42), "[   42]" },
        { Fmt("[%-4s]", "ab"), "[ab  ]" },
        { Fmt("%x", 255), "FF" },
        { Fmt("%s %s", "only"), "only " },
        { Fmt("%s", "a", "surplus"), "a" },
        { Fmt("%q %s", "x"), "%q x" },
        { Fmt("trailing %", 1), "trailing %" },
        { Fmt("%.3s", "abcdef"), "abc" },
    };
    // Arguments convert to fit their conversion: %d rounds 2.6 to 3, turns the text "17" into 17
    // and "x" into 0, %s prints 2.0 as 2, and %x prints upper-case hex. Missing arguments print as
    // nothing and surplus ones are dropped. An unknown conversion or a lone trailing % is copied
    // literally and takes no argument.
    for (const Case &c : cases)
        EXPECT_EQ(c.got, QString::fromUtf8(c.want)) << c.want;
}

TEST(TextFormat, GroupedNumbers)
{
    const QString sep = QLocale().groupSeparator();
    // Groups of three digits use the current locale's separator, and the sign stays in front of
    // the first group.
    EXPECT_EQ(IntToDecStr(1234567), "1" + sep + "234" + sep + "567");
    EXPECT_EQ(IntToDecStr(-1000), "-1" + sep + "000");
    EXPECT_EQ(IntToDecStr(999), "999");
    EXPECT_EQ(Fmt("%n", 1234.0), "1" + sep + "234");
    // %.1n rounds 1234.26 to one decimal, giving 1234.3, and groups the integer part.
    EXPECT_EQ(Fmt("%.1n", 1234.26), "1" + sep + "234" + QLocale().decimalPoint() + "3");
}
