/*
 * Turns stored 16-bit shortcut codes into text and back, lists which menu tags are customisable,
 * builds the fixed main-menu catalogue, and keeps the menu module that ties these to a settings
 * store. A shortcut code holds a key code in its low 13 bits, with Shift, Ctrl and Alt as the top
 * three bits. TDataModuleVerbarium owns the menu items, and its holder lists only point into that
 * vector. SetUpCustomisableMenus must therefore run before captions or right-click choices are
 * looked up. Every read and write of shortcuts, checks and right-click tags goes through the
 * MenuSettingsStore the module was given.
 */
#include "controller/menu_catalogue.h"

#include "runtime/texts.h"
#include "vbbuf/vbbuf.h"

#include <algorithm>
#include <set>

namespace vb::controller
{

// ---- Shortcut text ------------------------------------------------------------------------

namespace
{

struct NamedKey {
    std::uint16_t code;
    const char *name;
};

// Key codes of the stored tables that have names of their own.
const NamedKey kNamedKeys[] = {
    { 0x08, "BkSp" },
    { 0x09, "Tab" },
    { 0x0D, "Enter" },
    { 0x1B, "Esc" },
    { 0x20, "Space" },
    { 0x21, "PgUp" },
    { 0x22, "PgDn" },
    { 0x23, "End" },
    { 0x24, "Home" },
    { 0x25, "Left" },
    { 0x26, "Up" },
    { 0x27, "Right" },
    { 0x28, "Down" },
    { 0x2D, "Ins" },
    { 0x2E, "Del" },
    { 0x6A, "Num *" },
    { 0x6B, "Num +" },
    { 0x6D, "Num -" },
    { 0xBA, ";" },
    { 0xBB, "=" },
    { 0xBC, "," },
    { 0xBD, "-" },
    { 0xBE, "." },
    { 0xBF, "/" },
    { 0xC0, "`" },
    { 0xDB, "[" },
    { 0xDC, "\\" },
    { 0xDD, "]" },
    { 0xDE, "'" },
};

// Letters and digits name themselves; 0x70 to 0x87 become F1 to F24 (0x7B gives F12); 0x60 to 0x69
// become Num 0 to Num 9; the table covers the rest. An unknown code gives an empty name, which
// makes ShortCutToText return nothing.
QString keyName(std::uint16_t key)
{
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        return QString(QChar(key));
    if (key >= 0x70 && key <= 0x87)
        return QStringLiteral("F%1").arg(key - 0x70 + 1);
    if (key >= 0x60 && key <= 0x69)
        return QStringLiteral("Num %1").arg(key - 0x60);
    for (const NamedKey &k : kNamedKeys)
        if (k.code == key)
            return QString::fromLatin1(k.name);
    return {};
}

// Reverses keyName and ignores case. A single character is tried first as a letter or digit, so
// "f" gives 'F' while "F5" gives 0x70 + 4 = 0x74; F numbers outside 1 to 24 fall through and end
// as 0.
std::uint16_t keyFromName(const QString &name)
{
    if (name.size() == 1) {
        const QChar c = name.at(0).toUpper();
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))
            return c.unicode();
    }
    if (name.size() >= 2 && name.at(0).toUpper() == u'F') {
        bool ok = false;
        const int n = name.mid(1).toInt(&ok);
        if (ok && n >= 1 && n <= 24)
            return static_cast<std::uint16_t>(0x70 + n - 1);
    }
    for (int d = 0; d <= 9; ++d)
        if (name.compare(QStringLiteral("Num %1").arg(d), Qt::CaseInsensitive) == 0)
            return static_cast<std::uint16_t>(0x60 + d);
    for (const NamedKey &k : kNamedKeys)
        if (name.compare(QString::fromLatin1(k.name), Qt::CaseInsensitive) == 0)
            return k.code;
    // The long spellings are accepted too, but keyName writes the short ones, so "Delete" reads
    // back as "Del".
    if (name.compare(QLatin1String("Delete"), Qt::CaseInsensitive) == 0)
        return 0x2E;
    if (name.compare(QLatin1String("Insert"), Qt::CaseInsensitive) == 0)
        return 0x2D;
    if (name.compare(QLatin1String("Escape"), Qt::CaseInsensitive) == 0)
        return 0x1B;
    return 0;
}

} // namespace

QString ShortCutToText(std::uint16_t shortcut)
{
    // The mask 0x1FFF keeps the low 13 bits, below the Shift bit 8192, so modifier bits never leak
    // into the key.
    const std::uint16_t key = shortcut & 0x1FFF;
    const QString name = keyName(key);
    // A code whose key has no name gives empty text even when modifier bits are set.
    if (shortcut == 0 || name.isEmpty())
        return {};
    // Modifiers are always written in the order Shift, Ctrl, Alt, whatever order TextToShortCut
    // read them in.
    QString text;
    if (shortcut & kShortcutShift)
        text += QLatin1String("Shift+");
    if (shortcut & kShortcutCtrl)
        text += QLatin1String("Ctrl+");
    if (shortcut & kShortcutAlt)
        text += QLatin1String("Alt+");
    return text + name;
}

std::uint16_t TextToShortCut(const QString &text)
{
    QString rest = text.trimmed();
    std::uint16_t modifiers = 0;
    // Prefixes are stripped in any order, and passes repeat until none matches. "Ctrl+Shift+S"
    // loses Ctrl+ in the first pass and Shift+ in the second, leaving "S" = 0x53, so the result is
    // 0x53 | 0x2000 | 0x4000 = 0x6053.
    for (;;) {
        struct {
            const char *prefix;
            std::uint16_t bit;
        } const mods[] = { { "Shift+", kShortcutShift }, { "Ctrl+", kShortcutCtrl },
            { "Alt+", kShortcutAlt } };
        bool found = false;
        for (const auto &m : mods)
            if (rest.size() > int(qstrlen(m.prefix))
                && rest.startsWith(QLatin1String(m.prefix), Qt::CaseInsensitive)) {
                modifiers |= m.bit;
                rest = rest.mid(int(qstrlen(m.prefix)));
                found = true;
            }
        if (!found)
            break;
    }
    const std::uint16_t key = keyFromName(rest);
    // Modifiers without a known key give 0, not a bare modifier code.
    return key ? static_cast<std::uint16_t>(key | modifiers) : 0;
}

// ---- The catalogue ------------------------------------------------------------------------

const std::vector<int> &CustomisableMenuTags()
{
    // Built once, on first use. The ranges are inclusive and listed in rising order, so the vector
    // comes out sorted, which std::binary_search in IsCustomisableMenuTag relies on.
    static const std::vector<int> tags = [] {
        const std::pair<int, int> ranges[] = { { 0, 8 }, { 10, 15 }, { 17, 26 }, { 28, 55 },
            { 59, 66 }, { 69, 70 }, { 72, 72 }, { 77, 87 }, { 89, 91 }, { 95, 101 }, { 103, 108 },
            { 110, 112 }, { 114, 121 }, { 126, 127 }, { 130, 131 }, { 141, 145 }, { 150, 150 },
            { 164, 164 }, { 166, 167 }, { 170, 170 }, { 175, 184 }, { 186, 186 }, { 194, 194 },
            { 196, 201 }, { 235, 235 }, { 240, 240 } };
        std::vector<int> t;
        for (auto [from, to] : ranges)
            for (int tag = from; tag <= to; ++tag)
                t.push_back(tag);
        return t;
    }();
    return tags;
}

bool IsCustomisableMenuTag(int tag)
{
    const auto &tags = CustomisableMenuTags();
    return std::binary_search(tags.begin(), tags.end(), tag);
}

std::vector<TMenuItem> MainMenuLayout()
{
    struct Row {
        int tag;
        const char *caption;
    };
    struct Menu {
        int tag;
        const char *caption;
        std::vector<Row> items;
    };
    // Tag -1 marks a separator. Menus carry tags beyond the customisable set.
    const std::vector<Menu> menus = {
        { 209, "&File",
            { { 0, "&New..." }, { 3, "&Open..." }, { 89, "Reopen Last File" },
                { 16, "Recent Files" }, { -1, "-" }, { 1, "&Save" }, { 2, "Save &As..." },
                { 7, "Save as Text..." }, { 8, "Save as Excel..." }, { 11, "Export as HTML..." },
                { 13, "Save as XML..." }, { 14, "Save Selection As..." },
                { 15, "Send by E-mail..." }, { -1, "-" }, { 5, "&Print..." },
                { 6, "Print Preview" }, { 90, "Properties" }, { -1, "-" }, { 4, "&Close" },
                { 10, "Close All" }, { 91, "E&xit" } } },
        { 210, "&Edit",
            { { 82, "&Undo" }, { 83, "&Redo" }, { -1, "-" }, { 17, "Cu&t" }, { 22, "&Copy" },
                { 32, "Copy as Plain Text" }, { 33, "Copy Column" }, { 18, "&Paste" },
                { 12, "&Delete" }, { 26, "Delete to End" }, { 34, "Undelete" },
                { 35, "Zap Deleted Entries" }, { -1, "-" }, { 19, "Select &All" },
                { 29, "Clear Selection" }, { 30, "Mark Entry" }, { 31, "Unmark Entry" },
                { -1, "-" }, { 20, "&Find..." }, { 21, "Find &Next" }, { 23, "&Replace..." },
                { 24, "&Go To..." }, { 25, "Insert Row" }, { 28, "Edit List..." } } },
        { 211, "&View",
            { { 80, "Status bar" }, { 81, "Main Toolbar" }, { 22, "o" },
                { 48, "Show Toolbar Captions" }, { -1, "-" }, { 36, "Grow Rows" },
                { 37, "Shrink Rows" }, { 38, "Wrap Text" }, { 39, "Show Grid Lines" },
                { 40, "Freeze Column" }, { 41, "Hide Column" }, { 42, "Show All Columns" },
                { 43, "Layout..." }, { -1, "-" }, { 44, "Zoom In" }, { 45, "Zoom Out" },
                { 47, "Full Screen" }, { 46, "Refresh" }, { -1, "-" }, { 104, "raw frequency" },
                { 105, "per hundred" }, { 106, "per thousand" }, { 107, "per million" },
                { 108, "Show Percentages" } } },
        { 212, "&Compute",
            { { 51, "&Word List" }, { 50, "&Dazazevance" }, { 49, "&Key Words" }, { -1, "-" },
                { 52, "Collocates" }, { 53, "Clusters" }, { 54, "Patterns" },
                { 55, "Dispersion Plot" }, { 59, "Concgrams" }, { 84, "Statistics" },
                { 85, "Consistency" }, { 86, "Detailed Consistency" },
                { 87, "Mutual Information" } } },
        { 213, "&Sort",
            { { 110, "Sort Alphabetically" }, { 111, "Sort by Frequency" },
                { 112, "Sort by Ending" }, { 114, "Sort by Length" }, { 115, "Sort by Text" },
                { 116, "Sort by Date" }, { 117, "Sort by Position" }, { 118, "Sort by Keyness" },
                { 119, "Sort by Dispersion" }, { -1, "-" }, { 120, "Sort Descending" },
                { 121, "Reverse Order" } } },
        { 214, "E&ntries",
            { { 126, "Join Entries" }, { 127, "Split Entry" }, { 130, "Lemmatise Selected" },
                { 131, "Unlemmatise" }, { 150, "Relation Words" }, { -1, "-" },
                { 164, "Filter Entries..." }, { 166, "Count Entries" }, { 167, "Renumber" },
                { 170, "Summary Statistics" } } },
        { 215, "&Plot",
            { { 175, "Show Plot" }, { 184, "Keyness Plot" }, { 186, "Moving Window Plot" },
                { 177, "Ruler" }, { 178, "Word Cloud" }, { 179, "Timeline" }, { -1, "-" },
                { 176, "Plot Colours..." }, { 183, "Plot Divisions..." }, { 180, "Export Plot..." },
                { 181, "Copy Plot" }, { 182, "Print Plot..." } } },
        { 216, "&Settings",
            { { 69, "Choose texts" }, { -1, "-" }, { 60, "Colours" }, { 61, "Font" },
                { 62, "Language" }, { 63, "Folders" }, { 64, "Tags" }, { 65, "Stop List" },
                { 66, "Lemma List" }, { 70, "Match List" }, { 72, "Index" }, { -1, "-" },
                { 77, "Advanced Settings" }, { 78, "Save All Settings" },
                { 79, "Restore Default Settings" } } },
        { 217, "&Utilities",
            { { 194, "Viewer and Aligner" }, { 196, "Character N-grams" }, { 197, "File Viewer" },
                { 198, "Text Converter" }, { 199, "Language Chooser" }, { 200, "File Utilities" },
                { 201, "Corpus Builder" }, { -1, "-" }, { 235, "Run Script..." },
                { 240, "Show Log" } } },
        { 218, "&Windows",
            { { 95, "Tile" }, { 96, "Cascade" }, { 97, "Next Window" }, { 98, "Previous Window" },
                { 99, "Minimise All" }, { 100, "Restore All" }, { 101, "Close Other Windows" } } },
        { 219, "&Help",
            { { 103, "Context Help" }, { 141, "Help Contents" }, { 142, "Online Help" },
                { 144, "Getting Started" }, { -1, "-" }, { 143, "Check for Updates" },
                { 145, "About and Memory" } } },
    };
    // Each menu adds its own entry and then its rows, in the listed order; the menu tags 209 to
    // 219 lie outside the customisable set.
    std::vector<TMenuItem> items;
    for (const Menu &menu : menus) {
        TMenuItem parent;
        parent.tag = menu.tag;
        parent.caption = QString::fromUtf8(menu.caption);
        parent.hasSubItems = true;
        items.push_back(parent);
        // Items store the menu caption without "&" (for example "&File" becomes "File"), and
        // SortByParentAndCaption compares that form.
        const QString parentCaption = QString(parent.caption).remove(QLatin1Char('&'));
        for (const Row &row : menu.items) {
            TMenuItem item;
            item.tag = row.tag;
            item.caption = QString::fromUtf8(row.caption);
            item.parentCaption = parentCaption;
            // Separators keep tag -1, and the module's loops skip them by this flag.
            item.separator = row.tag < 0;
            item.hasSubItems = row.tag == 16; // "Recent Files" holds the files themselves
            items.push_back(item);
        }
    }
    return items;
}

// ---- Holders and lists ---------------------------------------------------------------------

TMyMenuItemHolder::TMyMenuItemHolder(TMenuItem *item, QString caption)
    : m_item(item)
    , m_caption(std::move(caption))
{
    // An empty caption is taken from the item with its accelerator removed, so "Save &As..." is
    // matched and sorted as "Save As..."; a holder without an item keeps whatever caption it was
    // given.
    if (m_item && m_caption.isEmpty())
        m_caption = QString(m_item->caption).remove(QLatin1Char('&'));
}

void TCustomisableMenuItemsList::AddOne(TMenuItem *item)
{
    m_items.push_back(std::make_unique<TMyMenuItemHolder>(item));
}

void TCustomisableMenuItemsList::AddAString(const QString &caption)
{
    m_items.push_back(std::make_unique<TMyMenuItemHolder>(nullptr, caption));
}

// A linear, case-insensitive search; when captions repeat, the first in list order wins.
int TCustomisableMenuItemsList::CaptionIndexOf(const QString &caption) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[i]->Caption().compare(caption, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TCustomisableMenuItemsList::TagIndexOf(int tag) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[i]->Tag() == tag)
            return i;
    return -1;
}

// Gives the holder's tag, not its position. A caption held by AddAString also gives -1, the same
// as no match.
int TCustomisableMenuItemsList::TagIndexOfACaption(const QString &caption) const
{
    const int i = CaptionIndexOf(caption);
    return i < 0 ? -1 : m_items[i]->Tag();
}

void TCustomisableMenuItemsList::SortByParentAndCaption()
{
    // The sort is stable, so holders with equal parent and caption keep their insertion order.
    std::stable_sort(m_items.begin(), m_items.end(), [](const auto &a, const auto &b) {
        const int byParent = a->ParentCaption().compare(b->ParentCaption(), Qt::CaseInsensitive);
        if (byParent != 0)
            return byParent < 0;
        return a->Caption().compare(b->Caption(), Qt::CaseInsensitive) < 0;
    });
}

// ---- The module ---------------------------------------------------------------------------

namespace
{

// Forwards each call unchanged to the shared settings buffer functions of vbbuf.
class SharedMenuSettingsStore final : public MenuSettingsStore
{
public:
    std::uint16_t GetMenuShortcut(int tag) override { return vbbuf::GetMenuShortcut(tag); }
    bool SetMenuShortcut(int tag, std::uint16_t s) override
    {
        return vbbuf::SetMenuShortcut(tag, s);
    }
    bool GetPopupMenuTagInUse(int tag) override { return vbbuf::GetPopupMenuTagInUse(tag); }
    bool SetPopupMenuTagInUse(int tag, bool inUse) override
    {
        return vbbuf::SetPopupMenuTagInUse(tag, inUse);
    }
    void ClearPopupMenuTagsInUse() override { vbbuf::ClearPopupMenuTagsInUse(); }
    bool GetMenuItemChecked(int tag) override { return vbbuf::GetMenuItemChecked(tag); }
};

} // namespace

std::unique_ptr<MenuSettingsStore> MakeSharedMenuSettingsStore()
{
    return std::make_unique<SharedMenuSettingsStore>();
}

TDataModuleVerbarium::TDataModuleVerbarium(MenuSettingsStore &store, MessageProc showMessage)
    : m_store(store)
    , m_showMessage(std::move(showMessage))
    , m_mainMenu(MainMenuLayout())
{
    // The holders point into m_mainMenu, so they stay valid only while that vector is not resized
    // or reallocated.
    for (TMenuItem &item : m_mainMenu)
        if (!item.separator)
            main_menu_list.AddOne(&item);
}

TMenuItem *TDataModuleVerbarium::ItemByTag(int tag)
{
    // The View entry captioned "o" shares tag 22 with Copy and is never returned, so tag 22 always
    // gives the Edit menu's Copy item.
    for (TMenuItem &item : m_mainMenu)
        if (!item.separator && item.tag == tag && item.caption != QLatin1String("o"))
            return &item;
    return nullptr;
}

void TDataModuleVerbarium::SetUpCustomisableMenus()
{
    // Both lists are rebuilt from scratch, so repeated calls do not pile up holders.
    CustomisableMenuItems.Clear();
    PopupMenuItems.Clear();
    for (TMenuItem &item : m_mainMenu) {
        // Menu headings, Recent Files (the only row with sub-items) and tags outside the
        // customisable set are left out.
        if (item.separator || item.caption == QLatin1String("o") || item.hasSubItems
            || !IsCustomisableMenuTag(item.tag))
            continue;
        item.checked = m_store.GetMenuItemChecked(item.tag);
        // The right-click list follows menu order and is not sorted; only the customisable list is
        // sorted below.
        if (m_store.GetPopupMenuTagInUse(item.tag))
            PopupMenuItems.AddOne(&item);
        CustomisableMenuItems.AddOne(&item); // the holder keeps the caption without "&"
    }
    CustomisableMenuItems.SortByParentAndCaption();
}

void TDataModuleVerbarium::UpdateAllMenuShortCutsFromTextbuf()
{
    // Every item with a tag from 0 to kLastShortcutTag takes its shortcut from the store, menu
    // headings 209 to 219 included. The customisable lists are then rebuilt, so checks and
    // right-click presence match the store as well.
    for (TMenuItem &item : m_mainMenu)
        if (!item.separator && item.tag >= 0 && item.tag <= kLastShortcutTag
            && item.caption != QLatin1String("o"))
            item.shortcut = m_store.GetMenuShortcut(item.tag);
    SetUpCustomisableMenus();
}

bool TDataModuleVerbarium::TryToSetAShortCut(
    int tag, const QString &caption, std::uint16_t shortcut)
{
    if (tag < 0 || tag > kLastShortcutTag)
        return false;
    // Clearing a shortcut (0) or passing no caption skips the conflict check. Otherwise every tag
    // from 0 to 224 in the store is compared, not just menu items. For example, Ctrl+O is 0x4F |
    // 0x4000 = 0x404F; if tag 1 already holds 0x404F, the message names both captions and nothing
    // is stored.
    if (shortcut != 0 && !caption.isEmpty()) {
        for (int other = 0; other <= kLastShortcutTag; ++other) {
            if (other == tag || m_store.GetMenuShortcut(other) != shortcut)
                continue;
            if (m_showMessage)
                m_showMessage(runtime::Msgf(runtime::Text::MenuShortcutAlreadyInUse,
                    ShortCutToText(shortcut), caption, GetAMainMenuCaptionByTag(other)));
            return false;
        }
    }
    // The store is written first, then the matching menu item, if there is one, is updated so that
    // menus rebuilt from mainMenu show the new shortcut.
    m_store.SetMenuShortcut(tag, shortcut);
    if (TMenuItem *item = ItemByTag(tag))
        item->shortcut = shortcut;
    return true;
}

bool TDataModuleVerbarium::TryToSetAShortCut(TMenuItem &item, std::uint16_t shortcut)
{
    // The caption is passed without its accelerator so the conflict message reads plainly; an item
    // with an empty caption therefore skips the check.
    return TryToSetAShortCut(item.tag, QString(item.caption).remove(QLatin1Char('&')), shortcut);
}

QString TDataModuleVerbarium::TagToCustomisableMenuCaption(int tag) const
{
    const int i = CustomisableMenuItems.TagIndexOf(tag);
    // Empty when the tag is not in the customisable list, which includes any call before
    // SetUpCustomisableMenus has filled it.
    return i < 0 ? QString() : CustomisableMenuItems.at(i).Caption();
}

QString TDataModuleVerbarium::GetAMainMenuCaptionByTag(int tag) const
{
    for (const TMenuItem &item : m_mainMenu)
        if (!item.separator && item.tag == tag && item.caption != QLatin1String("o"))
            return QString(item.caption).remove(QLatin1Char('&'));
    return {};
}

void TDataModuleVerbarium::SetRightClickMenuItems(const QStringList &choices)
{
    // Every stored right-click tag is cleared first, so only the choices matched below remain.
    m_store.ClearPopupMenuTagsInUse();
    PopupMenuItems.Clear();
    // Only the first ten choices are used.
    for (int i = 0; i < choices.size() && i < 10; ++i) {
        QString entry = choices[i];
        // Text from the first colon on is dropped and the rest is trimmed, so "Copy : x" is
        // matched as "Copy". Matching is against the customisable captions without "&" and ignores
        // case; entries that match nothing are skipped.
        const int colon = entry.indexOf(QLatin1Char(':'));
        if (colon >= 0)
            entry.truncate(colon);
        entry = entry.trimmed();
        const int index = CustomisableMenuItems.CaptionIndexOf(entry);
        if (index < 0)
            continue;
        const TMyMenuItemHolder &holder = CustomisableMenuItems.at(index);
        m_store.SetPopupMenuTagInUse(holder.Tag(), true);
        // A caption listed twice is added to the right-click list only once.
        if (PopupMenuItems.TagIndexOf(holder.Tag()) < 0)
            PopupMenuItems.AddOne(holder.item());
    }
}

void TDataModuleVerbarium::HandleUnOrRedoAction(bool undo, const QString &what, bool enabled)
{
    // Tags 82 and 83 are the Edit menu's Undo and Redo items; when the item is not found, nothing
    // changes.
    TMenuItem *item = ItemByTag(undo ? 82 : 83);
    if (!item)
        return;
    const QString base = undo ? QStringLiteral("&Undo") : QStringLiteral("&Redo");
    // For example, a what of "Typing" gives "&Undo Typing"; an empty what restores the bare
    // caption.
    item->caption = what.isEmpty() ? base : base + QLatin1Char(' ') + what;
    item->enabled = enabled;
}

void TDataModuleVerbarium::ResetUnOrRedoActions()
{
    // Both items go back to their bare captions and are disabled.
    HandleUnOrRedoAction(true, {}, false);
    HandleUnOrRedoAction(false, {}, false);
}

} // namespace vb::controller
