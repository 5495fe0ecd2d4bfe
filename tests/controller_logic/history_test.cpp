/*
 * Exercises THistoryList and THistoryModel. Added files are sorted into categories by extension,
 * saved to and loaded from a UTF-16 text file, and shown by the model one category at a time. The
 * Fixture supplies a temporary folder, in-memory hooks for last-used values and a writer of
 * history files in the stored format, so load tests can feed exact text. One test drops the hooks
 * and reads the shared buffer instead.
 */
#include "controller/history_list.h"
#include "controller/history_model.h"

#include "test_session.h"
#include "vbbuf/vbbuf.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace vb::controller;

namespace
{

struct Fixture {
    QTemporaryDir dir;
    // Keyed by category or tool; reading an absent key yields an empty string because
    // std::map::operator[] inserts a default.
    std::map<int, QString> lastUsed, lastMain;
    int viewStyle = -1;
    bool used = false;

    HistoryBufferHooks hooks()
    {
        HistoryBufferHooks h;
        h.GetLastUsedFile = [this](int k) { return lastUsed[k]; };
        h.SetLastUsedFile = [this](int k, const QString &f) { lastUsed[k] = f; };
        h.GetLastMainToolFileName = [this](int t) { return lastMain[t]; };
        h.SetLastMainToolFileName = [this](int t, const QString &f) { lastMain[t] = f; };
        h.SetFileChooseListStyle = [this](int s) { viewStyle = s; };
        h.SetUserHasUsedVerbar = [this] { used = true; };
        return h;
    }
    // Creates the file and any subfolder, since entries for files that do not exist are refused or
    // dropped.
    QString file(const QString &name)
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        return path;
    }
    // Writes a byte-order mark, then each character as two little-endian bytes, the layout the
    // save test reads back.
    void writeHistory(const QString &text)
    {
        QFile f(dir.filePath("history_list.txt"));
        f.open(QIODevice::WriteOnly);
        QByteArray bytes("\xFF\xFE", 2);
        for (QChar c : text) {
            bytes.append(char(c.unicode() & 0xFF));
            bytes.append(char(c.unicode() >> 8));
        }
        f.write(bytes);
    }
};

} // namespace

TEST(History, CategoriesAndBringingToTop)
{
    Fixture fx;
    THistoryList history(fx.dir.path(), fx.hooks());
    const QString conc1 = fx.file("a.cnc"), conc2 = fx.file("b.cnc");
    // A missing file is refused with -1. Otherwise the result is the category: 2 for .lst, 1 for
    // .kws, 3 for .tokens and 0 for .cnc.
    EXPECT_EQ(history.AddToHistory(fx.dir.filePath("missing.cnc"), true), -1);
    EXPECT_EQ(history.AddToHistory(fx.file("w.lst"), false), 2);
    EXPECT_EQ(history.AddToHistory(fx.file("k.kws"), false), 1);
    EXPECT_EQ(history.AddToHistory(fx.file("i.tokens"), false), 3);
    EXPECT_EQ(history.AddToHistory(conc1, true), 0);
    EXPECT_EQ(history.AddToHistory(conc2, true), 0);
    // Reported again: stays once, moves first.
    EXPECT_EQ(history.HandleResultsSaved(conc1), 0);
    EXPECT_EQ(history.last_history_file, conc1);
    ASSERT_EQ(history.Category(0).Count(), 2);
    EXPECT_EQ(history.Category(0).at(0).text, conc1);
    // Without bring_to_top a known file keeps its place.
    history.AddToHistory(conc2, false);
    EXPECT_EQ(history.Category(0).at(1).text, conc2);
    // An empty name is refused.
    EXPECT_EQ(history.HandleResultsSaved(""), -1);
}

TEST(History, LastUsedFilesAreRememberedOnceAndExtensionsExactly)
{
    Fixture fx;
    THistoryList history(fx.dir.path(), fx.hooks());
    const QString upper = fx.file("DB.KDB"), lower = fx.file("db.kdb"), second = fx.file("e.kdb");
    // Upper-case .KDB lands in category 3 without setting last-used slot 2.
    EXPECT_EQ(history.AddToHistory(upper, false), 3);
    EXPECT_TRUE(fx.lastUsed[2].isEmpty()); // capitals are not the database extension
    history.AddToHistory(lower, false);
    history.AddToHistory(second, false);
    EXPECT_EQ(fx.lastUsed[2], lower); // the first one stays
    history.AddToHistory(fx.file("x.tokens"), false);
    // A .tokens file sets last-used slot 23, and a .cnc sets tool 1's last main file.
    EXPECT_TRUE(fx.lastUsed[23].endsWith("x.tokens"));
    history.AddToHistory(fx.file("c.cnc"), false);
    EXPECT_TRUE(fx.lastMain[1].endsWith("c.cnc"));
}

TEST(History, SaveAndLoadRoundTripWithUserFolderMarkerAndBackup)
{
    Fixture fx;
    THistoryList history(fx.dir.path(), fx.hooks());
    const QString conc = fx.file("sub/a.cnc"), list = fx.file("w.lst");
    history.AddToHistory(conc, true);
    history.AddToHistory(list, true);
    HistoryWindowState state;
    state.speed = 42;
    state.rememberScreenPosition = true;
    state.position = QRect(2100, 30, 800, 600);
    state.fileChooseViewStyle = 2;
    // The second save finds the first file and keeps it as history_list.bak.
    ASSERT_TRUE(history.SaveHistory(state));
    ASSERT_TRUE(history.SaveHistory(state));
    EXPECT_TRUE(QFile::exists(fx.dir.filePath("history_list.bak")));

    QFile f(history.HistoryFileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    const QString text = QString::fromUtf16(
        reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    // Paths under the history folder are written relative to $(VBUSERFOLDER), with CR LF line
    // ends; speed, position and view style come before the files.
    EXPECT_EQ(text,
        "speed:42\r\nPOSITION=2100,30,800,600\r\nFILE CHOOSE VIEW STYLE=2\r\n"
        "$(VBUSERFOLDER)/sub/a.cnc\r\n$(VBUSERFOLDER)/w.lst\r\n");

    THistoryList back(fx.dir.path(), fx.hooks());
    // With the arguments 2 and 1920, left 2100 is reported as on the second monitor. The view
    // style reaches its hook, and SetUserHasUsedVerbar is called.
    const HistoryLoadResult r = back.LoadHistory(true, 2, 1920);
    EXPECT_TRUE(r.fileRead);
    EXPECT_EQ(r.speed, 42);
    EXPECT_EQ(r.left, 2100);
    EXPECT_EQ(r.top, 30);
    EXPECT_TRUE(r.useSecondMonitor);
    EXPECT_EQ(fx.viewStyle, 2);
    EXPECT_TRUE(fx.used);
    // The stored path expands back to the full path, and the list file returns to category 2.
    ASSERT_EQ(back.Category(0).Count(), 1);
    EXPECT_EQ(back.Category(0).at(0).text, conc);
    EXPECT_EQ(back.Category(2).at(0).text, list);
}

TEST(History, OddFilesLoseOnlyWhatTheyMust)
{
    Fixture fx;
    const QString conc = fx.file("a.cnc");
    struct Case {
        const char *what;
        QString text;
        bool remember;
        std::optional<int> speed;
        int entries;
    };
    // Each row is an odd file. Each keeps what can be read, and none yields a left position or a
    // view style.
    const Case cases[] = {
        // No "speed:" first: that line is an entry candidate (it names the file here).
        { "no speed line", conc + "\r\n", true, std::nullopt, 1 },
        { "speed not a number", "speed:fast\r\n" + conc + "\r\n", true, std::nullopt, 1 },
        // With the position option off, a POSITION line names no file and is dropped.
        { "position ignored", "speed:3\r\nPOSITION=1,2,3,4\r\n" + conc + "\n", false, 3, 1 },
        { "missing file dropped", "speed:1\r\n" + fx.dir.filePath("gone.cnc") + "\r\n", true, 1,
            0 },
        { "style late is an entry",
            "speed:1\r\na\r\nb\r\nc\r\nd\r\ne\r\nFILE CHOOSE VIEW STYLE=1\r\n", true, 1, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fx.viewStyle = -1;
        fx.writeHistory(c.text);
        THistoryList history(fx.dir.path(), fx.hooks());
        const HistoryLoadResult r = history.LoadHistory(c.remember);
        EXPECT_EQ(r.speed, c.speed);
        EXPECT_FALSE(r.left.has_value());
        EXPECT_EQ(history.Category(0).Count(), c.entries);
        EXPECT_EQ(fx.viewStyle, -1);
    }
    // A view style outside 0..3 and a position with text for numbers are ignored.
    fx.writeHistory("speed:1\r\nPOSITION=left,7\r\nFILE CHOOSE VIEW STYLE=9\r\n");
    THistoryList history(fx.dir.path(), fx.hooks());
    const HistoryLoadResult r = history.LoadHistory(true);
    // A non-number left still leaves top 7 read, so each field is parsed on its own.
    EXPECT_FALSE(r.left.has_value());
    EXPECT_EQ(r.top, 7);
    EXPECT_FALSE(r.fileChooseViewStyle.has_value());
}

TEST(History, SharedBufferReceivesTheLastUsedFiles)
{
    vb::test::TestSession session;
    vb::vbbuf::DetachVbbufSharing();
    Fixture fx;
    // Without hooks, last-used values and the view style go straight to the shared buffer, which
    // the test reads back.
    THistoryList history(fx.dir.path());
    const QString db = fx.file("d.kdb");
    history.AddToHistory(db, false);
    EXPECT_EQ(vb::vbbuf::GetLastUsedFile(2), db);
    fx.writeHistory("speed:5\r\nFILE CHOOSE VIEW STYLE=3\r\n");
    history.LoadHistory(false);
    EXPECT_EQ(vb::vbbuf::GetFileChooseListStyle(), 3);
    EXPECT_TRUE(vb::vbbuf::GetUserHasUsedVerbar());
    // Command 615: the name the tool left in the buffer goes to the top of its category.
    const QString conc = fx.file("saved.cnc");
    vb::vbbuf::SetMyTempFilename(conc);
    EXPECT_EQ(history.HandleResultsSavedFromBuffer(), 0);
    EXPECT_EQ(history.last_history_file, conc);
    vb::vbbuf::DetachVbbufSharing();
}

TEST(History, GridModelShowsCategoriesAndSortsDescending)
{
    Fixture fx;
    THistoryList history(fx.dir.path(), fx.hooks());
    THistoryModel model(history);
    const QString a = fx.file("alpha.cnc"), b = fx.file("Beta.cnc"), c = fx.file("gamma.cnc");
    QFile(b).open(QIODevice::Append); // dates: set explicitly below
    QFile fa(a), fb(b), fc(c);
    fa.open(QIODevice::ReadWrite);
    fb.open(QIODevice::ReadWrite);
    fc.open(QIODevice::ReadWrite);
    // Times 100 s apart and three days back give a date order of c, a, b, unlike the name order.
    const QDateTime base = QDateTime::currentDateTime().addDays(-3);
    fa.setFileTime(base.addSecs(200), QFileDevice::FileModificationTime);
    fb.setFileTime(base.addSecs(100), QFileDevice::FileModificationTime);
    fc.setFileTime(base.addSecs(300), QFileDevice::FileModificationTime);
    fa.close();
    fb.close();
    fc.close();
    history.AddToHistory(a, false);
    history.AddToHistory(b, false);
    history.AddToHistory(c, false);
    history.AddToHistory(fx.file("w.lst"), false);
    // Category 0 is shown at first, so the .lst file is not a row.
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 2);
    // Column 0 sorts names descending ignoring case: gamma, Beta, alpha. Column 1 sorts dates
    // newest first.
    model.sort(0);
    EXPECT_EQ(model.PathAt(0), c);
    EXPECT_EQ(model.PathAt(2), a); // "Beta" between: case is ignored
    model.sort(1);
    EXPECT_EQ(model.PathAt(0), c);
    EXPECT_EQ(model.PathAt(1), a);
    // b is oldest, so it is last by date, and its date cell is filled.
    EXPECT_EQ(model.data(model.index(2, 0), Qt::DisplayRole).toString(), b);
    EXPECT_FALSE(model.data(model.index(2, 1), Qt::DisplayRole).toString().isEmpty());
    model.ShowCategory(2);
    EXPECT_EQ(model.rowCount(), 1);
    // A row past the end gives an empty path.
    EXPECT_EQ(model.PathAt(5), "");
}
