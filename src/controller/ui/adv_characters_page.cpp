#include "controller/ui/adv_characters_page.h"

namespace vb::controller
{

TAdvCharactersPage::TAdvCharactersPage(const TAdvancedSettingsHooks &hooks, QWidget *parent)
    : TAdvancedSelfPage(parent)
    , m_hooks(hooks)
{
    setObjectName(QStringLiteral("FormAdvCharacters"));
}

void TAdvCharactersPage::SetUp() {}

} // namespace vb::controller
