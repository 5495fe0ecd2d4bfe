#include "controller/ui/adv_lists_page.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace vb::controller
{

TAdvListsPage::TAdvListsPage(const TAdvancedSettingsHooks &hooks, QWidget *parent)
    : TAdvancedSelfPage(parent)
    , m_hooks(hooks)
{
    setObjectName(QStringLiteral("FormAdvLists"));
    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("PagerLists"));
    tabs->setAccessibleName(QStringLiteral("Lists of each tool"));
    for (const char *tool : { "Contexa", "Salient", "Tallier" }) {
        auto *tab = new QWidget(tabs);
        tab->setObjectName(QStringLiteral("PageLists") + QLatin1String(tool));
        tabs->addTab(tab, QLatin1String(tool));
    }
    (new QVBoxLayout(this))->addWidget(tabs);
}

void TAdvListsPage::SetUp() {}

} // namespace vb::controller
