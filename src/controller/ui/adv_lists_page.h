#pragma once

// The advanced settings window's lists page: one tab per tool (Contexa, Salient, Tallier)
// with the tool's stop, lemma and match lists. One set of controls (ui/adv_lists_page.ui)
// moves to the tab shown and shows that tool's lists; every change stores them at once.

#include "controller/ui/advanced_settings.h"
#include "markup/word_lists.h"

#include <memory>

class QAbstractButton;
class QLineEdit;

namespace Ui
{
class AdvListsTool;
}

namespace vb::auxiliary
{
class TProgressClass;
}

namespace vb::controller
{

class TAdvListsPage : public TAdvancedSelfPage
{
public:
    TAdvListsPage(const TAdvancedSettingsHooks &hooks, QWidget *parent);
    ~TAdvListsPage() override;
    void SetUp() override;
    void Store() override;

    // The tool whose lists the controls show (the Load buttons' tool).
    int Tool() const { return m_tool; }
    // A click on the Load button of a list.
    void LoadButtonClick(markup::WordListKind kind);
    markup::TWordListsLogic &logic() { return *m_logic; }

private:
    void ShowTool(int tab);
    void StoreControls();
    markup::ToolListsView ControlsView() const;
    QAbstractButton *LoadButton(markup::WordListKind kind) const;
    QLineEdit *FileEdit(markup::WordListKind kind) const;
    void Wire();
    markup::WordListEnvironment Environment();

    const TAdvancedSettingsHooks &m_hooks;
    std::unique_ptr<Ui::AdvListsTool> m_ui;
    QWidget *m_form = nullptr;
    std::unique_ptr<markup::TWordListsLogic> m_logic;
    std::unique_ptr<auxiliary::TProgressClass> m_progress;
    int m_tool = 1;
    bool m_setUp = false;
};

} // namespace vb::controller
