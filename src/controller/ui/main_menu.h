#pragma once

// The Controller's menu bar, built from the suite's menu catalogue: every menu and item in the
// catalogue's order, with the shortcuts and check marks the catalogue holds. Items the
// Controller carries out have a handler; the tools' own commands show disabled.

#include "controller/menu_catalogue.h"

#include <QMenuBar>

#include <functional>
#include <map>

namespace vb::controller
{

class TMainMenuBar : public QMenuBar
{
public:
    using Handlers = std::map<int, std::function<void()>>;

    TMainMenuBar(TDataModuleVerbarium &catalogue, Handlers handlers, QWidget *parent = nullptr);

    // Shortcuts, check marks and captions again from the catalogue (after the settings file
    // or the menus page changed them).
    void Refresh();
    // The action of a tag (object name "MenuItem<tag>"); null when the menus hold none.
    QAction *ActionOf(int tag) const;

private:
    TDataModuleVerbarium &m_catalogue;
    Handlers m_handlers;
    std::map<int, QAction *> m_actions;
};

// The settings file's "menu shortcuts" text of the current shortcuts: "caption(tag):shortcut"
// for every customisable item that has one, comma-separated.
QString MenuShortcutsText(TDataModuleVerbarium &catalogue);
// Applies such a text: shortcuts go back to their defaults, then each entry's tag gets the
// shortcut after its colon when no other item has it.
void ApplyMenuShortcutsText(TDataModuleVerbarium &catalogue, const QString &text);
// The settings file's "right-click actions": the captions of the right-click items.
QString RightClickActionsText(TDataModuleVerbarium &catalogue);

} // namespace vb::controller
