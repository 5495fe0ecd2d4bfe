#pragma once

// The advanced settings window's menus page.

#include "controller/ui/advanced_settings.h"

namespace vb::controller
{

class TAdvMenusPage : public TAdvancedSelfPage
{
public:
    TAdvMenusPage(const TAdvancedSettingsHooks &hooks, QWidget *parent);
    void SetUp() override;

private:
    const TAdvancedSettingsHooks &m_hooks;
};

} // namespace vb::controller
