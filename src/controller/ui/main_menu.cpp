/*
 * Builds the menu bar from the catalogue's flat item list. An item with an empty parent caption
 * opens a new menu, and the items after it fill that menu. Actions are kept by tag in m_actions,
 * and Refresh copies captions, shortcuts and check marks onto them again. Three free functions
 * turn the customisable shortcuts and the right-click captions into the comma-separated settings
 * texts and back.
 */
#include "controller/ui/main_menu.h"

#include "vbbuf/vbbuf.h"

#include <QKeySequence>
#include <QRegularExpression>

namespace vb::controller
{

TMainMenuBar::TMainMenuBar(TDataModuleVerbarium &catalogue, Handlers handlers, QWidget *parent)
    : QMenuBar(parent)
    , m_catalogue(catalogue)
    , m_handlers(std::move(handlers))
{
    setObjectName(QStringLiteral("MainMenu"));
    QMenu *menu = nullptr;
    for (const TMenuItem &item : m_catalogue.mainMenu()) {
        if (item.parentCaption.isEmpty()) {
            menu = addMenu(item.caption);
            menu->setObjectName(QStringLiteral("Menu%1").arg(item.tag));
            continue;
        }
        // Items that come before any top-level menu, and items captioned "o", are left out here
        // and in Refresh.
        if (!menu || item.caption == QLatin1String("o"))
            continue;
        if (item.separator) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(item.caption);
        action->setObjectName(QStringLiteral("MenuItem%1").arg(item.tag));
        const auto handler = m_handlers.find(item.tag);
        // Items with no handler still get an action, disabled, so Refresh can update them.
        action->setEnabled(handler != m_handlers.end());
        if (handler != m_handlers.end())
            connect(action, &QAction::triggered, this, handler->second);
        // emplace keeps the first action when a tag appears twice.
        m_actions.emplace(item.tag, action);
    }
    Refresh();
}

void TMainMenuBar::Refresh()
{
    for (const TMenuItem &item : m_catalogue.mainMenu()) {
        const auto it = m_actions.find(item.tag);
        if (item.parentCaption.isEmpty() || item.separator || it == m_actions.end()
            || item.caption == QLatin1String("o"))
            continue;
        QAction *action = it->second;
        action->setText(item.caption);
        action->setShortcut(QKeySequence(ShortCutToText(item.shortcut)));
        // An action once made checkable stays checkable, so an item that is unchecked later still
        // shows as a toggle.
        action->setCheckable(item.checked || action->isCheckable());
        action->setChecked(item.checked);
    }
}

QAction *TMainMenuBar::ActionOf(int tag) const
{
    const auto it = m_actions.find(tag);
    return it == m_actions.end() ? nullptr : it->second;
}

QString MenuShortcutsText(TDataModuleVerbarium &catalogue)
{
    QStringList entries;
    const auto &items = catalogue.CustomisableMenuItems;
    for (int i = 0; i < items.Count(); ++i) {
        const int tag = items.at(i).Tag();
        // Items whose buffer shortcut is 0 are left out of the text.
        const std::uint16_t shortcut = vbbuf::GetMenuShortcut(tag);
        if (shortcut != 0)
            entries << QStringLiteral("%1(%2):%3")
                           .arg(items.at(i).Caption())
                           .arg(tag)
                           .arg(ShortCutToText(shortcut));
    }
    return entries.join(QLatin1Char(','));
}

void ApplyMenuShortcutsText(TDataModuleVerbarium &catalogue, const QString &text)
{
    // Shortcuts return to their defaults before the entries apply, so any item absent from the
    // text keeps its default.
    vbbuf::SetMenuCurrentShortcutsToDefaultValues();
    catalogue.UpdateAllMenuShortCutsFromTextbuf();
    // The greedy caption reaches the last "(digits)" before the colon, so "Open (recent)(12):
    // Ctrl+R" gives the caption "Open (recent)", tag 12 and the shortcut text "Ctrl+R".
    static const QRegularExpression entry(QStringLiteral("^(.*)\\((\\d+)\\)\\s*:(.*)$"));
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const auto m = entry.match(part.trimmed());
        if (!m.hasMatch())
            continue;
        const int tag = m.captured(2).toInt();
        const std::uint16_t shortcut = TextToShortCut(m.captured(3).trimmed());
        // Unparsed entries, shortcuts that read as 0 and tags that are not customisable are all
        // ignored.
        if (shortcut != 0 && IsCustomisableMenuTag(tag))
            catalogue.TryToSetAShortCut(tag, m.captured(1).trimmed(), shortcut);
    }
    // The catalogue is refreshed again so it shows what the buffer ended with.
    catalogue.UpdateAllMenuShortCutsFromTextbuf();
}

QString RightClickActionsText(TDataModuleVerbarium &catalogue)
{
    QStringList captions;
    const auto &items = catalogue.PopupMenuItems;
    // Every popup item's caption is listed, including those with negative tags that BuildPopupMenu
    // leaves out.
    for (int i = 0; i < items.Count(); ++i)
        captions << items.at(i).Caption();
    return captions.join(QLatin1Char(','));
}

} // namespace vb::controller
