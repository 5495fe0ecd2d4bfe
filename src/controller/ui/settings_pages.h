#pragma once

// The settings pages of the main window: each a Designer form (ui/page_*.ui) bound to the
// shared settings buffer by its table (settings_table.h), with the few rules a table cannot say
// (folder checks, the link-span question, markers in readable form …).

#include "controller/controller_core.h"
#include "controller/ui/settings_table.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace vb::controller
{

// What a page asks of the window around it.
struct TSettingsPageHooks {
    // A yes/no question (true = yes) with its help context.
    std::function<bool(const QString &text, int helpContext)> confirm;
    // The user folder was changed to another existing folder.
    std::function<void(const QString &from, const QString &to)> userFolderChanged;
    // Tells every open tool a command (233 settings changed, 703 colour style changed).
    std::function<void(std::uint16_t command)> tellTools;
};

class TSettingsPage
{
public:
    TSettingsPage(MainPage page, QWidget *form)
        : m_page(page)
        , m_form(form)
    {
    }

    MainPage page() const { return m_page; }
    QWidget *form() const { return m_form; }
    TSettingsTable &table() { return m_table; }

    // Fills the controls from the buffer.
    void Load();
    // Stores the controls into the buffer (after the page's own rules).
    void Store();
    // Calls `changed` whenever the user changes a bound control.
    void OnChange(const std::function<void()> &changed);

    // The page's own rules around the table.
    std::function<void()> afterLoad;
    std::function<void()> beforeStore;

private:
    MainPage m_page;
    QWidget *m_form;
    TSettingsTable m_table;
};

// Makes the form of `page` inside `parent` with its table; null for pages without settings
// (previous results, utilities).
std::unique_ptr<TSettingsPage> MakeSettingsPage(
    MainPage page, QWidget *parent, const TSettingsPageHooks &hooks);

// Markers are stored with real line breaks and tabs and shown readably ("\t" for a tab).
QString ReadableMarker(const QString &stored);
QString StoredMarker(const QString &readable);

} // namespace vb::controller
