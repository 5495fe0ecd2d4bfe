#pragma once

// The choose-texts window of the Controller: made at start, kept to the end of the event loop,
// reached by the Controller's commands through the later-window slots.

namespace vb::textselection
{
class TFormChooseTexts;
struct ChooseTextsHooks;
}

namespace vb::controller
{

// The window's hooks on the program: the tool registry, the program's dialogs, the help
// pages and the progress window.
textselection::ChooseTextsHooks ControllerChooseTextsHooks();
// Makes the window (once) and fills the choose-texts slots of LaterWindows().
void CreateChooseTextsWindow();
// The window made by CreateChooseTextsWindow (null before, and after it went).
textselection::TFormChooseTexts *ChooseTextsWindow();

} // namespace vb::controller
