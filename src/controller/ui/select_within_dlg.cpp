/*
 * Edits the select-within markers on two pages, keep and cut, each with seven start/end pairs that
 * are built in code into the form's grids. showEvent loads the cut-start-of-line value and the
 * stored markers. OK passes every box, that value and the ignore-texts check to SelectWithinOK,
 * which may ask before cutting characters. The dialog closes only when the outcome is accepted;
 * otherwise a warning is shown and it stays open.
 */
#include "controller/ui/select_within_dlg.h"

#include "runtime/texts.h"
#include "vbbuf/vbbuf.h"

#include "ui_select_within_dlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>

namespace vb::controller
{

using namespace vb::markup;
using runtime::Msg;
using runtime::Msgf;
using runtime::Text;

namespace
{
// With seven pairs per page, BuildRows numbers the boxes 1 to 28 across the two pages.
constexpr int kPairsPerPage = 7;
} // namespace

TSelectWithinDlg::TSelectWithinDlg(TSectionDialogHooks hooks, QWidget *parent)
    : TPlacedDialog(parent)
    , ui(std::make_unique<Ui::TSelectWithinDlg>())
    , m_hooks(std::move(hooks))
{
    ui->setupUi(this);
    BuildRows();
    iniFile = [] {
        return SelectionDialogIniFile(SelectionDialog::Within, vbbuf::GetUserReadWriteFolder());
    };
    connect(ui->ButtonOK, &QPushButton::clicked, this, [this] {
        if (StoreMarkers())
            accept();
    });
    connect(ui->ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->ButtonHelp, &QPushButton::clicked, this, [this] {
        if (m_hooks.showHelp)
            m_hooks.showHelp(kSelectWithinHelpContext);
    });
}

TSelectWithinDlg::~TSelectWithinDlg() = default;

// One row per pair: the start box, "to", the end box; "or" between the rows of a page.
void TSelectWithinDlg::BuildRows()
{
    QGridLayout *const pages[2] = { ui->LayoutKeepRows, ui->LayoutCutRows };
    for (int page = 0; page < 2; ++page) {
        const QString kind = Msg(page == 0 ? Text::VBKeep : Text::VBCut);
        QGridLayout *grid = pages[page];
        QWidget *owner = grid->parentWidget();
        for (int pair = 0; pair < kPairsPerPage; ++pair) {
            // Box numbers run on across the pages: keep pair 1 is boxes 1 and 2, keep pair 7 is 13
            // and 14, and cut pair 1 is 15 and 16 (1*2*7 + 2*0 + 1 = 15).
            const int start = page * 2 * kPairsPerPage + 2 * pair + 1;
            for (int number : { start, start + 1 }) {
                auto *box = new QLineEdit(owner);
                // The object name contains the translated Keep or Cut text, so it varies with the
                // interface language.
                box->setObjectName(QStringLiteral("Combo_%1_%2").arg(kind).arg(number));
                box->setAccessibleName(
                    QStringLiteral("%1 section %2 %3")
                        .arg(kind)
                        .arg(pair + 1)
                        .arg(number == start ? QStringLiteral("start") : QStringLiteral("end")));
                box->setMaxLength(kSelectRecTextChars);
                m_boxes[size_t(number - 1)] = box;
                // Pair p takes grid row 2*p, with the start box in column 0, "to" in column 1 and
                // the end box in column 2. The odd row after it holds the "or" label, which is
                // left out after the last pair.
                grid->addWidget(box, 2 * pair, number == start ? 0 : 2);
            }
            auto *to = new QLabel(QStringLiteral("  ") + Msg(Text::VBToStr), owner);
            to->setObjectName(QStringLiteral("LabelTo_%1").arg(start));
            grid->addWidget(to, 2 * pair, 1);
            if (pair + 1 < kPairsPerPage) {
                auto *orLabel = new QLabel(Msg(Text::VBOrStr), owner);
                orLabel->setObjectName(QStringLiteral("LabelOr_%1").arg(start));
                grid->addWidget(orLabel, 2 * pair + 1, 0);
            }
        }
    }
}

bool TSelectWithinDlg::StoreMarkers()
{
    SelectWithinBoxes boxes;
    for (int n = 1; n <= kSelectSlots; ++n)
        boxes[size_t(n - 1)] = Box(n)->text();
    SettingsBufferSelectionStore store;
    const SelectWithinOutcome outcome
        = SelectWithinOK(store, boxes, ui->SpinCutStartOfLine->value(),
            ui->CheckIgnoreTextsWithoutChoices->isChecked(), [this](int characters) {
                return m_hooks.askYesNo
                    && m_hooks.askYesNo(
                        Msgf(Text::AreYouSureYouWantTo, Msgf(Text::VBCutXCharacters, characters)),
                        kSelectWithinHelpContext);
            });
    // The warning is shown only when a warn hook exists, but a refused outcome keeps the dialog
    // open either way.
    if (!outcome.accepted && m_hooks.warn)
        m_hooks.warn(SelectWithinWarning(), kSelectWithinHelpContext);
    return outcome.accepted;
}

void TSelectWithinDlg::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        // Reloaded on every show the application makes, so values left from a cancelled edit are
        // replaced by stored ones.
        ui->SpinCutStartOfLine->setValue(vbbuf::GetCutStartOfTextLine());
        // The stored markers, so that OK keeps what the user did not change.
        SettingsBufferSelectionStore store;
        const SelectWithinBoxes boxes = SelectWithinShow(store);
        for (int n = 1; n <= kSelectSlots; ++n)
            Box(n)->setText(boxes[size_t(n - 1)]);
    }
    TPlacedDialog::showEvent(event);
}

} // namespace vb::controller
