#pragma once

// The advanced settings window's keyboard input page: the keyboard layouts (one may be ticked
// as the keyboard to use) and the input processor's dead-key list, which "Change" edits and
// "Save" writes to the user's folder together with the keyboard choice.

#include "controller/keyboard_input.h"
#include "controller/ui/advanced_settings.h"

#include <memory>
#include <vector>

class QListWidgetItem;

namespace Ui
{
class FormAdvKeyboard;
}

namespace vb::controller
{

class TAdvKeyboardPage : public TAdvancedSelfPage
{
public:
    TAdvKeyboardPage(const TAdvancedSettingsHooks &hooks, QWidget *parent);
    ~TAdvKeyboardPage() override;
    void SetUp() override;

    // The selected dead-key entry takes the three edits' characters (all three needed).
    void ChangeSelected();
    // Writes the dead-key list, marks it customised and stores the keyboard choice;
    // confirms or reports the failure. True when the list was written.
    bool Save();
    const TDeadKeyList &deadKeys() const { return m_deadKeys; }

private:
    void Tick(QListWidgetItem *item);
    void ShowSelectedDeadKey();

    const TAdvancedSettingsHooks &m_hooks;
    std::unique_ptr<Ui::FormAdvKeyboard> m_ui;
    std::vector<TKeyboardLayout> m_layouts;
    TDeadKeyList m_deadKeys;
};

} // namespace vb::controller
