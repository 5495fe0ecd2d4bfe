/*
 * Tests the settings walk: reading INI bytes into a SettingsImage, reporting problems as WalkIssue
 * entries, showing an image as key=value lines, and writing a settings file and reading it back.
 * The helpers turn text into bytes, read bytes into a fresh image through TMyMemIniFile and
 * ReadImageFromIni, and map ShowImage's lines by "section/key" so that two images can be compared
 * whole. Each test first opens a TestSession so its shared state stays apart from other tests.
 * Most tests point WalkOptions.user_folder at a temporary folder, so path values and written files
 * stay inside it.
 */
#include "settings/settings_file.h"
#include "settings/settings_walk.h"
#include "test_session.h"
#include "vbbuf/vbbuf.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <random>

using namespace vb::settings;

namespace {

QByteArray Ini(const QString &text)
{
    // UTF-8 bytes, the same form the reader gets from a file on disk.
    return text.toUtf8();
}

// Reads into a default-constructed SettingsImage, so every key the bytes lack keeps the blank
// image's value; when issues is given, it collects what the walk reports.
SettingsImage ReadBytes(const QByteArray &bytes, const WalkOptions &opt,
                        std::vector<WalkIssue> *issues = nullptr)
{
    TMyMemIniFile ini;
    ini.LoadFromBytes(bytes);
    SettingsImage image;
    ReadImageFromIni(ini, image, opt, issues);
    return image;
}

std::map<QString, QString> Shown(const SettingsImage &image, const WalkOptions &opt)
{
    // Keys are "section/key", as the tests build them from WalkEntry.section and WalkEntry.key.
    std::map<QString, QString> m;
    for (const QString &line : ShowImage(image, opt)) {
        // Splits at the first '=' only, so a value that itself holds '=' stays whole:
        // "CONTEXA/search word=a=b" maps to "a=b".
        const qsizetype eq = line.indexOf('=');
        m[line.left(eq)] = line.mid(eq + 1);
    }
    return m;
}

// A value of the entry's kind that differs from its default, in the file's spelling.
QString OtherValue(const WalkEntry &e, const QString &userFolder)
{
    // Keys whose value is a name or a list from a fixed set get a hand-picked value here; this
    // lookup runs before any of the rules by kind below.
    static const std::map<QString, QString> special = {
        {"GENERAL/check for updates", "monthly"},
        {"GENERAL/help access", "URL"},
        {"GENERAL/show percentages in columns", "3"},
        {"COLOURS/general colour style", "Blue"},
        {"COLOURS/word cloud background shape", "diamond"},
        {"MEDIA FILES/media filename location method", "lookup table"},
        {"MEDIA FILES/media filename extensions", ".ogg,.flac"},
        {"PRINTING/print orientation", "L"},
        {"PRINTING/print units", "I"},
        {"TAGS/tag display", "shown"},
        {"TAGS/tag treatment", "only tags"},
        {"TAGS/tags to ignore", "<*>,[*]"},
        {"CONTEXA/dazazevance sort", "L1,L2,file"},
        {"CONTEXA/default dazazevance display", "words,search word,percentages"},
        {"VBCONCGRAM/concgram procedures and thresholds", "MI3,3,Dice,0.5"},
        {"SALIENT/keyword sort", "alphabetically"},
        {"SALIENT/keyness statistic", "chi-square"},
        {"SALIENT/further keyword statistics", "odds_ratio,fisher,simple_maths"},
        {"SALIENT/p value correction", "Benjamini-Hochberg"},
        {"CONTEXA/further collocate statistics", "mi2,min_sensitivity"},
        {"TALLIER/further dispersion statistics", "arf"},
        {"TEXT CHARACTERISTICS/end of sentence marker", "</s>\\n"},
        {"TEXT CHARACTERISTICS/start of paragraph marker", "\\r\\n\\t<p>\\s"},
        {"ADVANCED/proxy port", "8080"},
        {"VBCONCGRAM/separator for copying to clipboard", ";"},
        {"TEXT CHARACTERISTICS/default text file specifications", "*.txt;*.xml"},
    };
    const auto it = special.find(e.section + '/' + e.key);
    if (it != special.end())
        return it->second;
    // Flips the default: "1" gives "0", and any other default gives "1".
    if (e.kind == "boolean")
        return e.defaultText == "1" ? "0" : "1";
    if (e.kind == "integer") {
        if (e.range.startsWith("clamped") || e.range.startsWith("accepted")) {
            // For a range such as "clamped 500..3000", section(' ', 1) gives "500..3000" and
            // section("..", 0, 0) gives "500", so the value becomes 501, just inside the range.
            const QString lo = e.range.section(' ', 1).section("..", 0, 0);
            return QString::number(lo.toInt() + 1);
        }
        const qint64 def = e.defaultText.toLongLong();
        // Otherwise the default plus 3, e.g. 40 gives 43; an INT_MAX default gives 1000 instead of
        // a number past int's range.
        return QString::number(def == INT_MAX ? 1000 : def == -1 ? 2 : def + 3);
    }
    if (e.kind == "float")
        return "7.25";
    if (e.kind.startsWith("fixed"))
        return QString::number(1.5, 'f', e.kind.section(' ', 1).toInt());
    if (e.kind == "path") {
        // Tag files are taken only when they exist.
        const QString name = "f" + QString::number(qHash(e.section + e.key) % 100000) + ".txt";
        QFile f(QDir(userFolder).filePath(name));
        f.open(QIODevice::WriteOnly);
        return "$(VBUSERFOLDER)/" + name;
    }
    if (e.kind == "colour")
        return "#123457";
    if (e.kind == "text colours")
        return "[]+bold,[]+italics+underline,#010203,#040506,#070809,#0a0b0c";
    if (e.kind == "span")
        return "3-4";
    // Any other kind takes free text; the non-ASCII characters check that text survives the round
    // trip through UTF-8.
    return "a text \u00e4\u4e2d";
}

} // namespace

// Every key of the table, set to a value other than its default, comes back unchanged after
// reading, writing and reading again.
TEST(SettingsWalk, SavingThenReadingGivesBackEverySetting)
{
    vb::test::TestSession session;
    QTemporaryDir dir;
    WalkOptions opt;
    opt.user_folder = dir.path();
    QString text;
    QString section;
    std::map<QString, QString> wanted;
    // Builds one INI text in table order and starts a [section] header whenever the section
    // differs from the previous entry's.
    for (const WalkEntry &e : SettingsTable(opt)) {
        // Entries marked writeOnly are neither put in the text nor expected back.
        if (e.writeOnly)
            continue;
        if (e.section != section) {
            section = e.section;
            text += "[" + section + "]\n";
        }
        const QString v = OtherValue(e, dir.path());
        text += e.key + "=" + v + "\n";
        wanted[e.section + '/' + e.key] = v;
    }
    std::vector<WalkIssue> issues;
    // Any issue on this first read means OtherValue produced a value the walk did not take as it
    // stands, and the failure names its place.
    const SettingsImage first = ReadBytes(Ini(text), opt, &issues);
    for (const WalkIssue &i : issues)
        ADD_FAILURE() << "issue at " << i.section.toStdString() << "/" << i.key.toStdString()
                      << ": " << i.what.toStdString();

    const auto shownFirst = Shown(first, opt);
    // map::at throws on a wanted key that the shown image lacks, and gtest reports that as a
    // failure.
    for (const auto &[key, value] : wanted)
        EXPECT_EQ(shownFirst.at(key).toStdString(), value.toStdString()) << key.toStdString();

    const QString file = QDir(dir.path()).filePath("verbarium7.ini");
    // Second half: the image goes through a real file into a fresh image, and the whole shown map
    // must match, not just the wanted keys.
    ASSERT_TRUE(WriteSettingsFileFromImage(file, first, opt));
    SettingsImage second;
    ASSERT_TRUE(ReadSettingsFileIntoImage(file, second, opt));
    EXPECT_EQ(Shown(second, opt), shownFirst);
}

// One one-key input for the walk and its expected outcome: the value the image then shows and
// whether any issue is reported.
struct ClampCase {
    const char *section;
    const char *key;
    QString value;
    QString shown; // what the walk then holds
    bool issue;
};

// Clamps, accepted ranges and values the walk refuses.
TEST(SettingsWalk, ClampsAndRefusedValues)
{
    vb::test::TestSession session;
    QTemporaryDir dir;
    WalkOptions opt;
    opt.user_folder = dir.path();
    // E.g. "characters to save=10" lies below its range and becomes 500 with an issue, while 700
    // passes silently; an unparsable "12abc" falls back to 1000 with an issue.
    const ClampCase cases[] = {
        {"CONTEXA", "characters to save", "10", "500", true},
        {"CONTEXA", "characters to save", "9000", "3000", true},
        {"CONTEXA", "characters to save", "700", "700", false},
        {"CONTEXA", "max. tag gap", "5000", "1000", true},
        {"CONTEXA", "max. tag gap", "20", "100", true},
        {"COLOURS", "ruler divisions", "0", "2", true},
        {"GENERAL", "show percentages in columns", "5", "0", true},
        {"GENERAL", "show percentages in columns", "4", "4", false},
        {"GENERAL", "open or save format", "7", "0", true},
        {"GENERAL", "open or save format", "6", "6", false},
        {"CONTEXA", "collocate horizons", "5", "0-0", true},
        {"TALLIER", "cluster sizes", "2-5", "2-5", false},
        {"GENERAL", "keep everything simple", "yes", "1", true},
        {"GENERAL", "keep everything simple", "0", "0", false},
        {"GENERAL", "keep everything simple", "-7", "1", true}, // read as on, and reported
        {"GENERAL", "keep everything simple", "5", "1", true},
        {"GENERAL", "keep everything simple", "1", "1", false},
        {"GENERAL", "keep everything simple", "", "1", true},
        {"CONTEXA", "characters to save", "12abc", "1000", true},
        // A megabyte-long value is refused whatever its kind: the value stays as it was (here
        // the blank image's).
        {"CONTEXA", "characters to save", QString(1 << 20, '7'), "0", true},
        {"CONTEXA", "search word", QString(kMaxSettingValueChars + 1, 'x'), "", true},
        {"CONTEXA", "search word", QString(79, 'x'), QString(79, 'x'), false},
        {"TALLIER", "max. word length", "abc", "50", true},
        {"TALLIER", "max. word length", "99999999999", "50", true},
        {"TEXT CHARACTERISTICS", "end of sentence marker", "AUTO", "auto", false},
        {"TAGS", "tags to exclude filename", "/no/such/file.tag", "", true},
        {"GENERAL", "check for updates", "whenever", "at every start", false},
    };
    for (const ClampCase &c : cases) {
        // Each case is read alone as a one-key file, so no other key can affect its outcome.
        const QString text = QString("[%1]\n%2=%3\n").arg(c.section, c.key, c.value);
        std::vector<WalkIssue> issues;
        const SettingsImage image = ReadBytes(Ini(text), opt, &issues);
        const QString id = QString(c.section) + '/' + c.key;
        // Only the first 40 characters go into failure messages, so the megabyte case does not
        // flood the output.
        const std::string shownValue = c.value.left(40).toStdString();
        EXPECT_EQ(Shown(image, opt).at(id), c.shown) << id.toStdString() << "=" << shownValue;
        EXPECT_EQ(!issues.empty(), c.issue) << id.toStdString() << "=" << shownValue;
    }
    // "auto" switches automatic sentence detection on.
    const SettingsImage image =
        ReadBytes(Ini("[TEXT CHARACTERISTICS]\nend of sentence marker=auto\n"), opt);
    EXPECT_TRUE(image.text.auto_sentence_detection);
}

// The file holds exactly what the walk writes: older keys and sections go (into the backup).
TEST(SettingsWalk, WritingErasesKeysTheWalkDoesNotWrite)
{
    vb::test::TestSession session;
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath("verbarium7.ini");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file mixes a section and a key the walk does not know with one known key, whose
        // value 0 must survive the rewrite.
        f.write("[OLD SECTION]\nfoo=1\n[GENERAL]\nobsolete key=2\nkeep everything simple=0\n");
    }
    WalkOptions opt;
    opt.user_folder = dir.path();
    SettingsImage image;
    ASSERT_TRUE(ReadSettingsFileIntoImage(file, image, opt));
    // Reading and then writing the same file replaces it with exactly what the walk writes.
    ASSERT_TRUE(WriteSettingsFileFromImage(file, image, opt));
    TMyMemIniFile written;
    ASSERT_TRUE(written.Open(file));
    EXPECT_FALSE(written.Sections().contains("OLD SECTION"));
    EXPECT_FALSE(written.ValueExists("GENERAL", "obsolete key"));
    EXPECT_EQ(written.ReadString("GENERAL", "keep everything simple", ""), "0");
    // The header section comes first and carries version 7.
    EXPECT_EQ(written.Sections().first(), HeaderSectionName());
    EXPECT_EQ(written.ReadString(HeaderSectionName(), "version", ""), "7");
    // Colours equal to the style's defaults are not written.
    EXPECT_FALSE(written.ValueExists("COLOURS", "normal text"));
    EXPECT_FALSE(written.ValueExists("COLOURS", "timeline hits line"));
    TMyMemIniFile backup;
    // The replaced file's content is kept beside it as verbarium7.ini.bak, so the dropped section
    // can still be read there.
    ASSERT_TRUE(backup.Open(QDir(dir.path()).filePath("verbarium7.ini.bak")));
    EXPECT_EQ(backup.ReadString("OLD SECTION", "foo", ""), "1");
}

// Through the live buffer: writing then reading restores the values; a missing file is
// reported and leaves the buffer alone.
TEST(SettingsFile, ReadWriteIniThroughTheBuffer)
{
    vb::test::TestSession session;
    QTemporaryDir dir;
    // Starts from a known buffer, so that only the changes made below differ from the defaults.
    vb::vbbuf::SetAllDefaults();
    const QString file = QDir(dir.path()).filePath("verbarium7.ini");

    // The record is fetched as a value, changed and set back whole.
    auto conc = vb::vbbuf::GetConcSaveRec();
    conc.characters_to_save = 2500;
    conc.collocate_horizon_left = 3;
    conc.collocate_horizon_right = 6;
    vb::vbbuf::SetConcSaveRec(conc);
    vb::vbbuf::SetSettingsSimple(false);
    vb::vbbuf::SetWordHandling1Colour(0, 0x00123456);
    vb::vbbuf::SetStandardTextMarkers(vb::vbbuf::kStartOfParagraph, "<p>\r\n\t");
    // With false, ReadWriteIni writes the buffer to the file; with true, it reads the file into
    // the buffer, as the two halves of this test show.
    ASSERT_TRUE(ReadWriteIni(file, false));

    TMyMemIniFile written;
    ASSERT_TRUE(written.Open(file));
    EXPECT_TRUE(written.ValueExists("COLOURS", "timeline hits line"));
    // Carriage return, line feed and tab are written as the escapes \r, \n and \t, so the marker
    // stays on one INI line.
    EXPECT_EQ(written.ReadString("TEXT CHARACTERISTICS", "start of paragraph marker", ""),
              "<p>\\r\\n\\t");

    // Resetting before the read means every checked value can only have come from the file.
    vb::vbbuf::SetAllDefaults();
    ASSERT_TRUE(ReadWriteIni(file, true));
    EXPECT_EQ(vb::vbbuf::GetConcSaveRec().characters_to_save, 2500);
    EXPECT_EQ(vb::vbbuf::GetConcSaveRec().collocate_horizon_right, 6);
    EXPECT_FALSE(vb::vbbuf::GetSettingsSimple());
    EXPECT_EQ(vb::vbbuf::GetWordHandling1Colour(0), 0x00123456u);
    EXPECT_EQ(vb::vbbuf::GetStandardTextMarker(vb::vbbuf::kStartOfParagraph), "<p>\r\n\t");
    // Reading also sets the user folder to the absolute path of the file's folder.
    EXPECT_EQ(vb::vbbuf::GetUserReadWriteFolder(), QDir(dir.path()).absolutePath());

    QString reported;
    SetFailedToFindIniHandler([&](const QString &name) { reported = name; });
    const QString missing = QDir(dir.path()).filePath("missing/verbarium7.ini");
    // A missing file makes ReadWriteIni return false and pass the path to the handler; the buffer
    // keeps the values read before.
    EXPECT_FALSE(ReadWriteIni(missing, true));
    EXPECT_EQ(reported, missing);
    EXPECT_FALSE(vb::vbbuf::GetSettingsSimple());
    EXPECT_EQ(vb::vbbuf::GetConcSaveRec().characters_to_save, 2500);
    // Clears the handler, because its lambda holds a reference to reported, which dies with this
    // test.
    SetFailedToFindIniHandler({});
}

// The keyness statistic and the further statistics of key words, collocates and word lists
// travel from the file into the buffer and back; names are read in any case and order,
// unknown ones are reported and values the engine cannot use leave the setting alone.
TEST(SettingsFile, StatisticsKeysReachTheBufferAndComeBack)
{
    vb::test::TestSession session;
    QTemporaryDir dir;
    vb::vbbuf::SetAllDefaults();
    const QString file = QDir(dir.path()).filePath("verbarium7.ini");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Names in mixed case, with a space after a comma, and "all" for the collocate list.
        f.write("[SALIENT]\nkeyness statistic=Chi-Square\n"
                "further keyword statistics=ELL, log_ratio_ci,yates\n"
                "p value correction=bonferroni\nSimple Maths constant=100\n"
                "[CONTEXA]\nfurther collocate statistics=all\n"
                "[TALLIER]\nfurther dispersion statistics=ARF,dp\n");
    }
    ASSERT_TRUE(ReadWriteIni(file, true));
    using namespace vb::vbbuf;
    EXPECT_EQ(GetKeywordsSettings().keyness_statistic, 1);
    // The three listed keyword statistics set three distinct bits, whatever their case, spacing or
    // order in the file.
    EXPECT_EQ(GetKeywordsExtraStatistics(), 1u | 4u | 16u);
    EXPECT_EQ(GetKeywordsPCorrection(), 1);
    EXPECT_EQ(GetKeywordsSimpleMathsConstant(), 100.0);
    EXPECT_EQ(GetConcSaveRecCollocateStatistics(), 15u);
    EXPECT_EQ(GetWordlistExtraStatistics(), 3u);

    ASSERT_TRUE(ReadWriteIni(file, false));
    TMyMemIniFile written;
    ASSERT_TRUE(written.Open(file));
    // Writing spells names in one fixed form and order, not as the file had them: "ELL" was read
    // first and is written last.
    EXPECT_EQ(written.ReadString("SALIENT", "keyness statistic", ""), "chi-square");
    EXPECT_EQ(written.ReadString("SALIENT", "further keyword statistics", ""),
              "log_ratio_ci,yates,ell");
    EXPECT_EQ(written.ReadString("SALIENT", "p value correction", ""), "Bonferroni");
    EXPECT_EQ(written.ReadString("SALIENT", "Simple Maths constant", ""), "100");
    EXPECT_EQ(written.ReadString("CONTEXA", "further collocate statistics", ""),
              "delta_p,mi2,log_odds_ratio,min_sensitivity");
    EXPECT_EQ(written.ReadString("TALLIER", "further dispersion statistics", ""), "dp,arf");

    // From the defaults, the keys are still written, with "none" for empty lists.
    SetAllDefaults();
    ASSERT_TRUE(ReadWriteIni(file, false));
    ASSERT_TRUE(written.Open(file));
    EXPECT_EQ(written.ReadString("SALIENT", "keyness statistic", ""), "log likelihood");
    EXPECT_EQ(written.ReadString("SALIENT", "further keyword statistics", ""), "none");
    EXPECT_EQ(written.ReadString("SALIENT", "p value correction", ""), "none");
    EXPECT_EQ(written.ReadString("SALIENT", "Simple Maths constant", ""), "1");

    WalkOptions opt;
    opt.user_folder = dir.path();
    // "fisher,zeta" keeps fisher and reports zeta; an empty dispersion list reads as "none"
    // without an issue.
    const ClampCase cases[] = {
        {"SALIENT", "keyness statistic", "t-score", "log likelihood", true},
        {"SALIENT", "p value correction", "holm", "none", true},
        {"SALIENT", "Simple Maths constant", "0", "1", true},
        {"SALIENT", "Simple Maths constant", "-3", "1", true},
        {"SALIENT", "further keyword statistics", "fisher,zeta", "fisher", true},
        {"SALIENT", "further keyword statistics", "none", "none", false},
        {"TALLIER", "further dispersion statistics", "", "none", false},
    };
    for (const ClampCase &c : cases) {
        std::vector<WalkIssue> issues;
        const SettingsImage image =
            ReadBytes(Ini(QString("[%1]\n%2=%3\n").arg(c.section, c.key, c.value)), opt, &issues);
        const QString id = QString(c.section) + '/' + c.key;
        EXPECT_EQ(Shown(image, opt).at(id), c.shown) << id.toStdString() << "=" << c.value.toStdString();
        EXPECT_EQ(!issues.empty(), c.issue) << id.toStdString() << "=" << c.value.toStdString();
    }
}

// Any bytes read without harm: junk, huge lines, UTF-16, a cut-off file.
TEST(SettingsWalk, AnyBytesReadWithoutHarm)
{
    vb::test::TestSession session;
    WalkOptions opt;
    opt.user_folder = "/tmp";
    // A fixed seed makes every run feed the same 200 inputs.
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        // Lengths run from 0 to 2999 bytes.
        QByteArray bytes(int(rng() % 3000), Qt::Uninitialized);
        for (char &c : bytes)
            c = char(rng() % 4 == 0 ? "[]=\n"[rng() % 4] : rng());
        std::vector<WalkIssue> issues;
        // The results are dropped: the test only needs reading and the unknown-key check to get
        // through each input.
        ReadBytes(bytes, opt, &issues);
        AddUnknownKeys(bytes, opt, issues);
    }
    // UTF-16 with byte-order mark is read as text.
    const QString text = "[CONTEXA]\r\ncharacters to save=1200\r\n";
    // "\xFF\xFE" is the byte-order mark of little-endian UTF-16, so each character follows as its
    // low byte and then its high byte.
    QByteArray utf16("\xFF\xFE", 2);
    for (QChar c : text)
        utf16.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    EXPECT_EQ(ReadBytes(utf16, opt).conc.characters_to_save, 1200);
    // A huge line (refused, the setting keeps its value) and a file cut in the middle of a line.
    QByteArray huge = "[CONTEXA]\nsearch word=" + QByteArray(1 << 20, 'x') + "\nmax. tag gap=30";
    std::vector<WalkIssue> issues;
    const SettingsImage image = ReadBytes(huge, opt, &issues);
    // The refused value leaves search word empty, as in the blank image.
    EXPECT_EQ(QString::fromUtf16(image.conc.search_word).size(), 0);
    ASSERT_FALSE(issues.empty());
    EXPECT_TRUE(issues[0].what.startsWith("refused: 1048576 characters long")) << issues[0].what.toStdString();
    // The read carried on past the huge line: 30 on the cut-off last line lies below the range and
    // becomes 100.
    EXPECT_EQ(image.conc.max_tag_gap, 100);
}

TEST(SettingsWalk, CheckReportsUnknownKeysWithLineNumbers)
{
    vb::test::TestSession session;
    WalkOptions opt;
    opt.user_folder = "/tmp";
    const QByteArray bytes = "[GENERAL]\nkeep everything simple=1\nno such key=1\n"
                             "[CONTEXA]\ncharacters to save=1\n";
    std::vector<WalkIssue> issues;
    ReadBytes(bytes, opt, &issues);
    AddUnknownKeys(bytes, opt, issues);
    // The unknown key is added after the clamp issue yet comes first, so the issues end up in line
    // order.
    ASSERT_EQ(issues.size(), 2u);
    EXPECT_EQ(issues[0].line, 3);
    EXPECT_EQ(issues[0].what, "unknown key");
    EXPECT_EQ(issues[1].line, 5);
    EXPECT_TRUE(issues[1].what.startsWith("clamped"));
}

TEST(SettingsWalk, EncodingsOfMarkersAndTypefaces)
{
    // Covers empty text, spaces at either end, real control characters and backslash sequences
    // meant literally, which must all decode back to themselves.
    const QString samples[] = {"", "a", " lead", "trail ", "\r\n\t\\x", "\\n literal", "  "};
    for (const QString &s : samples)
        EXPECT_EQ(DecodedCRLFTAB(EncodedCRLFTAB(s)), s) << s.toStdString();
    EXPECT_EQ(TypefaceToText(vb::vbbuf::kBold | vb::vbbuf::kUnderline), "[]+bold+underline");
    // Typeface words are found anywhere in the text and in any order.
    EXPECT_EQ(TextToTypeface("italics and bold somewhere"), vb::vbbuf::kBold | vb::vbbuf::kItalics);
}

// The settings file installed with the suite is what "save all settings" writes from the
// defaults, with the user folder written as its marker. VB_WRITE_DEFAULT_SETTINGS=1 rewrites
// it after a change of the walk.
TEST(SettingsFile, InstalledDefaultsFileHoldsTheDefaults)
{
    vb::test::TestSession session;
    vb::vbbuf::SetAllDefaults();
    // A made-up folder, so that paths under it are written with the marker.
    const QString user = "/home/someone/Documents/Verbarium7";
    WalkOptions opt;
    opt.user_folder = user;
    // Starts from the buffer's defaults and then takes the walk's defaults on top.
    SettingsImage defaults = ImageFromBuffer();
    // What reading an empty file gives: the walk's own defaults for every key.
    ReadImageFromIni(TMyMemIniFile(), defaults, opt);
    const QString file = QString(VB_SOURCE_DATA_DIR) + "/verbarium7.ini";
    if (qEnvironmentVariableIsSet("VB_WRITE_DEFAULT_SETTINGS")) {
        ASSERT_TRUE(WriteSettingsFileFromImage(file, defaults, opt));
    }

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Paths below the user folder appear as the $(VBUSERFOLDER) marker, not as the folder itself.
    EXPECT_TRUE(bytes.contains("$(VBUSERFOLDER)/text"));
    std::vector<WalkIssue> issues;
    SettingsImage read = ImageFromBuffer();
    TMyMemIniFile ini;
    ini.LoadFromBytes(bytes);
    ReadImageFromIni(ini, read, opt, &issues);
    AddUnknownKeys(bytes, opt, issues);
    // Any issue, including an unknown key, means the installed file no longer matches the walk.
    for (const WalkIssue &i : issues)
        ADD_FAILURE() << i.line << ": " << i.key.toStdString() << ": " << i.what.toStdString();
    EXPECT_EQ(Shown(read, opt), Shown(defaults, opt));
}
