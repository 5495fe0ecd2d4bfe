// The choose-texts window driven offscreen by its controls' names.
#include "test_helpers.h"
#include "test_session.h"
#include "wait_for.h"

#include "textselection/choose_texts_logic.h"
#include "textselection/ui/form_choose_texts.h"
#include "textselection/ui/form_text_file_date_and_time.h"

#include "runtime/globals.h"
#include "runtime/julian.h"
#include "runtime/text_format.h"
#include "runtime/texts.h"
#include "runtime/tools.h"
#include "vbbuf/vbbuf.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace vb::textselection;
using vb::textselection::test::MakeZip;
using vb::textselection::test::WriteFile;

namespace
{

// Test fixture that gives each test two fresh temporary folders: `temp` for scratch and settings,
// and `texts` as the folder the window lists. Make() builds the window with hooks in place of
// every dialog. Questions are recorded in `asked` and answered from `answer`, `typed` and
// `saveName`, so a test sets those fields first, calls Make() or an action, and then checks the
// recorded lists.
class ChooseTextsWindow : public ::testing::Test
{
protected:
    // The settings are set before any Make(), so the first listing shows the `texts` folder with
    // the all-files specification. Scratch files and user files both go to `temp`.
    ChooseTextsWindow()
    {
        vb::runtime::SetTempFolderForTesting(temp.path());
        vb::vbbuf::SetUserHasUsedVerbar(true);
        vb::vbbuf::SetDefaultTextFolder(texts.path());
        vb::vbbuf::SetDefaultTextSpecs(QStringLiteral("*.*"));
        vb::vbbuf::SetUserReadWriteFolder(temp.path());
    }
    ~ChooseTextsWindow() override
    {
        // The window is destroyed here, while the testing temp folder is still set. Without this
        // line, the temp folder would be cleared first, because members are destroyed only after
        // the destructor body has run.
        form.reset();
        vb::runtime::SetTempFolderForTesting({});
    }

    // A window whose questions are answered by `answer` and recorded.
    void Make()
    {
        // Each hook starts from its default and is then overridden. Any tool counts as open,
        // choosingTextsFor always returns 1, and every question is appended to `asked` before it
        // is answered.
        ChooseTextsHooks h = ChooseTextsHooks::Default();
        h.anyToolOpen = [] { return true; };
        // Records which tool was told to take its texts; the Ok test checks this list.
        h.toolTakesTexts = [this](int tool) { toolsTold << tool; };
        h.choosingTextsFor = [this](const QString &q) {
            asked << q;
            return 1;
        };
        h.okCancel = [this](const QString &q) {
            asked << q;
            return answer;
        };
        h.yesNo = [this](const QString &q, int) {
            asked << q;
            return answer;
        };
        h.notice = [this](const QString &t) { notices << t; };
        h.error = [this](const QString &t) { errors << t; };
        h.input = [this](const QString &, const QString &,
                      const QString &) -> std::optional<QString> { return typed; };
        // saveFile hands back `saveName` and sets the filter to `saveFilter`. openFile below
        // returns the same name but always sets filter 1, so GetFavourites loads whatever
        // `saveName` holds.
        h.saveFile = [this](const QString &, const QStringList &, int &filter) {
            filter = saveFilter;
            return saveName;
        };
        h.openFile = [this](const QString &, const QStringList &, int &filter) {
            filter = 1;
            return saveName;
        };
        h.edit = [this](const QString &file) {
            edited << file;
            return true;
        };
        h.startTool = [this](int tool, const QString &file) {
            started << QStringLiteral("%1 %2").arg(tool).arg(file);
            return true;
        };
        // The stop test uses this hook to act at a chosen progress line; with no callback set it
        // does nothing.
        h.progressStart = [this](const QString &) {
            if (progressShown)
                progressShown();
        };
        // Each call returns the current clock and then advances it by `clockStep`. With a step of
        // 6000 the first two calls return 0 and 6000. With the default step of 0, time never
        // moves.
        h.now = [this] {
            const qint64 t = clock;
            clock += clockStep;
            return t;
        };
        // Showing the window starts a folder listing, so Make() waits for it before any test reads
        // the left list.
        form = std::make_unique<TFormChooseTexts>(h);
        form->resize(1000, 640);
        form->show();
        WaitForListing();
    }
    void WaitForListing()
    {
        // The event loop runs once more after the listing flag drops, so queued view updates have
        // arrived before the test reads the models.
        VB_EXPECT_EVENTUALLY(!form->ListingInProgress(), 10000);
        QCoreApplication::processEvents();
    }
    template <typename T> T *Child(const char *name)
    {
        // Controls are found by object name. A missing one records a failure that names it, and
        // null is still returned to the caller.
        T *w = form->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QTableView *Shell() { return Child<QTableView>("ListView_Shell"); }
    QTableView *Stored() { return Child<QTableView>("ListViewStored"); }
    int Row(const QString &caption)
    {
        // Linear search of the left list by caption; the first match wins, and -1 means the
        // caption is not listed.
        for (int i = 0; i < form->ShellList().Count(); ++i)
            if (form->ShellList().ItemRef(i).Shortname == caption)
                return i;
        return -1;
    }
    void SelectShell(const QStringList &captions)
    {
        // The selection is cleared first, so only the named rows end up selected. An unknown
        // caption stops this helper through ASSERT_GE; the test goes on.
        Shell()->clearSelection();
        for (const QString &c : captions) {
            const int row = Row(c);
            ASSERT_GE(row, 0) << c;
            Shell()->selectionModel()->select(Shell()->model()->index(row, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    void Store(const QStringList &captions)
    {
        SelectShell(captions);
        // The store goes through the same StoreSelected path as the window's own command,
        // questions and progress included.
        form->StoreSelected();
    }
    // Returns a reference to the set of the tool now shown, not a copy, so later calls see every
    // change.
    TVBFileDetails &Chosen() { return form->Set(form->CurrentTool()); }
    // Strips the `texts` path and its slash from each full name, so "<texts>/f1/a.txt" becomes
    // "f1/a.txt".
    QStringList ChosenNames()
    {
        QStringList out;
        for (int i = 0; i < Chosen().Count(); ++i)
            out << Chosen().FullFilename(i).mid(texts.path().size() + 1);
        return out;
    }
    void SelectStoredRows(std::initializer_list<int> rows)
    {
        Stored()->clearSelection();
        for (int row : rows)
            Stored()->selectionModel()->select(Stored()->model()->index(row, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Writes a file below `texts` and returns its full path. The default content is 11 bytes long,
    // which several tests rely on as a size.
    QString File(const QString &name, const QByteArray &bytes = "some words\n")
    {
        const QString path = texts.path() + u'/' + name;
        WriteFile(path, bytes);
        return path;
    }

    // Declared first, so it is destroyed last, after the form and both folders.
    vb::test::TestSession session;
    QTemporaryDir temp;
    QTemporaryDir texts;
    std::unique_ptr<TFormChooseTexts> form;
    QStringList asked, notices, errors, edited, started;
    QList<int> toolsTold;
    // True by default, so every yes/no or OK/cancel question is accepted unless a test sets it
    // false.
    bool answer = true;
    std::optional<QString> typed;
    QString saveName;
    int saveFilter = 1;
    qint64 clock = 0;
    qint64 clockStep = 0;
    std::function<void()> progressShown;
};

} // namespace

// Six entries: four files and two folders. The size column shows 2048 bytes as a plain number,
// 2049 as "2Kb" and 2097153 as "2Mb", and leaves a folder's size blank.
TEST_F(ChooseTextsWindow, ListsTheFolderWithCountsAndColumnsAndSortsFoldersFirst)
{
    File("a.txt", QByteArray(2048, 'a'));
    File("b.txt", QByteArray(2049, 'b'));
    File("c.txt", QByteArray(2097153, 'c'));
    File("report.pdf");
    File("sub/x.txt");
    File("zz/y.txt");
    Make();
    const TVBFileStringlist &list = form->ShellList();
    ASSERT_EQ(list.Count(), 6);
    EXPECT_EQ(form->StatusText(0),
        vb::runtime::Msgf(
            vb::runtime::Text::p_VBNManyX, 4, vb::runtime::Msg(vb::runtime::Text::p_VBFiles)));
    EXPECT_EQ(form->StatusText(2),
        vb::runtime::Msgf(
            vb::runtime::Text::p_VBNManyX, 2, vb::runtime::Msg(vb::runtime::Text::p_VBFolders)));
    auto *model = Shell()->model();
    const struct {
        const char *name;
        QString size;
    } sizes[] = { { "a.txt", vb::runtime::IntToDecStr(2048) }, { "b.txt", "2Kb" },
        { "c.txt", "2Mb" }, { "sub", "" } };
    for (const auto &s : sizes)
        EXPECT_EQ(model->index(Row(s.name), 1).data().toString(), s.size) << s.name;
    // Documents are dimmed; folders first, in ascending name order, whatever the direction.
    EXPECT_TRUE(model->index(Row("report.pdf"), 0).data(Qt::FontRole).value<QFont>().italic());
    // Two clicks on the size column give descending order. The folders still come first in
    // ascending name order, and report.pdf, at 11 bytes the smallest file, comes last.
    Shell()->horizontalHeader()->sectionClicked(1); // size, ascending
    Shell()->horizontalHeader()->sectionClicked(1); // size, descending
    QStringList order;
    for (int i = 0; i < list.Count(); ++i)
        order << list.ItemRef(i).Shortname;
    EXPECT_EQ(order, (QStringList { "sub", "zz", "c.txt", "b.txt", "a.txt", "report.pdf" }));
}

// Each step sets the specification, waits for the relisting that this triggers, stores the
// captions and counts only the questions asked during that store.
TEST_F(ChooseTextsWindow, StoreRules)
{
    File("one.txt");
    File("two.txt");
    File("f1/a.txt");
    File("f1/b.htm");
    File("f2/c.txt");
    MakeZip(texts.path() + "/arch.zip", { { "m.txt", "member words" } });
    Make();
    const struct {
        const char *what;
        QStringList select;
        QString specs;
        int questions; // new questions asked
        QStringList chosen_after;
    } steps[] = {
        { "plain files: no question", { "one.txt", "two.txt" }, "*.*", 0,
            { "one.txt", "two.txt" } },
        { "the same file again: one entry", { "one.txt" }, "*.*", 0, { "one.txt", "two.txt" } },
        { "the first folder asks", { "f1" }, "*.txt", 1, { "one.txt", "two.txt", "f1/a.txt" } },
        { "a later folder does not", { "f2" }, "*.txt", 0,
            { "one.txt", "two.txt", "f1/a.txt", "f2/c.txt" } },
        { "a zip asks once", { "arch.zip" }, "*.*", 1,
            { "one.txt", "two.txt", "f1/a.txt", "f2/c.txt", "arch.zip/m.txt" } },
    };
    // Steps share one window and one chosen set, so each step's expected list includes what the
    // earlier steps stored. With "*.txt", f1/b.htm is left out.
    for (const auto &s : steps) {
        Child<QComboBox>("AdvOfficeComboBoxFileSpecs")->setCurrentText(s.specs);
        WaitForListing();
        const qsizetype before = asked.size();
        Store(s.select);
        EXPECT_EQ(asked.size() - before, s.questions) << s.what << ": " << asked.join(" | ");
        EXPECT_EQ(ChosenNames(), s.chosen_after) << s.what;
    }
    // The first question is the folder question, formatted with the specification and the folder
    // path and ending in '?'. The second is the zip question.
    EXPECT_TRUE(asked[0].startsWith(vb::runtime::Msgf(vb::runtime::Text::p_VBStoreDir,
        QStringLiteral("*.txt"), texts.path() + QStringLiteral("/f1"))));
    EXPECT_TRUE(asked[0].endsWith(u'?'));
    EXPECT_EQ(asked[1], vb::runtime::Msg(vb::runtime::Text::p_VBIncludeZipFiles) + u'?');
    EXPECT_TRUE(notices.isEmpty());

    // Specifications that match nothing add nothing and say so.
    File("f3/d.xml");
    // Refresh is needed so the folder created after the listing appears in the left list.
    form->Refresh();
    WaitForListing();
    Child<QComboBox>("AdvOfficeComboBoxFileSpecs")->setCurrentText("*.htm;*.html");
    WaitForListing();
    // f3 holds only d.xml, so "*.htm;*.html" matches nothing. The set stays at five entries and
    // exactly one notice names the specification.
    Store({ "f3" });
    EXPECT_EQ(ChosenNames().size(), 5);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(QStringLiteral("*.htm;*.html")));
}

TEST_F(ChooseTextsWindow, CancellingTheQuestionStoresNothing)
{
    File("f1/a.txt");
    Make();
    // Declining the folder question leaves the set empty, even though f1 holds a file.
    answer = false;
    Store({ "f1" });
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(Chosen().Count(), 0);
}

TEST_F(ChooseTextsWindow, TheProgressWindowsStopEndsAStore)
{
    for (int i = 0; i < 20; ++i) {
        File(QStringLiteral("f1/a%1.txt").arg(i));
        File(QStringLiteral("f2/b%1.txt").arg(i));
    }
    Make();
    // A stop left at 2 before a store does not stop it: all 20 files of f1 are stored.
    vb::runtime::global_panic_state = 2; // left from an earlier stop: the next store runs
    Store({ "f1" });
    EXPECT_EQ(Chosen().Count(), 20);
    form->ClearAll();
    // The user chooses to stop in the progress window as soon as the store shows there.
    int shown = 0;
    // The second progress line sets the stop while f1 is being stored, so no file of f2 is added
    // and the total stays below 40.
    progressShown = [&shown] {
        if (++shown == 2) // the first folder's own line
            vb::runtime::global_panic_state = 2;
    };
    Store({ "f1", "f2" });
    progressShown = nullptr;
    // The panic state is global, so it is reset here to keep later tests unaffected.
    vb::runtime::global_panic_state = 0;
    for (const QString &name : ChosenNames())
        EXPECT_FALSE(name.startsWith("f2/")) << name;
    EXPECT_LT(Chosen().Count(), 40);
}

TEST_F(ChooseTextsWindow, ElapsedTimeIsShownAfterMoreThanFiveSeconds)
{
    File("one.txt");
    Make();
    // A step of 5000 leaves the status without the elapsed time; a step of 6000 puts text starting
    // with '(' in status panel 10.
    for (const auto &[seconds, shown] : { std::pair { 5, false }, std::pair { 6, true } }) {
        form->ClearAll();
        // The clock moves `seconds` between the store's start and its end.
        clock = 0;
        clockStep = seconds * 1000;
        Store({ "one.txt" });
        clockStep = 0;
        EXPECT_EQ(form->StatusText(10).startsWith(u'('), shown) << seconds;
        EXPECT_EQ(Chosen().Count(), 1);
    }
}

// The files are 10, 5 and 1 bytes long, so size order (c, a, b) differs from name order.
TEST_F(ChooseTextsWindow, SelectedListSortsByColumnsAndRestoresTheSelection)
{
    File("b.txt", "bbbbbbbbbb");
    File("a.txt", "aaaaa");
    File("c.txt", "c");
    Make();
    Store({ "a.txt", "b.txt", "c.txt" });
    auto *header = Stored()->horizontalHeader();
    // FileIndex takes the size, the folder and the name; a.txt is 5 bytes long. Its row is
    // selected before the clicks.
    SelectStoredRows({ Chosen().FileIndex(5, texts.path(), "a.txt") });
    const struct {
        int column;
        QStringList order;
    } clicks[] = {
        { 1, { "c.txt", "b.txt", "a.txt" } }, // first click on Filename: descending
        { 1, { "a.txt", "b.txt", "c.txt" } }, // again: ascending
        { 2, { "c.txt", "a.txt", "b.txt" } }, // Size keeps the direction: ascending
    };
    // After each click the one selected row must still be a.txt, wherever the sort moved it.
    for (const auto &c : clicks) {
        header->sectionClicked(c.column);
        EXPECT_EQ(ChosenNames(), c.order) << c.column;
        const auto rows = Stored()->selectionModel()->selectedRows();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(Chosen().Entry(rows[0].row()).filename, "a.txt");
    }
    // Clicking a row names it in the status bar.
    Stored()->clicked(Stored()->model()->index(1, 0));
    // After the size sort, row 1 is a.txt. The status shows the row number plus one, the count and
    // the full path.
    EXPECT_EQ(form->StatusText(10), "2/3: " + texts.path() + "/a.txt");
}

TEST_F(ChooseTextsWindow, SelectionIsNotRestoredInLongLists)
{
    Make();
    // 2000 entries are added straight to the set, bypassing the window, all under the folder "/t"
    // with sizes 1 to 2000.
    for (int i = 0; i < 2000; ++i) {
        TChosenFile_BaseRec r = TChosenFile_BaseRec::Zero();
        r.folder_index = -1;
        r.byte_size = i + 1;
        r.filename = QStringLiteral("f%1.txt").arg(i);
        Chosen().AddedAFile(r, "/t");
    }
    // A tool number that matches no set is ignored. The model is then told of the new rows, and
    // the tool is reselected so the list is rebuilt.
    form->ReloadChosenFiles(99); // ignored
    Stored()->model()->layoutChanged();
    form->SelectTool(form.get(), form->CurrentTool()); // refreshes the list
    SelectStoredRows({ 7 });
    // A size sort of this long list leaves nothing selected, unlike the three-row case above.
    Stored()->horizontalHeader()->sectionClicked(2);
    EXPECT_TRUE(Stored()->selectionModel()->selectedRows().isEmpty());
}

TEST_F(ChooseTextsWindow, ArchivesAreBrowsedAndStoredLevelByLevel)
{
    // The archive holds a top member, a folder entry, a member in that folder, and an archive
    // member named in.zip.
    MakeZip(texts.path() + "/c.zip",
        { { "a.txt", "top" }, { "d/", "" }, { "d/b.txt", "inner" }, { "in.zip", "PK" } });
    Make();
    form->findChild<QComboBox *>("AdvOfficeComboBoxFileSpecs")->setCurrentText("*.*");
    WaitForListing();
    SelectShell({ "c.zip" });
    Shell()->setCurrentIndex(Shell()->model()->index(Row("c.zip"), 0));
    // Opening the current zip item lists its top level, folders first: d, then the members in
    // their archive order.
    form->OpenSelectedItem();
    ASSERT_TRUE(form->InsideArchive());
    QStringList top;
    for (int i = 0; i < form->ShellList().Count(); ++i)
        top << form->ShellList().ItemRef(i).Shortname;
    EXPECT_EQ(top, (QStringList { "d", "a.txt", "in.zip" }));
    // Column 4 marks the inner archive and the archive's folder with different codes.
    EXPECT_EQ(Shell()->model()->index(Row("in.zip"), 4).data().toString(), "Z");
    EXPECT_EQ(Shell()->model()->index(Row("d"), 4).data().toString(), "ZF");
    // Storing a folder of the archive adds what is below it; a member adds itself.
    Store({ "d" });
    EXPECT_EQ(ChosenNames(), (QStringList { "c.zip/d/b.txt" }));
    Store({ "a.txt", "in.zip" });
    EXPECT_EQ(ChosenNames(), (QStringList { "c.zip/d/b.txt", "c.zip/a.txt" }));
    // Into the archive's folder and back out, level by level.
    Shell()->setCurrentIndex(Shell()->model()->index(Row("d"), 0));
    form->OpenSelectedItem();
    ASSERT_EQ(form->ShellList().Count(), 1);
    EXPECT_EQ(form->ShellList().ItemRef(0).Shortname, "b.txt");
    // The first Back returns to the archive's top level (three items). The second leaves the
    // archive, which starts a disk listing, hence the wait.
    form->Back();
    EXPECT_EQ(form->ShellList().Count(), 3);
    form->Back();
    EXPECT_FALSE(form->InsideArchive());
    WaitForListing();
    EXPECT_GE(Row("c.zip"), 0);
    // The whole archive: every member but the archive inside it.
    form->ClearAll();
    // Storing the whole archive gives every member except in.zip, a.txt first.
    Store({ "c.zip" });
    EXPECT_EQ(ChosenNames(), (QStringList { "c.zip/a.txt", "c.zip/d/b.txt" }));
}

TEST_F(ChooseTextsWindow, OkHandsTheSetToTheToolAndClosingTellsIt)
{
    File("one.txt");
    Make();
    const int tool = form->CurrentTool();
    // Ok hides the window and tells the tool. Even with nothing chosen, it writes the tool's
    // chosen-texts file with a count of 0.
    form->Ok(); // an empty set still gives a file and 0 texts
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(toolsTold, QList<int> { tool });
    EXPECT_EQ(vb::vbbuf::GetChosenTextsCount(tool), 0);
    EXPECT_TRUE(QFileInfo::exists(vb::vbbuf::GetChosenTextsFile(tool)));

    form->show();
    Store({ "one.txt" });
    form->Ok();
    EXPECT_EQ(vb::vbbuf::GetChosenTextsCount(tool), 1);
    // The saved file is read back with a fresh set for the same tool, and the full path comes back
    // intact.
    TVBFileDetails read(false, uint8_t(tool));
    EXPECT_EQ(read.ReadChosenFromFile(vb::vbbuf::GetChosenTextsFile(tool)), 1);
    ASSERT_EQ(read.Count(), 1);
    EXPECT_EQ(read.FullFilename(0), texts.path() + "/one.txt");

    // The tool reports a new choice: the window reads it back.
    form->ClearAll();
    form->ReloadChosenFiles(tool);
    EXPECT_EQ(Chosen().Count(), 1);
    // Another tool and back: an empty set.
    auto *tools = Child<QComboBox>("AdvOfficeComboBoxTool");
    const int other = tools->findData(vb::runtime::tool_tallier);
    // setCurrentIndex alone does not emit activated in Qt, so the signal is emitted by hand to run
    // the window's tool change.
    tools->setCurrentIndex(other);
    tools->activated(other);
    EXPECT_EQ(form->CurrentTool(), vb::runtime::tool_tallier);
    const int back = tools->findData(tool);
    tools->setCurrentIndex(back);
    tools->activated(back);
    // The test expects the original tool's set to be empty after switching away and back.
    EXPECT_EQ(Chosen().Count(), 0);
}

TEST_F(ChooseTextsWindow, RandomSelectionKeepsOnlyValidCounts)
{
    for (int i = 0; i < 5; ++i)
        File(QStringLiteral("t%1.txt").arg(i));
    Make();
    const struct {
        const char *answer;
        int count;
    } cases[] = { { "5", 5 }, { "0", 5 }, { "x", 5 }, { "6", 5 }, { "3", 3 }, { "1", 1 } };
    Store({ "t0.txt", "t1.txt", "t2.txt", "t3.txt", "t4.txt" });
    for (const auto &c : cases) {
        typed = QString::fromLatin1(c.answer);
        form->RandomSelection();
        EXPECT_EQ(Chosen().Count(), c.count) << c.answer;
    }
}

TEST_F(ChooseTextsWindow, RemovingRowsAndTheDeleteKey)
{
    for (int i = 0; i < 4; ++i)
        File(QStringLiteral("t%1.txt").arg(i));
    Make();
    Store({ "t0.txt", "t1.txt", "t2.txt", "t3.txt" });
    SelectStoredRows({ 1 });
    // Removes row 1 (t1) from the chosen set; the row that moves up into position 1 (t2) becomes
    // the selection.
    form->ClearSelected();
    EXPECT_EQ(ChosenNames(), (QStringList { "t0.txt", "t2.txt", "t3.txt" }));
    // The row now at the removed position is selected.
    ASSERT_EQ(Stored()->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(Stored()->selectionModel()->selectedRows()[0].row(), 1);
    Stored()->setFocus();
    // The Delete key, with the stored list focused, removes the selected row just as ClearSelected
    // does.
    QTest::keyClick(Stored(), Qt::Key_Delete);
    EXPECT_EQ(ChosenNames(), (QStringList { "t0.txt", "t3.txt" }));
    // Every row selected, or none: everything goes.
    Stored()->clearSelection();
    // With no row selected, ClearSelected empties the whole set.
    form->ClearSelected();
    EXPECT_EQ(Chosen().Count(), 0);
}

TEST_F(ChooseTextsWindow, SavingLeavesOutMissingFilesAndReloads)
{
    File("a.txt");
    File("b.txt");
    Make();
    Store({ "a.txt", "b.txt" });
    // Entry 1 is marked missing, so only one of the two files is saved.
    Chosen().SetWantedState(1, ws_missing);
    saveName = temp.path() + "/fav";
    form->SaveFavourites(false);
    EXPECT_EQ(notices.value(0), vb::runtime::Msgf(vb::runtime::Text::NFilesSaved, 1));
    ASSERT_TRUE(QFileInfo::exists(saveName + ".dat")); // the extension of favourites is added
    form->ClearAll();
    // The reload must name the file with its added extension, because the open hook returns
    // `saveName` as it is.
    saveName += ".dat";
    form->GetFavourites();
    EXPECT_EQ(ChosenNames(), QStringList { "a.txt" });
    EXPECT_EQ(notices.value(1), vb::runtime::Msgf(vb::runtime::Text::NFilesLoaded, 1));
    // A file that is not a set of chosen texts.
    saveName = File("plain.dat", "not a set");
    form->GetFavourites();
    EXPECT_TRUE(errors.isEmpty()); // a foreign file loads as an empty set
    saveName = temp.path() + "/missing.dat";
    form->GetFavourites();
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(ChooseTextsWindow, PlainListAndTheExistenceCheckFromTheSubFoldersBox)
{
    const QString a = File("a.txt"), b = File("b.txt");
    Make();
    // With nothing chosen, SaveList only gives the notice and writes no file.
    form->SaveList();
    EXPECT_EQ(notices, QStringList { vb::runtime::Msg(vb::runtime::Text::FirstChooseTexts) });
    Store({ "a.txt", "b.txt" });
    saveName = temp.path() + "/list.txt";
    form->SaveList();
    QFile f(saveName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The list is UTF-16LE: a two-byte byte-order mark, then each full path ended by CR LF. Each
    // 16-bit unit is two bytes, hence the halved size.
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                  (bytes.size() - 2) / 2),
        a + "\r\n" + b + "\r\n");
    // A click on the sub-folders box changes it and checks that the files still exist.
    QFile::remove(b);
    auto *box = Child<QCheckBox>("CheckBoxSubFolders");
    const bool was = box->isChecked();
    // The click toggles the box and checks the files on disk. b.txt was removed, so one entry is
    // left and the notice reports 1 of 2 present.
    box->click();
    EXPECT_NE(box->isChecked(), was);
    EXPECT_EQ(ChosenNames(), QStringList { "a.txt" });
    EXPECT_EQ(notices.last(), vb::runtime::Msgf(vb::runtime::Text::NFilesPresentOnDisk, 1, 2));
}

TEST_F(ChooseTextsWindow, ViewingOpensTheFirstInTheEditorAndAtMostTenInTheViewer)
{
    QStringList names;
    for (int i = 0; i < 12; ++i)
        names << QFileInfo(File(QStringLiteral("v%1.txt").arg(i, 2, 10, QLatin1Char('0'))))
                     .fileName();
    Make();
    Store(names);
    Stored()->setFocus();
    SelectStoredRows({ 0, 1, 2 });
    // With three rows selected, View(0) opens only the first in the editor hook.
    form->View(0);
    EXPECT_EQ(edited, QStringList { texts.path() + "/v00.txt" });
    Stored()->selectAll();
    form->View(1);
    EXPECT_EQ(started.size(), 10);
    EXPECT_TRUE(started[0].startsWith(QStringLiteral("%1 ").arg(vb::runtime::tool_filesviewer)));
}

TEST_F(ChooseTextsWindow, FormatTestOfUtf16FilesAsksNothingAfterwards)
{
    // The lengths are given explicitly because the content has zero bytes: 6 and 4 bytes, each
    // starting with a UTF-16LE byte-order mark.
    File("u1.txt",
        QByteArray("\xFF\xFE"
                   "a\0b\0",
            6));
    File("u2.txt",
        QByteArray("\xFF\xFE"
                   "c\0",
            4));
    Make();
    Store({ "u1.txt", "u2.txt" });
    asked.clear();
    // With only UTF-16 files, the format test asks one question (how deep to test) and records
    // UTF-16LE as the contents kind.
    form->TestFormat();
    EXPECT_EQ(asked.size(), 1); // only how deep to test
    EXPECT_EQ(Chosen().ContentsKind(0), fc_utf16le);
}

TEST_F(ChooseTextsWindow, FilesDroppedFromAFileManagerAreAdded)
{
    const QString a = File("a.txt"), b = File("sub/b.txt");
    Make();
    auto *data = new QMimeData;
    // The drop carries one file URL and one folder URL; the folder's file is added as well, giving
    // two entries.
    data->setUrls({ QUrl::fromLocalFile(a), QUrl::fromLocalFile(texts.path() + "/sub") });
    Stored()->model()->dropMimeData(data, Qt::CopyAction, -1, -1, {});
    // The model does not take ownership of dropped data, so the test deletes it. The count is
    // polled because adding may finish after the call returns.
    delete data;
    VB_EXPECT_EQ_EVENTUALLY(Chosen().Count(), 2, 2000);
}

TEST_F(ChooseTextsWindow, ItemsDraggedFromTheLeftListAreStored)
{
    File("a.txt");
    File("b.txt");
    Make();
    SelectShell({ "b.txt" });
    // mimeData returns a new object owned by the caller; the same bytes a drag would carry are
    // dropped on the right list.
    QMimeData *data = Shell()->model()->mimeData(Shell()->selectionModel()->selectedIndexes());
    EXPECT_TRUE(Stored()->model()->canDropMimeData(data, Qt::CopyAction, -1, -1, {}));
    Stored()->model()->dropMimeData(data, Qt::CopyAction, -1, -1, {});
    delete data;
    VB_EXPECT_EQ_EVENTUALLY(ChosenNames(), QStringList { "b.txt" }, 2000);
}

TEST_F(ChooseTextsWindow, SummaryOfTheChoice)
{
    File("a.txt");
    File("b.txt");
    File("sub/c.txt");
    Make();
    const QString tool = vb::runtime::Tool_Name(form->CurrentTool()) + ": ";
    using vb::runtime::Msgf;
    using vb::runtime::Text;
    // Summaries follow the count: none, a single name, a count in one folder, then a count of
    // files in a count of folders.
    EXPECT_EQ(form->Summary(), tool + vb::runtime::Msg(Text::p_VBNoTextsChosen));
    Store({ "a.txt" });
    EXPECT_EQ(form->Summary(), tool + "a.txt");
    Store({ "b.txt" });
    EXPECT_EQ(form->Summary(), tool + Msgf(Text::p_VBNmanyFilesInFolderX, 2, texts.path()));
    // Storing "sub" asks the folder question, which the fixture accepts; this adds c.txt from a
    // second folder.
    Store({ "sub" });
    EXPECT_EQ(form->Summary(), tool + Msgf(Text::p_VBNmanyFilesInDFolders, 3, 2));
}

TEST_F(ChooseTextsWindow, HighlightSelectsTheFilesOnly)
{
    File("a.txt");
    File("b.txt");
    File("sub/c.txt");
    Make();
    // The first Highlight selects the two files and not the folder; the second clears the
    // selection.
    form->Highlight();
    EXPECT_EQ(Shell()->selectionModel()->selectedRows().size(), 2);
    form->Highlight();
    EXPECT_TRUE(Shell()->selectionModel()->selectedRows().isEmpty());
}

TEST_F(ChooseTextsWindow, KeysDisplayStylesAndTheAdvancedPanel)
{
    File("sub/inner/a.txt");
    File("top.txt");
    Make();
    // The first showing opened the advanced panel; the button hides it again.
    auto *advanced = Child<QWidget>("PanelAdvanced");
    // The advanced panel starts open after the first showing, and one click on the button hides
    // it.
    EXPECT_TRUE(advanced->isVisible());
    Child<QPushButton>("btnAdvanced")->click();
    EXPECT_FALSE(advanced->isVisible());
    // Enter opens the selected folder, Backspace goes back up.
    Shell()->setFocus();
    Shell()->setCurrentIndex(Shell()->model()->index(Row("sub"), 0));
    QTest::keyClick(Shell(), Qt::Key_Return);
    WaitForListing();
    EXPECT_EQ(form->CurrentFolder(), texts.path() + "/sub");
    QTest::keyClick(Shell(), Qt::Key_Backspace);
    WaitForListing();
    EXPECT_EQ(form->CurrentFolder(), texts.path());
    // Ctrl+A selects the files, not the folders.
    QTest::keyClick(Shell(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Shell()->selectionModel()->selectedRows().size(), 1);
    // Display styles: icons and list share the model and the selection.
    auto *stack = Child<QStackedWidget>("StackShell");
    // Styles 0 to 2 all show the icon view, and style 3 shows the table. The icon view keeps the
    // table's selection, so top.txt is still the one selected row.
    for (int style : { 0, 1, 2 }) {
        form->SetDisplayStyle(style);
        EXPECT_EQ(stack->currentWidget()->objectName(), "ListView_ShellIcons") << style;
    }
    EXPECT_EQ(Child<QListView>("ListView_ShellIcons")->selectionModel()->selectedRows().size(), 1);
    form->SetDisplayStyle(3);
    EXPECT_EQ(stack->currentWidget()->objectName(), "ListView_Shell");
}

TEST(ChooseTextsLogic, RandomOrderKeepsFoldersInPlace)
{
    // A set and a list holding the same 20 files; the list also starts with two folders, counted
    // in `folders`.
    TVBFileDetails set(false, 1);
    TVBFileStringlist list;
    for (int i = 0; i < 2; ++i) {
        TVBFileItemRec folder;
        folder.ItemType = tf_folder;
        folder.Shortname = QStringLiteral("dir%1").arg(i);
        list.Add(folder.Shortname, folder);
        list.folders++;
    }
    for (int i = 0; i < 20; ++i) {
        TVBFileItemRec file;
        file.Shortname = QStringLiteral("f%1").arg(i);
        list.Add(file.Shortname, file);
        TChosenFile_BaseRec r = TChosenFile_BaseRec::Zero();
        r.folder_index = -1;
        r.filename = file.Shortname;
        r.byte_size = 1;
        set.AddedAFile(r, "/t");
    }
    // Two separate sources of randomness: the generator passed in and the set's own seed. The test
    // expects the two resulting orders to differ.
    std::mt19937_64 random(3);
    set.SetRandomSeed(5);
    ShuffleSetAndList(set, list, random);
    // The folders counted in `folders` keep their places at the head of the list; only the files
    // after them are shuffled.
    EXPECT_EQ(list.ItemRef(0).Shortname, "dir0");
    EXPECT_EQ(list.ItemRef(1).Shortname, "dir1");
    QStringList files, entries;
    for (int i = 2; i < list.Count(); ++i)
        files << list.ItemRef(i).Shortname;
    for (int i = 0; i < set.Count(); ++i)
        entries << set.Entry(i).filename;
    EXPECT_EQ(files.size(), 20);
    EXPECT_NE(files, entries); // both shuffled, independently
    files.sort();
    // No name occurs twice after the shuffle, so the 20 files are a permutation of the original
    // ones.
    EXPECT_EQ(files.removeDuplicates(), 0);
    EXPECT_EQ(set.sort_keys[0], sk_folder); // the primary key is put back
}

TEST(TextDates, DelicacyRoundingAndComposing)
{
    const struct {
        int delicacy, year, rounded;
    } rounding[] = { { 1, 1347, 1500 }, { 1, -1347, -1500 }, { 2, 1347, 1350 }, { 3, 1347, 1345 },
        { 4, 1347, 1347 } };
    for (const auto &r : rounding)
        EXPECT_EQ(RoundedYear(r.delicacy, r.year), r.rounded) << r.delicacy << " " << r.year;
    using vb::runtime::YearMonthDayToJulianAddingConst;
    // With hour 12, ComposedDate equals the Julian day from year, month and day for the first two
    // dates but is greater for 1 July 1500; the test expects exactly these three outcomes.
    EXPECT_EQ(ComposedDate(1500, 2, 30, 12), YearMonthDayToJulianAddingConst(1500, 2, 30));
    EXPECT_EQ(ComposedDate(999, 7, 1, 12), YearMonthDayToJulianAddingConst(999, 7, 1));
    EXPECT_GT(ComposedDate(1500, 7, 1, 12), YearMonthDayToJulianAddingConst(1500, 7, 1));
}

TEST_F(ChooseTextsWindow, DateWindowDatesSelectedTextsAndAutoDates)
{
    File("report.txt");
    File("other.txt");
    Make();
    Store({ "report.txt", "other.txt" });
    vb::vbbuf::SetTimeLinePlotBaseRounding(true);
    form->DateAndTime();
    TFormTextFileDateAndTime *dates = form->DateWindow();
    ASSERT_NE(dates, nullptr);
    auto *delicacy = dates->findChild<QComboBox *>("ComboBoxDelicacy");
    auto *year = dates->findChild<QSpinBox *>("SpinEditYear");
    // Year 1347 at delicacy index 4 disables month, day and hour and sets the month to 7. Setting
    // the index does not emit activated, so the signal is emitted by hand.
    year->setValue(1347);
    delicacy->setCurrentIndex(4);
    delicacy->activated(4);
    for (const char *name : { "SpinEditMonth", "SpinEditDay", "SpinEditHour" })
        EXPECT_FALSE(dates->findChild<QSpinBox *>(name)->isEnabled()) << name;
    EXPECT_EQ(dates->findChild<QSpinBox *>("SpinEditMonth")->value(), 7);
    // Change with nothing selected changes nothing.
    const double before = Chosen().Entry(0).text_date;
    Stored()->clearSelection();
    dates->Change();
    EXPECT_EQ(Chosen().Entry(0).text_date, before);
    // report.txt is 11 bytes long; its row is found by size, folder and name.
    const int row = Chosen().FileIndex(11, texts.path(), "report.txt");
    SelectStoredRows({ row });
    dates->Change();
    // The selected entry gets the date composed from the window's fields: 1347, month 7, day 1,
    // hour 12.
    EXPECT_EQ(Chosen().Entry(row).text_date, ComposedDate(1347, 7, 1, 12));
    // Auto-date: the name without its extension, a tab, the date.
    const QString list = File("dates.lst", "report\t1601-03-09\nother.txt\t1700\n");
    dates->findChild<QLineEdit *>("EditAutoDateFile")->setText(list);
    dates->AutoDate();
    EXPECT_EQ(Chosen().Entry(row).text_date, *vb::runtime::ParseUserDateAndTime("1601-03-09"));
    // The set has two entries, so the other one is at the remaining index.
    const int other = 1 - row;
    EXPECT_NE(Chosen().Entry(other).text_date, *vb::runtime::ParseUserDateAndTime("1700"));
}

TEST_F(ChooseTextsWindow, DroppingFilesOnTheNotepadTargetViewsThemAndTheMenusOfferContextHelp)
{
    File("a.txt");
    File("b.txt");
    Make();
    SelectShell({ QStringLiteral("b.txt") });
    Shell()->setFocus();
    auto *notepad = Child<QPushButton>("btnNotepad");
    QMimeData *data = Shell()->model()->mimeData(Shell()->selectionModel()->selectedRows());
    ASSERT_NE(data, nullptr);
    // The drag-enter and drop events are sent straight to the notepad button with the left list's
    // data, without a real mouse drag.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(notepad, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(notepad, &drop);
    // The dropped file goes to the editor hook.
    EXPECT_EQ(edited, QStringList { texts.path() + "/b.txt" });
    delete data;

    // Both context menus must offer an item whose text is "Context help".
    for (const char *menu : { "PopupMenuShell", "PopupMenuStored" }) {
        QStringList captions;
        for (QAction *a : Child<QMenu>(menu)->actions())
            captions << a->text();
        EXPECT_TRUE(captions.contains(QStringLiteral("Context help"))) << menu;
    }
}
