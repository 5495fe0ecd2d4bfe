#include "controller/ui/adv_menus_page.h"

namespace vb::controller
{

TAdvMenusPage::TAdvMenusPage(const TAdvancedSettingsHooks &hooks, QWidget *parent)
    : TAdvancedSelfPage(parent)
    , m_hooks(hooks)
{
    setObjectName(QStringLiteral("FormAdvMenus"));
}

void TAdvMenusPage::SetUp() {}

} // namespace vb::controller
