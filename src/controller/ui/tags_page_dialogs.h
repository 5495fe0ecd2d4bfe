#pragma once

// The dialogs the tags page of the advanced settings window opens: the custom tag sets'
// editing window (Edit beside the custom settings box) and the three section dialogs ("Only
// Part of File", "Only if containing ...", "Media tags"), each made the first time it is
// used. The two selection buttons show "✓" while their selection is in force.

#include <QString>

#include <functional>

class QWidget;

namespace vb::controller
{

struct TTagsPageDialogHooks {
    // Opens help at a context.
    std::function<void(int context)> showHelp;
    // The editing window closed with Save: the page reads the sets again and applies the
    // default one.
    std::function<void()> customTagsSaved;
};

// Connects the buttons of the tags page `form`.
void WireTagsPageDialogs(QWidget *form, TTagsPageDialogHooks hooks);
// Shows the selecting flags of the settings buffer on the two selection buttons.
void ShowSelectionMarks(QWidget *form);
// A button's caption with the mark when `on`.
QString WithSelectionMark(const QString &caption, bool on);

} // namespace vb::controller
