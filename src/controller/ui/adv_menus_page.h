#pragma once

// The advanced settings window's menus page: the right-click menu and the keyboard shortcuts
// of the customisable menu commands, edited by dragging. A command dragged from the command
// list onto the right-click grid joins the right-click menu; a shortcut dragged from the
// shortcut list onto a command (in the grid or the command list) becomes its shortcut unless
// another command holds it. Delete takes the selected grid row out of the menu; the arrow
// buttons move it (wrapping round); "Restore defaults" gives back the default shortcuts.

#include "controller/ui/advanced_settings.h"

#include <memory>

class QListWidget;
class QTableWidget;

namespace Ui
{
class FormAdvMenus;
}

namespace vb::controller
{

class MenuSettingsStore;
class TDataModuleVerbarium;
class TMenusPageLogic;

class TAdvMenusPage : public TAdvancedSelfPage
{
public:
    TAdvMenusPage(const TAdvancedSettingsHooks &hooks, QWidget *parent);
    ~TAdvMenusPage() override;
    void SetUp() override;

    // Whether a drag from `source` may be dropped on `target`: a command onto the grid, or a
    // shortcut onto the grid or the command list. Sets what the drop will do.
    bool AcceptDrag(const QWidget *source, const QWidget *target);
    // Drops line `sourceRow` of `source` on row `targetRow` of `target` (-1: no row under the
    // drop point). True when a command joined the menu or got the shortcut.
    bool DropOn(const QWidget *source, int sourceRow, const QWidget *target, int targetRow);
    // The Delete key on the grid, the arrow buttons and "Restore defaults".
    void DeleteSelectedRow();
    void MoveSelectedRow(bool up);
    void RestoreDefaults();

    QListWidget *commandList() const;
    QTableWidget *grid() const;
    QListWidget *shortcutList() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FillCommands();
    void FillGrid(int selectRow = -1);
    void Redraw();
    // Lets the program's main window follow a changed right-click menu; tells the tools.
    void RightClickMenuChanged();
    void ShortcutsChanged();

    const TAdvancedSettingsHooks &m_hooks;
    std::unique_ptr<Ui::FormAdvMenus> m_ui;
    std::unique_ptr<MenuSettingsStore> m_store;
    std::unique_ptr<TDataModuleVerbarium> m_catalogue;
    std::unique_ptr<TMenusPageLogic> m_logic;
    // What the drag under way will do when dropped.
    bool adding_menuitem_to_popups = false;
    bool editing_shortcut = false;
};

} // namespace vb::controller
