// Every control of the auxiliary windows says what it is to a screen reader.
#include "auxiliary/ui/cluster_dlg.h"
#include "auxiliary/ui/form_moving_window_plot.h"
#include "auxiliary/ui/general_input_dlg.h"
#include "auxiliary/ui/message_dialogue.h"
#include "auxiliary/ui/mi_choices_dlg.h"
#include "auxiliary/ui/search_settings_dlg.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QSlider>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vb::auxiliary;

namespace
{

// True for the widget kinds a screen reader reports. A QListView counts through
// QAbstractScrollArea, so the lists inside the dialogs are checked too.
bool isControl(QWidget *w)
{
    return qobject_cast<QAbstractButton *>(w) || qobject_cast<QAbstractSpinBox *>(w)
        || qobject_cast<QComboBox *>(w) || qobject_cast<QLabel *>(w)
        || qobject_cast<QProgressBar *>(w) || qobject_cast<QSlider *>(w)
        || qobject_cast<QAbstractScrollArea *>(w);
}

// The named controls of `window` without an accessible name.
QStringList unnamed(QWidget &window)
{
    QStringList out;
    // findChildren searches the whole tree, not just direct children. Widgets without an object
    // name are skipped, and so are those whose name starts with "qt_", the prefix Qt gives to the
    // inner parts it creates itself, such as a scroll area's viewport.
    for (QWidget *w : window.findChildren<QWidget *>()) {
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))
            || !isControl(w))
            continue;
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        // A missing interface and a name of only spaces both count as unnamed, since " " trims to
        // an empty string.
        if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
            out << w->objectName();
    }
    return out;
}

} // namespace

TEST(Accessibility, EveryControlOfTheDialogsAndThePlotWindowHasAName)
{
    // Each entry builds its window only when called. The loop owns it through a unique_ptr, so
    // each window is destroyed before the next one is made.
    const std::vector<std::pair<const char *, std::function<std::unique_ptr<QWidget>()>>> windows {
        { "input", [] { return std::make_unique<TGeneralInputDlg>(); } },
        { "message", [] { return std::make_unique<TWMessageDialogue>(); } },
        { "cluster", [] { return std::make_unique<TClusterDlg>(); } },
        { "search", [] { return std::make_unique<TSearchSettingsDlg>(); } },
        { "relationship", [] { return std::make_unique<TFormMIChoices>(); } },
        { "plot",
            [] {
                TFormMovingWindowPlot::Hooks hooks;
                // The plot window takes its hooks at construction; a default printer record is all
                // this test supplies.
                hooks.printerRec = [] { return vb::vbbuf::TPrinterRec {}; };
                return std::make_unique<TFormMovingWindowPlot>(hooks);
            } },
    };
    for (const auto &[name, make] : windows) {
        std::unique_ptr<QWidget> window = make();
        // Guards against a window with no children, for which unnamed would return an empty list
        // and the next check would pass without testing anything.
        EXPECT_FALSE(window->findChildren<QWidget *>().isEmpty()) << name;
        // Comparing against an empty list makes a failure print the names of the unnamed controls,
        // tagged with the window's key.
        EXPECT_EQ(unnamed(*window), QStringList()) << name;
    }
}
