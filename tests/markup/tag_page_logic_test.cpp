/*
 * Drives the tag-page logic through a recording environment in which each callback appends a short
 * string to a log, so a test can compare the exact order of calls that a button press or a custom
 * set produces. Lists are written into a private user folder, and the swap folder is a second
 * temporary folder where a load leaves its compiled list. The tests cover loading and clearing a
 * keep list, the cut-off of long reports, applying a custom tag set, and mapping combo items back
 * to list indexes.
 */
#include "markup/tag_page_logic.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vb::markup;

namespace
{

// Holds two temporary folders, the call log, copies of each shown report and the value that
// setWanted returns. It must outlive any page built from env(), because every callback captures
// this.
struct Recorder {
    QTemporaryDir temp, user;
    std::vector<QString> calls;
    std::vector<TagLoadReport> reports;
    // Returned by setWanted. A test sets it to false so the page sees an unchanged wanted count.
    bool wantedChanges = true;

    // Each callback logs its arguments with the list kind as its integer value, so expected logs
    // show Keep as 0, Exclude as 1 and Entities as 2.
    TagPageEnvironment env()
    {
        TagPageEnvironment e;
        e.tempFolder = temp.path();
        e.hooks.silent = true;
        const auto name = [](TagListKind k) { return QString::number(int(k)); };
        e.setModified = [this, name](TagListKind k, bool m) {
            calls.push_back("modified " + name(k) + (m ? " yes" : " no"));
            return true;
        };
        e.setFilename = [this, name](TagListKind k, const QString &f) {
            // Only the file name is logged, so expected logs do not depend on the temporary
            // folder's path.
            calls.push_back("file " + name(k) + " " + QFileInfo(f).fileName());
            return true;
        };
        e.setWanted = [this, name](TagListKind k, int n) {
            calls.push_back("wanted " + name(k) + " " + QString::number(n));
            return wantedChanges;
        };
        e.tellTools = [this] { calls.push_back("233"); };
        // The report is copied line by line, and each colour holder is rebuilt from its rec, so
        // the stored copy holds its own objects rather than the page's.
        e.showReport = [this](const TagLoadReport &r) {
            calls.push_back("report");
            TagLoadReport copy;
            copy.message = r.message;
            for (int i = 0; i < r.lines.Count(); ++i)
                copy.lines.AddObject(
                    r.lines.Strings(i), std::make_unique<TColoursHolder>(r.lines.Objects(i)->rec));
            reports.push_back(std::move(copy));
        };
        e.showFilename = [this, name](TagListKind k, const QString &f) {
            calls.push_back("edit " + name(k) + " " + QFileInfo(f).fileName());
        };
        e.showIgnoreString = [this](const QString &s) { calls.push_back("ignore " + s); };
        e.showHeaderString = [this](const QString &s) { calls.push_back("header " + s); };
        e.postCustomTagsApplied = [this] { calls.push_back("562"); };
        e.storeTagsPage = [this] { calls.push_back("store"); };
        return e;
    }
    // Writes the bytes under the user folder and returns the full path for the page to load.
    QString file(const QString &name, const QByteArray &bytes)
    {
        QFile f(user.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
};

} // namespace

TEST(TagsPageLogic, LoadThenClear)
{
    Recorder rec;
    TTagsPageLogic page(rec.env());
    // A list with nothing loaded offers Load; once entries are loaded the caption reads "(n)
    // Clear".
    EXPECT_EQ(page.Caption(TagListKind::Keep), "Load");
    // A missing file still marks the list modified, but it sets no file name, shows no report and
    // leaves the list null.
    page.LoadButtonClick(TagListKind::Keep, rec.user.filePath("missing.tag"));
    EXPECT_EQ(rec.calls, (std::vector<QString> { "modified 0 yes" }));
    EXPECT_EQ(page.List(TagListKind::Keep), nullptr);

    rec.calls.clear();
    const QString keep = rec.file("keep.tag",
        "<p> /description \"para\", </p>, abc, "
        "<m> /play media /colour=\"red on white\"");
    // The list holds three entries, <p>, </p> and <m>, and the report also counts one unusual
    // line. The log fixes the order: modified, file name, report, wanted count, then the tools
    // marker.
    page.LoadButtonClick(TagListKind::Keep, keep);
    EXPECT_EQ(rec.calls,
        (std::vector<QString> {
            "modified 0 yes", "file 0 keep.tag", "report", "wanted 0 3", "233" }));
    EXPECT_EQ(page.Caption(TagListKind::Keep), "(3) Clear");
    // A successful load also writes the compiled swap file into the temp folder.
    EXPECT_TRUE(QFile::exists(rec.temp.filePath("tags_to_keep.dat")));
    ASSERT_EQ(rec.reports.size(), 1u);
    const TagLoadReport &report = rec.reports[0];
    EXPECT_EQ(report.message, "Tag file: 3 entries found");
    ASSERT_EQ(report.lines.Count(), 4);
    // The report opens with a heading that counts unusual lines, followed by one line per entry:
    // the quoted tag, a tab, its description and, for paired tags, on or off with the partner tag.
    EXPECT_EQ(report.lines.Strings(0), "Unusual lines: (1)");
    EXPECT_EQ(report.lines.Objects(0)->textColour(), 0);
    EXPECT_EQ(report.lines.Objects(0)->backgroundColour(), 0x00FFFF);
    EXPECT_EQ(report.lines.Strings(1), "\"<p>\"\tpara (on; off = </p>)");
    EXPECT_EQ(report.lines.Strings(2), "\"</p>\"\t (off; on = <p>)");
    EXPECT_EQ(report.lines.Strings(3), "\"<m>\"\t ");
    EXPECT_EQ(report.lines.Objects(3)->textColour(), -2); // media: drawn with its icon
    EXPECT_EQ(report.lines.Objects(3)->backgroundColour(), 0xFFFFFF);

    rec.calls.clear();
    rec.wantedChanges = false; // unchanged count: the tools are not told
    // A second click while the caption shows a count clears the list instead of reloading it:
    // wanted drops to 0 and the caption returns to Load.
    page.LoadButtonClick(TagListKind::Keep, keep);
    EXPECT_EQ(rec.calls, (std::vector<QString> { "modified 0 yes", "wanted 0 0" }));
    EXPECT_EQ(page.Caption(TagListKind::Keep), "Load");
    EXPECT_EQ(page.List(TagListKind::Keep), nullptr);
}

TEST(TagsPageLogic, ReportLimits)
{
    // These lists are built directly, without a page, only to feed the static BuildReport.
    TTagsToKeepList keep(0, 0, QString());
    TTagsToDeleteList del(0, 0, QString());
    TTagsToTranslateList ents(0, 0, QString());
    QByteArray keepText, delText, entText;
    // 1002 keep tags and 202 exclude and entity lines, enough that each report reaches its
    // cut-off.
    for (int i = 0; i < 1002; ++i)
        keepText += "<t" + QByteArray::number(i) + ">\n";
    for (int i = 0; i < 202; ++i) {
        delText += "<d" + QByteArray::number(i) + ">*</d>\n";
        entText += "&e" + QByteArray::number(i) + "; x\n";
    }
    keep.ReadFromUserBytes(keepText, "k");
    del.ReadFromUserBytes(delText, "d");
    ents.ReadFromUserBytes(entText, "e");
    // Both capped reports end with a "..." line: at index 1001 for keep, and at index 201 for
    // exclude and entities.
    const auto keepReport = TTagsPageLogic::BuildReport(TagListKind::Keep, keep);
    ASSERT_EQ(keepReport.lines.Count(), 1002);
    EXPECT_EQ(keepReport.lines.Strings(1001), "...");
    const auto delReport = TTagsPageLogic::BuildReport(TagListKind::Exclude, del);
    ASSERT_EQ(delReport.lines.Count(), 202);
    // Exclude lines show the tag pattern as written, and entity lines show "name = replacement".
    EXPECT_EQ(delReport.lines.Strings(0), "<d0>*</d>");
    EXPECT_EQ(delReport.lines.Strings(201), "...");
    const auto entReport = TTagsPageLogic::BuildReport(TagListKind::Entities, ents);
    EXPECT_EQ(entReport.message, "Tags to translate: 202 entries found");
    ASSERT_EQ(entReport.lines.Count(), 202);
    EXPECT_EQ(entReport.lines.Strings(0), "&e0; = x");
}

TEST(TagsPageLogic, ApplyingACustomSet)
{
    Recorder rec;
    TTagsPageLogic page(rec.env());
    // ents.tag is written but not loaded. The set names it by its bare file name, which is looked
    // up in the folder passed to ApplyCustomTagSet.
    rec.file("ents.tag", "&gt; >");
    const QString keep = rec.file("keep.tag", "<b>");
    // Keep is preloaded so that applying the set has to clear it first.
    page.LoadButtonClick(TagListKind::Keep, keep);
    rec.calls.clear();
    rec.reports.clear();

    TCustomTagArray set;
    set[tct_name] = "set";
    set[tct_translate_file] = "ents.tag";
    set[tct_tag_file] = "keep.tag";
    set[tct_tag_exclude_file] = "missing.tag";
    set[tct_ignore_string] = "<*>";
    set[tct_header_string] = "</teiHeader>";
    // Applying a set loads its lists without showing any report, and AutoLoadingCustomTagFiles is
    // false again afterwards.
    page.ApplyCustomTagSet(set, rec.user.path());
    EXPECT_TRUE(rec.reports.empty());
    EXPECT_FALSE(page.AutoLoadingCustomTagFiles);
    // For entities, keep and exclude in that order, the set's file name is stored and shown in the
    // edit box, then loaded as a button press would load it. After the lists come the ignore and
    // header strings, the postCustomTagsApplied marker and storing the page.
    const std::vector<QString> expected { "modified 0 yes", "wanted 0 0",
        "233", // keep list cleared
        "file 2 ents.tag", "edit 2 ents.tag", // entities first
        "modified 2 yes", "file 2 ents.tag", "wanted 2 1", "233", "file 0 keep.tag",
        "edit 0 keep.tag", "modified 0 yes", "file 0 keep.tag", "wanted 0 1", "233",
        "file 1 missing.tag", "edit 1 missing.tag", // named, not loaded
        "ignore <*>", "header </teiHeader>", "562", "store" };
    EXPECT_EQ(rec.calls, expected);
    EXPECT_EQ(page.Caption(TagListKind::Entities), "(1) Clear");
    EXPECT_EQ(page.Caption(TagListKind::Exclude), "Load");
}

TEST(TagsPageLogic, ComboSkipsUnnamedSetsWithoutShiftingIndexes)
{
    // The unnamed set b is left out of the combo, but listIndex keeps each shown item's position
    // in the full list. ItemOf maps list index 2 to combo item 1, and maps the hidden index 1 to
    // -1.
    TCustomTagList list;
    TCustomTagArray a, b, c;
    a[tct_name] = "first";
    c[tct_name] = "third";
    list.Add(a);
    list.Add(b);
    list.Add(c);
    const CustomTagComboItems items = CustomTagComboContent(list);
    EXPECT_EQ(items.names, (QStringList { "first", "third" }));
    EXPECT_EQ(items.listIndex, (std::vector<int> { 0, 2 }));
    EXPECT_EQ(items.ItemOf(2), 1);
    EXPECT_EQ(items.ItemOf(1), -1);
}
