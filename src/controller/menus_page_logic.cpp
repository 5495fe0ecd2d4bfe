/*
 * Keeps the menus page's right-click list in step with the settings store and the catalogue's
 * commands, and converts between shortcut-list text and key codes. Membership rests on the store's
 * in-use flag for each tag. Adding a command sets the flag and rebuilds the list in the commands'
 * sorted order. Removing a command clears the flag and drops only that row, so the page's order of
 * the other rows is kept. Moves swap item pointers inside the list, and shortcut changes go
 * through the catalogue, which may refuse them.
 */
#include "controller/menus_page_logic.h"

#include "runtime/texts.h"
#include "vbbuf/vbbuf.h"

#include <vector>

namespace vb::controller
{

QStringList ShortcutChoices()
{
    // These are six modifier sets, each combined with every key code from 45 to 123, so the list
    // is grouped by modifier: all unmodified keys first, then all Ctrl ones, and so on.
    static constexpr std::uint16_t modifiers[] = { 0, kShortcutCtrl, kShortcutCtrl | kShortcutShift,
        kShortcutAlt, kShortcutCtrl | kShortcutAlt, kShortcutCtrl | kShortcutShift | kShortcutAlt };
    QStringList choices { runtime::Msg(runtime::Text::VBNone) };
    for (const std::uint16_t modifier : modifiers)
        for (std::uint16_t key = 45; key <= 123; ++key) {
            const QString text = ShortCutToText(static_cast<std::uint16_t>(key | modifier));
            // Texts of one character or none are dropped, so among unmodified keys only those
            // whose name is longer than one character are offered.
            if (text.size() > 1)
                choices << text;
        }
    return choices;
}

std::uint16_t ShortcutOfChoice(const QString &choice)
{
    // The "(none)" line is matched against the same message that ShortcutChoices puts first, so
    // the two stay in step; any other text is parsed back into a code.
    return choice == runtime::Msg(runtime::Text::VBNone) ? 0 : TextToShortCut(choice);
}

TMenusPageLogic::TMenusPageLogic(TDataModuleVerbarium &catalogue, MenuSettingsStore &store)
    : m_catalogue(catalogue)
    , m_store(store)
{
}

void TMenusPageLogic::RebuildCustomMenuList()
{
    // Rebuilding from scratch puts the list back in the commands' sorted order, which discards any
    // order set with MoveUp or MoveDown.
    m_customMenuList.Clear();
    const TCustomisableMenuItemsList &commands = Commands();
    for (int i = 0; i < commands.Count(); ++i) {
        const int tag = commands.at(i).Tag();
        // A tag that is marked in use but has an empty caption stays out of the list.
        if (m_store.GetPopupMenuTagInUse(tag)
            && !m_catalogue.TagToCustomisableMenuCaption(tag).isEmpty())
            m_customMenuList.AddOne(commands.at(i).item());
    }
}

bool TMenusPageLogic::AddToRightClickMenu(int commandRow)
{
    if (commandRow < 0 || commandRow >= Commands().Count())
        return false;
    const int tag = Commands().at(commandRow).Tag();
    // A command already in the list passes even when the list is full, and its flag is just set
    // again. A new command is refused once 10 are present.
    if (m_customMenuList.TagIndexOf(tag) < 0 && m_customMenuList.Count() >= kMaxRightClickItems)
        return false;
    m_store.SetPopupMenuTagInUse(tag, true);
    RebuildCustomMenuList();
    return true;
}

bool TMenusPageLogic::RemoveFromRightClickMenu(int row)
{
    if (row < 0 || row >= m_customMenuList.Count())
        return false;
    m_store.SetPopupMenuTagInUse(m_customMenuList.at(row).Tag(), false);
    // Every row except the removed one is copied, so the page's current order survives instead of
    // being re-sorted.
    TCustomisableMenuItemsList rest;
    for (int i = 0; i < m_customMenuList.Count(); ++i)
        if (i != row)
            rest.AddOne(m_customMenuList.at(i).item());
    m_customMenuList = std::move(rest);
    return true;
}

void TMenusPageLogic::Exchange(int a, int b)
{
    std::vector<TMenuItem *> items;
    for (int i = 0; i < m_customMenuList.Count(); ++i)
        items.push_back(m_customMenuList.at(i).item());
    // Precondition: a and b are valid rows. MoveUp and MoveDown check this before calling, because
    // the swap itself does no bound check.
    std::swap(items[std::size_t(a)], items[std::size_t(b)]);
    m_customMenuList.Clear();
    for (TMenuItem *item : items)
        m_customMenuList.AddOne(item);
}

int TMenusPageLogic::MoveUp(int row)
{
    const int count = m_customMenuList.Count();
    if (row < 0 || row >= count || count < 2)
        return row;
    // The move wraps around: with 4 rows, moving row 0 up exchanges it with row 3 and returns 3.
    const int to = row == 0 ? count - 1 : row - 1;
    Exchange(row, to);
    return to;
}

int TMenusPageLogic::MoveDown(int row)
{
    const int count = m_customMenuList.Count();
    if (row < 0 || row >= count || count < 2)
        return row;
    // With 4 rows, moving row 3 down exchanges it with row 0 and returns 0.
    const int to = row == count - 1 ? 0 : row + 1;
    Exchange(row, to);
    return to;
}

bool TMenusPageLogic::GiveShortcut(int tag, const QString &choice)
{
    TMenuItem *item = m_catalogue.ItemByTag(tag);
    // An unknown tag gives false without calling the catalogue; "(none)" passes code 0 to it.
    return item && m_catalogue.TryToSetAShortCut(*item, ShortcutOfChoice(choice));
}

void TMenusPageLogic::RestoreDefaultShortcuts()
{
    const vbbuf::MenuShortcuts defaults = vbbuf::DefaultMenuShortcuts();
    // The defaults for tags 0 through kLastShortcutTag go into the store first. Only then are the
    // menu items updated from it, and finally the right-click list is rebuilt.
    for (int tag = 0; tag <= kLastShortcutTag; ++tag)
        m_store.SetMenuShortcut(tag, defaults[std::size_t(tag)]);
    m_catalogue.UpdateAllMenuShortCutsFromTextbuf();
    RebuildCustomMenuList();
}

} // namespace vb::controller
