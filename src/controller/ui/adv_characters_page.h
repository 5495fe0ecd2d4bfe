#pragma once

// The advanced settings window's characters page.

#include "controller/ui/advanced_settings.h"

namespace vb::controller
{

class TAdvCharactersPage : public TAdvancedSelfPage
{
public:
    TAdvCharactersPage(const TAdvancedSettingsHooks &hooks, QWidget *parent);
    void SetUp() override;

private:
    const TAdvancedSettingsHooks &m_hooks;
};

} // namespace vb::controller
