#pragma once

// The advanced settings window's keyboard page.

#include "controller/ui/advanced_settings.h"

namespace vb::controller
{

class TAdvKeyboardPage : public TAdvancedSelfPage
{
public:
    TAdvKeyboardPage(const TAdvancedSettingsHooks &hooks, QWidget *parent);
    void SetUp() override;

private:
    const TAdvancedSettingsHooks &m_hooks;
};

} // namespace vb::controller
