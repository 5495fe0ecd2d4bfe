#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <vector>

class QObject;
class QWidget;

namespace vb::controller
{

// The help context used when nothing more specific is known.
inline constexpr int kDefaultHelpContext = 1000;
// The web help's base address; the settings' help address overrides it.
inline constexpr const char *kDefaultVerbariumHelpURL = "https://www.verbarium-tools.example/help/";

// Help contexts hang on widgets as the dynamic property "helpContext" (an int).
void SetHelpContext(QObject *object, int context);
int HelpContextOf(const QObject *object);

// The local help page of every context the program names, as a file name in the help folder.
struct HelpPage {
    int context;
    const char *file;
    const char *title;
};
const std::vector<HelpPage> &HelpPages();

// Routes help requests: to the local pages shipped with the program (access mode 0) or to the
// web help (mode 1). Opening a page goes through an injectable opener (the desktop's browser
// by default).
class THelpRouter
{
public:
    using UrlOpener = std::function<bool(const QUrl &)>;
    using ModeProc = std::function<int()>;

    // `helpFolder`: the folder of the local pages; `webBase`: the web help's address (ends
    // with "/"; empty gives the default). By default the mode is the shared settings' help
    // access mode and pages open in the desktop's browser.
    THelpRouter(
        QString helpFolder, QString webBase = {}, UrlOpener opener = {}, ModeProc mode = {});

    // Shows help at `context` by the access mode; false when nothing was opened.
    bool HandleAHelpFileChoice(int context);
    // Help for the message dialog being shown (the runtime's current help context).
    bool HandleAppHelp();

    // The local page of a context: its own page, else the contents page.
    QUrl LocalAddress(int context) const;
    // base + "index.html" + "?contextid=<context>"
    QUrl WebAddress(int context) const;

    // A context above 1000 is used as it is; otherwise the first context above 1000 found
    // walking from `underMouse` up its parents; 1000 when there is none.
    static int GetTheBestHelpContext(int context, const QWidget *underMouse);
    // The same walk over the contexts of a control and its parents, innermost first.
    static int BestHelpContextFromChain(int context, const std::vector<int> &chain);

private:
    QString m_helpFolder;
    QString m_webBase;
    UrlOpener m_opener;
    ModeProc m_mode;
};

} // namespace vb::controller
