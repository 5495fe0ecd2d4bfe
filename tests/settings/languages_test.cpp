/*
 * Checks TLinguaVerbar, the table of language records read from and written to the
 * language-choices file. It covers parsing of sections and keys, ordering by preference and
 * choosing the current language. It also covers the UTF-16 file format and its round trip, the
 * save-if-changed step, and loading random bytes and the installed file. Load feeds text lines
 * straight to LoadFromLines, so most checks need no file.
 */
#include "auxiliary/languages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

using namespace vb::auxiliary;

namespace {

TLinguaVerbar Load(const QString &text)
{
    TLinguaVerbar table;
    table.LoadFromLines(text.split('\n'));
    return table;
}

} // namespace

TEST(Languages, EdgeCasesOfReading)
{
    // A system locale replaces the name; a capitalised preference word is not one.
    TLinguaVerbar t = Load("[x]\nlanguage name=Deutsch\nsort as in=1031\npreference=Main language\n"
                           "hyphen breaks word=yEs\nallow extra symbols at start of word=nope\n");
    ASSERT_EQ(t.Count(), 1);
    EXPECT_EQ(LanguageName(t.Record(0)), "German");
    // The preference value is matched with its case, so the capitalised word leaves 0, while
    // lower-case main language is recognised in the next test.
    EXPECT_EQ(t.Record(0).preference, 0);
    // Yes/no values ignore case, so yEs reads as 1; any other word, such as nope, reads as 0.
    EXPECT_EQ(t.Record(0).hyphen_breaks_word, 1);
    EXPECT_EQ(t.Record(0).allow_symbols_at_start, 0);

    // Blanks around "=": the blank after it stays. An unknown locale keeps the name.
    t = Load("[a]\nlanguage name = English\nsort as in=0\n");
    // sort as in=0 names no known locale, so the name read stays, its leading blank included.
    EXPECT_EQ(LanguageName(t.Record(0)), " English");

    // Lines before the first section, unknown keys, empty values and bad numbers are ignored;
    // numbers keep their low bits; texts are cut to their fields.
    t = Load("language name=ignored\n[a]\nfont size=300\nWindows codepage=abc\nDos codepage=70000\n"
             "font name=\nmystery=1\nextra ANSI symbols within a word=0123456789ABC\n");
    ASSERT_EQ(t.Count(), 1);
    // Worked numbers: font size 300 keeps 300 & 0xFF = 44 and Dos codepage 70000 keeps 70000 &
    // 0xFFFF = 4464; abc is no number, so Windows codepage stays 0; the 13 extra symbols are cut
    // to their first 10.
    EXPECT_EQ(t.Record(0).font_size, 300 & 0xFF);
    EXPECT_EQ(t.Record(0).windows_codepage, 0);
    EXPECT_EQ(t.Record(0).dos_codepage, 70000 & 0xFFFF);
    EXPECT_EQ(vb::vbbuf::FromFixed(t.Record(0).extra_symbols), "0123456789");
}

TEST(Languages, TwoMainLanguagesSortAndTheFirstBecomesCurrent)
{
    TLinguaVerbar t = Load("[1]\nlanguage name=Welsh\npreference=main language\n"
                           "[2]\nlanguage name=Basque\npreference=main language\n"
                           "[3]\nlanguage name=aragonese\npreference=available language\n"
                           "[4]\nlanguage name=Breton\npreference=alternative language\n");
    ASSERT_EQ(t.Count(), 4);
    // Main languages come first, sorted by name so Basque precedes Welsh, then the alternative
    // one, then the available one; aragonese is last despite its lower-case initial.
    EXPECT_EQ(t.NamesWithTabs(), "Basque\tWelsh\tBreton\taragonese");
    EXPECT_EQ(t.Record(1).preference, kMainLanguage);
    t.SetCurrentNumToPreferred();
    // The first main language after sorting is Basque, at 0.
    EXPECT_EQ(t.CurrentLangNum, 0);

    // Name lookup ignores case; making breton main demotes both former mains to alternative, and
    // no re-sort happens, so Breton stays at 2.
    t.SetLangPreference("breton", kMainLanguage);
    EXPECT_EQ(t.Record(0).preference, kAlternative);
    EXPECT_EQ(t.Record(1).preference, kAlternative);
    EXPECT_EQ(t.Record(2).preference, kMainLanguage);

    EXPECT_FALSE(t.RemoveALanguage("Klingon"));
    // Removal matches names without regard to case and returns false when no record matches.
    EXPECT_TRUE(t.RemoveALanguage("BRETON"));
    // No main language left: the first becomes it.
    EXPECT_EQ(t.CurrentLangNum, 0);
    EXPECT_EQ(t.Record(0).preference, kMainLanguage);
}

TEST(Languages, FileRoundTripAndSaveStep)
{
    QTemporaryDir dir;
    const QString file = LanguageChoicesPath(dir.path());
    TLinguaVerbar t;
    TLangDetailsRec r = BlankLangDetails();
    vb::vbbuf::CopyToFixed(r.language_name, QString("Ελληνικά"));
    vb::vbbuf::CopyToFixed(r.font_name, QString("DejaVu Sans"));
    vb::vbbuf::CopyToFixed(r.extra_symbols, QString("'-"));
    r.sort_as_in = 0x80000000u; // no system locale: the name stays
    r.preference = kMainLanguage;
    r.windows_codepage = 1253;
    r.dos_codepage = 737;
    r.font_charset = 161;
    r.font_size = 11;
    r.allow_symbols_at_end = 1;
    t.AddALanguage(r);
    ASSERT_TRUE(t.SavedToFile(file));

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file starts with a two-byte mark, and the rest is read as UTF-16 code units with lines
    // ending in CR LF.
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                                            (bytes.size() - 2) / 2);
    const QStringList lines = text.split("\r\n");
    // A record is a section named after the language, then twelve keys in fixed order and a blank
    // line; 0x80000000 is written in decimal and the flags as YES or NO.
    EXPECT_EQ(lines.mid(0, 14),
              QStringList({"[Ελληνικά]", "language name=Ελληνικά", "sort as in=2147483648",
                           "preference=main language", "hyphen breaks word=NO",
                           "Windows codepage=1253", "Dos codepage=737", "font name=DejaVu Sans",
                           "font character set=161", "font size=11",
                           "extra ANSI symbols within a word='-",
                           "allow extra symbols at start of word=NO",
                           "allow extra symbols at end of word=YES", ""}));

    TLinguaVerbar back;
    ASSERT_TRUE(back.LoadedFromFile(file));
    ASSERT_EQ(back.Count(), 1);
    // Every field set above must survive the save and load unchanged.
    EXPECT_TRUE(SameLangDetails(back.Record(0), r));

    // Unchanged details write nothing; changed ones replace the entry and write the file.
    QFile::remove(file);
    // Details equal to the stored record write nothing, which the removed file shows by staying
    // absent.
    EXPECT_EQ(SaveCurrentLanguageIfChanged(back, r, file), LanguageSaveResult::Unchanged);
    EXPECT_FALSE(QFile::exists(file));
    TLangDetailsRec changed = r;
    // The new name differs from the stored one only in letter case; the saved file's first record
    // must still carry the new font size.
    vb::vbbuf::CopyToFixed(changed.language_name, QString("ελληνικά"));
    changed.font_size = 14;
    EXPECT_EQ(SaveCurrentLanguageIfChanged(back, changed, file), LanguageSaveResult::Saved);
    TLinguaVerbar again;
    ASSERT_TRUE(again.LoadedFromFile(file));
    EXPECT_EQ(again.Record(0).font_size, 14);
}

TEST(Languages, AnyBytesLoadWithoutHarm)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("junk.ini");
    // A fixed seed makes every round repeatable. About a third of the bytes come from section and
    // key characters so parser paths are reached, and every fourth round starts with the two-byte
    // UTF-16 mark.
    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        QByteArray bytes(int(rng() % 2000), Qt::Uninitialized);
        for (char &c : bytes)
            c = char(rng() % 3 == 0 ? "[]=\nl"[rng() % 5] : rng());
        if (round % 4 == 0)
            bytes.prepend("\xFF\xFE");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        TLinguaVerbar t;
        // Any existing file loads and returns true whatever it holds; only the missing file below
        // returns false.
        EXPECT_TRUE(t.LoadedFromFile(file));
    }
    TLinguaVerbar t;
    EXPECT_FALSE(t.LoadedFromFile(dir.filePath("missing.ini")));
}

// The installed language-choices file holds real languages with real locale identifiers.
TEST(Languages, InstalledFileLoads)
{
    TLinguaVerbar t;
    // The first record must be the first main language, and every record's sort_as_in must have a
    // system language name.
    ASSERT_TRUE(t.LoadedFromFile(LanguageChoicesPath(VB_SOURCE_DATA_DIR)));
    EXPECT_GE(t.Count(), 12);
    EXPECT_EQ(t.FirstMainLanguage(), 0);
    EXPECT_GE(t.IndexOfLanguageName("German"), 0);
    EXPECT_GE(t.IndexOfLanguageName("Japanese"), 0);
    for (int i = 0; i < t.Count(); ++i)
        EXPECT_FALSE(SystemLanguageNameForLCID(t.Record(i).sort_as_in).isEmpty()) << i;
}
