#include "controller/ui/adv_keyboard_page.h"

namespace vb::controller
{

TAdvKeyboardPage::TAdvKeyboardPage(const TAdvancedSettingsHooks &hooks, QWidget *parent)
    : TAdvancedSelfPage(parent)
    , m_hooks(hooks)
{
    setObjectName(QStringLiteral("FormAdvKeyboard"));
}

void TAdvKeyboardPage::SetUp() {}

} // namespace vb::controller
