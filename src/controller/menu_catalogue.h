#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vb::controller
{

// Modifier bits of a stored shortcut code (the rest is the key code).
inline constexpr std::uint16_t kShortcutShift = 8192;
inline constexpr std::uint16_t kShortcutCtrl = 16384;
inline constexpr std::uint16_t kShortcutAlt = 32768;
// Tags whose shortcuts the shared settings hold.
inline constexpr int kLastShortcutTag = 224;

// "Ctrl+Shift+S", "F1", "Del" ...; empty for 0. The key codes are those of the suite's stored
// tables (letters and digits as their capitals, F1 = 0x70, Del = 0x2E ...).
QString ShortCutToText(std::uint16_t shortcut);
// The reverse; 0 for text that names no shortcut.
std::uint16_t TextToShortCut(const QString &text);

// One item of the suite's main menu.
struct TMenuItem {
    int tag = -1;
    QString caption; // with its "&" accelerator when it has one
    QString parentCaption; // the caption of the menu it sits in, without "&"
    bool separator = false;
    bool hasSubItems = false;
    std::uint16_t shortcut = 0;
    bool checked = false;
    bool enabled = true;
};

// The tags whose shortcuts and right-click presence the user may choose.
const std::vector<int> &CustomisableMenuTags();
bool IsCustomisableMenuTag(int tag);

// The main menu, in the order of its image list: menus, their items, separators.
std::vector<TMenuItem> MainMenuLayout();

// Refers to one menu item; its tag and caption are the item's.
class TMyMenuItemHolder
{
public:
    explicit TMyMenuItemHolder(TMenuItem *item, QString caption = {});
    TMenuItem *item() const { return m_item; }
    int Tag() const { return m_item ? m_item->tag : -1; }
    QString Caption() const { return m_caption; }
    QString ParentCaption() const { return m_item ? m_item->parentCaption : QString(); }

private:
    TMenuItem *m_item;
    QString m_caption; // without "&"
};

// An owned list of holders.
class TCustomisableMenuItemsList
{
public:
    void AddOne(TMenuItem *item);
    // A holder of a caption that refers to no item (tag -1).
    void AddAString(const QString &caption);
    int CaptionIndexOf(const QString &caption) const; // ignoring case; -1 when absent
    int TagIndexOf(int tag) const; // -1 when absent
    // The tag of the item with that caption, -1 when there is none.
    int TagIndexOfACaption(const QString &caption) const;
    void Clear() { m_items.clear(); }
    int Count() const { return static_cast<int>(m_items.size()); }
    const TMyMenuItemHolder &at(int i) const { return *m_items[i]; }
    // By the parent's caption and then the item's, ignoring case.
    void SortByParentAndCaption();

private:
    std::vector<std::unique_ptr<TMyMenuItemHolder>> m_items;
};

// Where the menu settings are kept: the shared settings buffer in the program, a plain table
// in checks of the logic.
class MenuSettingsStore
{
public:
    virtual ~MenuSettingsStore() = default;
    virtual std::uint16_t GetMenuShortcut(int tag) = 0;
    virtual bool SetMenuShortcut(int tag, std::uint16_t shortcut) = 0;
    virtual bool GetPopupMenuTagInUse(int tag) = 0;
    virtual bool SetPopupMenuTagInUse(int tag, bool inUse) = 0;
    virtual void ClearPopupMenuTagsInUse() = 0;
    virtual bool GetMenuItemChecked(int tag) = 0;
};
// The store backed by the shared settings buffer.
std::unique_ptr<MenuSettingsStore> MakeSharedMenuSettingsStore();

// The suite's non-visual menu module: the catalogue of menu commands whose shortcuts and
// right-click presence are customisable, the answers about tags and captions, and undo/redo
// captions. Windows build their QMenus from `mainMenu()`.
class TDataModuleVerbarium
{
public:
    // Shows a refusal (the conflict message); empty: nothing is shown.
    using MessageProc = std::function<void(const QString &)>;

    explicit TDataModuleVerbarium(MenuSettingsStore &store, MessageProc showMessage = {});

    void SetUpCustomisableMenus();
    void UpdateAllMenuShortCutsFromTextbuf();
    // Sets a shortcut unless another tag already has it; true when it was stored.
    bool TryToSetAShortCut(TMenuItem &item, std::uint16_t shortcut);
    bool TryToSetAShortCut(int tag, const QString &caption, std::uint16_t shortcut);
    QString TagToCustomisableMenuCaption(int tag) const;
    QString GetAMainMenuCaptionByTag(int tag) const; // without "&"; empty when none
    // The right-click choices (the settings file's "right-click actions").
    void SetRightClickMenuItems(const QStringList &choices);
    // Sets the caption ("&Undo" / "&Redo" followed by what) and enabled state of one item.
    void HandleUnOrRedoAction(bool undo, const QString &what, bool enabled);
    void ResetUnOrRedoActions();

    std::vector<TMenuItem> &mainMenu() { return m_mainMenu; }
    TMenuItem *ItemByTag(int tag);
    TCustomisableMenuItemsList CustomisableMenuItems;
    TCustomisableMenuItemsList PopupMenuItems;
    TCustomisableMenuItemsList main_menu_list;

private:
    MenuSettingsStore &m_store;
    MessageProc m_showMessage;
    std::vector<TMenuItem> m_mainMenu;
};

} // namespace vb::controller
