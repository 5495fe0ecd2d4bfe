/*
 * Maps numeric help contexts to help pages and opens them either as local files or on the web,
 * depending on a mode read each time a request is handled. Widgets carry their context in a
 * "helpContext" property, and GetTheBestHelpContext walks from the widget under the mouse up
 * through its parents to find the first context above kDefaultHelpContext. THelpRouter accepts an
 * opener and a mode function, so callers can replace the desktop opener and the mode lookup; when
 * either is empty, the default is used.
 */
#include "controller/help_routing.h"

#include "runtime/globals.h"
#include "vbbuf/vbbuf.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QVariant>
#include <QWidget>

namespace vb::controller
{

void SetHelpContext(QObject *object, int context)
{
    // A null object is ignored.
    if (object)
        object->setProperty("helpContext", context);
}

int HelpContextOf(const QObject *object)
{
    if (!object)
        return 0;
    // A missing or non-numeric property reads as 0, the same value returned for a null object.
    bool ok = false;
    const int context = object->property("helpContext").toInt(&ok);
    return ok ? context : 0;
}

const std::vector<HelpPage> &HelpPages()
{
    // The table is built once; LocalAddress scans it in order and takes the first entry whose
    // context matches and whose file exists.
    static const std::vector<HelpPage> pages = {
        { 1000, "index.html", "Verbarium Tools help" },
        { 1230, "language_settings.html", "Language settings" },
        { 1240, "choosing_texts.html", "Choosing texts" },
        { 1260, "colour_settings.html", "Colour settings" },
        { 1265, "advanced_colours.html", "Plot, percentage and grid colours" },
        { 1330, "match_lists.html", "Match lists" },
        { 1340, "print_settings.html", "Print settings" },
        { 1350, "closing.html", "Closing Verbarium Tools" },
        { 1380, "restore_defaults.html", "Restoring all default settings" },
        { 1460, "stop_lists.html", "Stop lists" },
        { 1500, "characters.html", "Characters" },
        { 1700, "main_settings.html", "Main settings" },
        { 1810, "tags_and_markup.html", "Tags and markup" },
        { 1850, "tag_files.html", "Tag files" },
        { 2180, "dazazevance_settings.html", "Dazazevance settings" },
        { 2340, "link_span.html", "Link span of key words" },
        { 2430, "keywords_settings.html", "Key-words settings" },
        { 2780, "lemma_lists.html", "Lemma lists" },
        { 2880, "index_settings.html", "Index settings" },
        { 2940, "wordlist_settings.html", "Word-list settings" },
        { 4440, "advanced_page.html", "Advanced settings" },
        { 4520, "previous_results.html", "Previous results" },
        { 4610, "select_between.html", "Selecting text between markers" },
        { 4620, "select_within.html", "Selecting text within markers" },
        { 4860, "custom_tags.html", "Custom tag sets" },
        { 5040, "sound_and_video.html", "Sound and video" },
        { 5190, "concgram_settings.html", "Concgram settings" },
        { 5550, "folder_settings.html", "Folder settings" },
        { 5560, "text_dates.html", "Text dates" },
        { 5640, "scripts.html", "Batch scripts" },
        { 5800, "chargram_settings.html", "Character n-gram settings" },
        { 6200, "help_and_logging.html", "Help and logging" },
        { 6210, "utilities.html", "Utilities" },
    };
    return pages;
}

THelpRouter::THelpRouter(QString helpFolder, QString webBase, UrlOpener opener, ModeProc mode)
    : m_helpFolder(std::move(helpFolder))
    , m_webBase(webBase.isEmpty() ? QString::fromLatin1(kDefaultVerbariumHelpURL) : webBase)
    , m_opener(opener ? std::move(opener)
                      : UrlOpener([](const QUrl &url) { return QDesktopServices::openUrl(url); }))
    , m_mode(mode ? std::move(mode) : ModeProc([] { return vbbuf::GetVBHelpAccessMode(); }))
{
    // The base must end with '/' so that "index.html" is appended as a path segment; a base ending
    // in "help" becomes "help/".
    if (!m_webBase.endsWith(QLatin1Char('/')))
        m_webBase += QLatin1Char('/');
}

QUrl THelpRouter::LocalAddress(int context) const
{
    const QDir folder(m_helpFolder);
    for (const HelpPage &page : HelpPages())
        if (page.context == context && QFileInfo::exists(folder.filePath(page.file)))
            return QUrl::fromLocalFile(folder.filePath(page.file));
    // An unknown context, or a page file that is missing, falls back to index.html in the folder,
    // even when that file does not exist either.
    return QUrl::fromLocalFile(folder.filePath(QStringLiteral("index.html")));
}

QUrl THelpRouter::WebAddress(int context) const
{
    // The table is not consulted for web help; the context travels as a query, so context 1230
    // gives "index.html?contextid=1230" under the base.
    return QUrl(
        m_webBase + QStringLiteral("index.html") + QStringLiteral("?contextid=%1").arg(context));
}

bool THelpRouter::HandleAHelpFileChoice(int context)
{
    // Mode 0 opens local help and mode 1 opens web help; any other mode opens nothing and returns
    // false.
    switch (m_mode()) {
    case 0:
        return m_opener(LocalAddress(context));
    case 1:
        return m_opener(WebAddress(context));
    default:
        return false;
    }
}

bool THelpRouter::HandleAppHelp()
{
    return HandleAHelpFileChoice(runtime::Global_MessageHelpCtx);
}

int THelpRouter::BestHelpContextFromChain(int context, const std::vector<int> &chain)
{
    // Contexts at or below kDefaultHelpContext are treated as unset; a given context above it wins
    // outright, otherwise the first qualifying chain entry is used.
    if (context > kDefaultHelpContext)
        return context;
    for (int c : chain)
        if (c > kDefaultHelpContext)
            return c;
    return kDefaultHelpContext;
}

int THelpRouter::GetTheBestHelpContext(int context, const QWidget *underMouse)
{
    std::vector<int> chain;
    // The chain runs from the widget under the mouse outward, so a widget's own context wins over
    // those of its containers.
    for (const QWidget *w = underMouse; w; w = w->parentWidget())
        chain.push_back(HelpContextOf(w));
    return BestHelpContextFromChain(context, chain);
}

} // namespace vb::controller
