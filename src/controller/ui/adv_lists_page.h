#pragma once

// The advanced settings window's lists page.

#include "controller/ui/advanced_settings.h"

namespace vb::controller
{

class TAdvListsPage : public TAdvancedSelfPage
{
public:
    TAdvListsPage(const TAdvancedSettingsHooks &hooks, QWidget *parent);
    void SetUp() override;

private:
    const TAdvancedSettingsHooks &m_hooks;
};

} // namespace vb::controller
