/*
 * Checks the customisable-menu catalogue of TDataModuleVerbarium against TableStore, which keeps
 * shortcuts, popup marks and checked states in plain containers so that each rule can be tested
 * without the shared buffer. Each test builds the module on a store and fills
 * CustomisableMenuItems and PopupMenuItems from it, through SetUpCustomisableMenus or
 * UpdateAllMenuShortCutsFromTextbuf. It then checks captions, sort order, shortcut conflicts,
 * right-click choices, shortcut text and undo/redo captions. The last test swaps the table for the
 * store from MakeSharedMenuSettingsStore, to check that the buffer's default shortcuts fit the
 * catalogue.
 */
#include "controller/menu_catalogue.h"

#include "test_session.h"
#include "vbbuf/vbbuf.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace vb::controller;

namespace
{

// The menu settings as a plain table, so that the rules can be checked without the buffer.
class TableStore final : public MenuSettingsStore
{
public:
    // Shortcut per tag; a tag absent from the map reads as 0, the value ShortCutToText prints as
    // an empty string.
    std::map<int, std::uint16_t> shortcuts;
    // Tags marked for the right-click menu, and tags whose items read as checked; being in the set
    // is the whole state.
    std::set<int> popup, checked;
    std::uint16_t GetMenuShortcut(int tag) override
    {
        // The count comes first so that a read never adds an entry through operator[].
        return shortcuts.count(tag) ? shortcuts[tag] : 0;
    }
    bool SetMenuShortcut(int tag, std::uint16_t s) override
    {
        // Every value is stored, 0 included, and success is always reported, so any refusal seen
        // in the tests comes from the module's own rules.
        shortcuts[tag] = s;
        return true;
    }
    bool GetPopupMenuTagInUse(int tag) override { return popup.count(tag) > 0; }
    bool SetPopupMenuTagInUse(int tag, bool inUse) override
    {
        // Inserting a tag twice or erasing an absent tag leaves the set as it was.
        inUse ? (void)popup.insert(tag) : (void)popup.erase(tag);
        return true;
    }
    void ClearPopupMenuTagsInUse() override { popup.clear(); }
    // There is no setter, so checked states come only from what a test puts in the set.
    bool GetMenuItemChecked(int tag) override { return checked.count(tag) > 0; }
};

// A modifier flag ORed with the letter's code, the form ShortCutToText prints as "Ctrl+O".
const std::uint16_t kCtrlO = kShortcutCtrl | 'O';

} // namespace

TEST(MenuCatalogue, EveryCustomisableTagHasOneItemWithItsOwnCaption)
{
    TableStore store;
    TDataModuleVerbarium module(store);
    module.SetUpCustomisableMenus();
    const auto &tags = CustomisableMenuTags();
    // The catalogue's tag list must hold exactly this many tags, and the module must build one
    // item per tag.
    EXPECT_EQ(tags.size(), 136u); // the listed ranges
    EXPECT_EQ(module.CustomisableMenuItems.Count(), static_cast<int>(tags.size()));
    // Captions are lowered first, so two captions that differ only in case collapse into one and
    // make the size check fail.
    std::set<QString> captions;
    for (int i = 0; i < module.CustomisableMenuItems.Count(); ++i)
        captions.insert(module.CustomisableMenuItems.at(i).Caption().toLower());
    EXPECT_EQ(captions.size(), tags.size()) << "captions must tell the items apart";

    // Tags spread across the catalogue, each paired with the exact caption
    // TagToCustomisableMenuCaption must return.
    const std::map<int, QString> fixed
        = { { 1, "Save" }, { 3, "Open..." }, { 12, "Delete" }, { 22, "Copy" },
              { 50, "Dazazevance" }, { 60, "Colours" }, { 61, "Font" }, { 62, "Language" },
              { 63, "Folders" }, { 64, "Tags" }, { 69, "Choose texts" }, { 80, "Status bar" },
              { 81, "Main Toolbar" }, { 82, "Undo" }, { 83, "Redo" }, { 91, "Exit" },
              { 103, "Context Help" }, { 107, "per million" }, { 145, "About and Memory" } };
    for (const auto &[tag, caption] : fixed)
        EXPECT_EQ(module.TagToCustomisableMenuCaption(tag), caption) << tag;
    EXPECT_EQ(module.TagToCustomisableMenuCaption(9), ""); // not customisable
    EXPECT_EQ(module.GetAMainMenuCaptionByTag(16), "Recent Files");
    // The last entry of the main menu is the item of tag 145.
    EXPECT_EQ(module.mainMenu()[module.mainMenu().size() - 1].caption, "About and Memory");
}

TEST(MenuCatalogue, ListIsSortedByMenuThenCaptionAndSkipsPlaceholders)
{
    TableStore store;
    // The stored state is set before the setup call, so SetUpCustomisableMenus reads tag 80 as
    // checked and tags 22 and 3 as popup items.
    store.checked = { 80 };
    store.popup = { 22, 3 };
    TDataModuleVerbarium module(store);
    module.SetUpCustomisableMenus();
    const auto &list = module.CustomisableMenuItems;
    // Neighbours are compared as parent caption, tab, caption, without case. A tab sorts below
    // letters, so "Edit" items come before "Editor" items and cannot interleave with them.
    for (int i = 1; i < list.Count(); ++i) {
        const QString a = list.at(i - 1).ParentCaption() + "\t" + list.at(i - 1).Caption();
        const QString b = list.at(i).ParentCaption() + "\t" + list.at(i).Caption();
        EXPECT_LE(a.compare(b, Qt::CaseInsensitive), 0) << a.toStdString();
    }
    // Tag 22 sits twice in the menu: as "Copy" and as an "o" placeholder; only one counts.
    EXPECT_EQ(list.at(list.TagIndexOf(22)).Caption(), "Copy");
    EXPECT_TRUE(module.ItemByTag(80)->checked);
    // Two popup marks give exactly two popup items, so the placeholder copy of tag 22 adds none.
    EXPECT_EQ(module.PopupMenuItems.Count(), 2);
    // "COPY" finds the "Copy" item, so caption lookup ignores case; -1 signals that no caption
    // matched.
    EXPECT_EQ(list.TagIndexOfACaption("COPY"), 22);
    EXPECT_EQ(list.TagIndexOfACaption("no such item"), -1);
}

TEST(MenuCatalogue, ShortcutConflictRule)
{
    TableStore store;
    std::vector<QString> messages;
    // The callback receives each message the module would show, which lets the test count and read
    // the conflict reports.
    TDataModuleVerbarium module(store, [&](const QString &m) { messages.push_back(m); });
    module.SetUpCustomisableMenus();
    // This overload takes tag and caption; the one below takes both from an item reference.
    ASSERT_TRUE(module.TryToSetAShortCut(3, "Open...", kCtrlO));
    EXPECT_EQ(module.ItemByTag(3)->shortcut, kCtrlO);

    // "Copy" may not take the shortcut that "Open..." has; the table stays as it was.
    EXPECT_FALSE(module.TryToSetAShortCut(*module.ItemByTag(22), kCtrlO));
    EXPECT_EQ(store.GetMenuShortcut(22), 0);
    // There is exactly one message, and it names the shortcut as text and both captions involved.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains("Ctrl+O"));
    EXPECT_TRUE(messages[0].contains("Copy"));
    EXPECT_TRUE(messages[0].contains("Open..."));

    // Giving it again to "Open..." itself is accepted; clearing a shortcut is never a conflict.
    EXPECT_TRUE(module.TryToSetAShortCut(3, "Open...", kCtrlO));
    EXPECT_TRUE(module.TryToSetAShortCut(22, "Copy", 0));
    // Neither the reassignment nor the clearing added a message.
    EXPECT_EQ(messages.size(), 1u);

    // UpdateAllMenuShortCutsFromTextbuf gives every item the stored shortcut.
    store.shortcuts[61] = kShortcutCtrl | kShortcutShift | 'F';
    module.UpdateAllMenuShortCutsFromTextbuf();
    EXPECT_EQ(module.ItemByTag(61)->shortcut, kShortcutCtrl | kShortcutShift | 'F');
}

TEST(MenuCatalogue, RightClickChoices)
{
    TableStore store;
    TDataModuleVerbarium module(store);
    module.SetUpCustomisableMenus();
    // Set after setup to stand for an earlier right-click choice, which SetRightClickMenuItems
    // must clear.
    store.popup = { 200 };
    // Entries are matched after trimming spaces and cutting at a colon, as "  Save  " and "Copy:
    // ..." show; "nothing of ours" matches no caption.
    QStringList choices = { "Copy: and further text", "  Save  ", "nothing of ours", "Font",
        "Language", "Folders", "Tags", "Exit", "Cut", "Paste", "Delete" };
    ASSERT_EQ(choices.size(), 11);
    module.SetRightClickMenuItems(choices);
    EXPECT_TRUE(store.popup.count(22)); // "Copy" before the colon
    EXPECT_TRUE(store.popup.count(1));
    EXPECT_FALSE(store.popup.count(200)); // earlier marks cleared
    EXPECT_TRUE(store.popup.count(18)); // the tenth entry
    EXPECT_FALSE(store.popup.count(12)); // the eleventh is past the limit
    EXPECT_EQ(store.popup.size(), 9u); // ten entries, one naming no item
    EXPECT_EQ(module.PopupMenuItems.Count(), 9);
}

TEST(MenuCatalogue, ShortcutTextRoundTrips)
{
    // Each code must print as its text and parse back to the same code; the plain key codes 0x70,
    // 0x7B and 0x2E appear here as F1, F12 and Del.
    const std::pair<std::uint16_t, const char *> cases[] = {
        { kShortcutCtrl | 'S', "Ctrl+S" },
        { 0x70, "F1" },
        { kShortcutShift | kShortcutCtrl | 0x2E, "Shift+Ctrl+Del" },
        { kShortcutAlt | '5', "Alt+5" },
        { 0x7B, "F12" },
    };
    for (auto [code, text] : cases) {
        EXPECT_EQ(ShortCutToText(code), text);
        EXPECT_EQ(TextToShortCut(text), code);
    }
    // Parsing ignores the case of the text; a missing key or an unknown modifier yields 0.
    EXPECT_EQ(TextToShortCut("ctrl+s"), kShortcutCtrl | 'S');
    EXPECT_EQ(TextToShortCut("Ctrl+"), 0);
    EXPECT_EQ(TextToShortCut("Hyper+Q"), 0);
    EXPECT_EQ(ShortCutToText(0), "");
}

TEST(MenuCatalogue, UndoRedoCaptions)
{
    TableStore store;
    TDataModuleVerbarium module(store);
    // No setup call comes first: ItemByTag finds items 82 and 83 from construction alone, and the
    // description joins the caption after "&Undo ".
    module.HandleUnOrRedoAction(true, "deletion", true);
    EXPECT_EQ(module.ItemByTag(82)->caption, "&Undo deletion");
    EXPECT_TRUE(module.ItemByTag(82)->enabled);
    // A reset gives the bare caption back and leaves the redo item disabled.
    module.ResetUnOrRedoActions();
    EXPECT_EQ(module.ItemByTag(82)->caption, "&Undo");
    EXPECT_FALSE(module.ItemByTag(83)->enabled);
}

TEST(MenuCatalogue, SharedBufferDefaultsFitTheCatalogue)
{
    vb::test::TestSession session;
    // Detaching before the defaults are set and again at the end keeps this test's buffer state
    // apart from other tests.
    vb::vbbuf::DetachVbbufSharing();
    vb::vbbuf::SetMenuCurrentShortcutsToDefaultValues();
    // This store reads from the buffer, so the module sees the defaults set just above.
    auto store = MakeSharedMenuSettingsStore();
    TDataModuleVerbarium module(*store);
    module.UpdateAllMenuShortCutsFromTextbuf();
    EXPECT_EQ(ShortCutToText(module.ItemByTag(1)->shortcut), "Ctrl+S");
    EXPECT_EQ(ShortCutToText(module.ItemByTag(103)->shortcut), "F1");
    // Every default shortcut belongs to an item of the catalogue and to no other tag.
    const auto defaults = vb::vbbuf::DefaultMenuShortcuts();
    std::set<std::uint16_t> seen;
    // Tags run from 0 through kLastShortcutTag; a zero entry means no default and is skipped.
    for (int tag = 0; tag <= kLastShortcutTag; ++tag) {
        if (!defaults[tag])
            continue;
        EXPECT_FALSE(module.TagToCustomisableMenuCaption(tag).isEmpty()) << tag;
        // set::insert reports false for a repeat, so one shortcut given to two tags fails here.
        EXPECT_TRUE(seen.insert(defaults[tag]).second) << tag;
    }
    // The right-click choices reach the buffer.
    module.SetRightClickMenuItems({ "Save", "Font" });
    EXPECT_TRUE(vb::vbbuf::GetPopupMenuTagInUse(61));
    EXPECT_FALSE(vb::vbbuf::GetPopupMenuTagInUse(22));
    vb::vbbuf::DetachVbbufSharing();
}
