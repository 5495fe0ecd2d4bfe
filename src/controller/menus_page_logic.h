#pragma once

// The menus page's work on the menu catalogue, without a display: the right-click list
// (`custom_menu_list`), the shortcut choices offered for dragging, and what a drop does.

#include "controller/menu_catalogue.h"

#include <QStringList>

#include <cstdint>

namespace vb::controller
{

// The right-click menu holds at most this many commands (the settings file keeps as many).
inline constexpr int kMaxRightClickItems = 10;

// The shortcut list: "(none)" first, then for each modifier combination (none, Ctrl,
// Ctrl+Shift, Alt, Ctrl+Alt, Ctrl+Shift+Alt) every key code from 45 to 123 that has a name,
// as its text when that is longer than one character.
QStringList ShortcutChoices();
// The code of a line of that list; 0 for "(none)".
std::uint16_t ShortcutOfChoice(const QString &choice);

class TMenusPageLogic
{
public:
    TMenusPageLogic(TDataModuleVerbarium &catalogue, MenuSettingsStore &store);

    // The customisable commands in their sorted order.
    const TCustomisableMenuItemsList &Commands() const { return m_catalogue.CustomisableMenuItems; }
    // The right-click list, in the order the page shows it.
    const TCustomisableMenuItemsList &CustomMenuList() const { return m_customMenuList; }
    // Builds the right-click list again from the commands the settings mark as in it.
    void RebuildCustomMenuList();

    // A command joins the right-click menu; false when it cannot (no such command, or the
    // menu is full and does not hold it yet).
    bool AddToRightClickMenu(int commandRow);
    // The command of a right-click row leaves the menu; false for no such row.
    bool RemoveFromRightClickMenu(int row);
    // Exchanges a row with the one above (the first with the last) or below (the last with
    // the first); returns the row the moved entry is now in.
    int MoveUp(int row);
    int MoveDown(int row);
    // Gives a command the shortcut of a shortcut-list line; false when another command holds
    // it (the catalogue shows why) or there is no such command.
    bool GiveShortcut(int tag, const QString &choice);
    // All shortcuts back to their defaults, the menu items given them.
    void RestoreDefaultShortcuts();

private:
    void Exchange(int a, int b);

    TDataModuleVerbarium &m_catalogue;
    MenuSettingsStore &m_store;
    TCustomisableMenuItemsList m_customMenuList;
};

} // namespace vb::controller
