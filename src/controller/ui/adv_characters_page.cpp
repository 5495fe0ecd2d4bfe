/*
 * Shows the characters of one Unicode block in an eight-column grid and passes the picked
 * character on to the current tool. The block combo lists the blocks in numerical or alphabetical
 * order, and each item carries the block's index as data, so a re-sort keeps the chosen block.
 * Choosing a block resets TUnicodeGridModel to that block's first code, never below 32, with
 * enough rows to reach its last code. Picking a cell shows the code, typeface and character name
 * and draws the character large. It then stores the character in the shared buffer and sends
 * command 4620 to the first window of the current tool.
 */
#include "controller/ui/adv_characters_page.h"

#include "ui_adv_page_characters.h"

#include "controller/tool_window_list.h"
#include "runtime/colours.h"
#include "runtime/globals.h"
#include "runtime/unicode_blocks.h"
#include "vbbuf/shell_messages.h"
#include "vbbuf/vbbuf.h"

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QScopeGuard>
#include <QSignalBlocker>

#include <algorithm>
#include <numeric>
#include <vector>

namespace vb::controller
{

namespace
{

constexpr int kColumns = 8;
constexpr char32_t kFirstShownCode = 32; // the controls below it are never shown
constexpr std::uint16_t cmd_character_picked = 4620;
constexpr int kBigCharacterPointSize = 30;

QString Hex4(char32_t code)
{
    // The result has at least four upper-case hex digits: 0x41 gives "0041" and 0x1F600 gives
    // "1F600".
    return QStringLiteral("%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
}

const runtime::UnicodeBlock &BlockAt(int index)
{
    // There is no bound check here, so index must be a valid block index. The combo's item data
    // always is one, since it is filled from 0 to the block count.
    return runtime::UnicodeBlocks()[std::size_t(index)];
}

} // namespace

// The characters of one block, eight to a row, drawn on the colour style's base background.
class TUnicodeGridModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Resetting the model makes the view drop its cells and ask rowCount and data again, so a new
    // block replaces the old one entirely.
    void Show(char32_t start, int rows, const QColor &background)
    {
        beginResetModel();
        m_start = start;
        m_rows = rows;
        m_background = background;
        endResetModel();
    }
    char32_t CodeAt(const QModelIndex &cell) const
    {
        // Cells run row by row: with start 0x20, the cell at row 2, column 3 is 0x20 + 8·2 + 3 =
        // 0x33.
        return m_start + char32_t(kColumns * cell.row() + cell.column());
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // The table is flat: only the root has rows, so no cell has children.
        return parent.isValid() ? 0 : m_rows;
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : kColumns;
    }
    QVariant data(const QModelIndex &cell, int role) const override
    {
        if (!cell.isValid())
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return TAdvCharactersPage::CellText(CodeAt(cell));
        case Qt::BackgroundRole:
            return m_background;
        case Qt::TextAlignmentRole:
            return int(Qt::AlignCenter);
        case Qt::ToolTipRole:
        case Qt::AccessibleTextRole:
            return QStringLiteral("U+") + Hex4(CodeAt(cell));
        default:
            return {};
        }
    }

private:
    char32_t m_start = kFirstShownCode;
    int m_rows = 0;
    QColor m_background = Qt::white;
};

TAdvCharactersHooks TAdvCharactersHooks::Default()
{
    TAdvCharactersHooks hooks;
    hooks.tellCurrentTool = [](std::uint16_t command) {
        vbbuf::SendCommandToWindow(
            ToolWindows().List(runtime::current_tool_var).FirstWindow(), command);
    };
    return hooks;
}

TAdvCharactersPage::TAdvCharactersPage(
    const TAdvancedSettingsHooks &, QWidget *parent, TAdvCharactersHooks own)
    : TAdvancedSelfPage(parent)
    , m_own(std::move(own))
    , m_ui(std::make_unique<Ui::AdvCharactersPage>())
{
    setObjectName(QStringLiteral("FormAdvCharacters"));
    m_ui->setupUi(this);
    m_grid = new TUnicodeGridModel(this);
    QTableView *grid = m_ui->GridCharacters;
    grid->setModel(m_grid);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    // Stretching makes the eight columns share the view's full width.
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->setCornerButtonEnabled(false);
    for (QAbstractButton *corner : grid->findChildren<QAbstractButton *>()) {
        corner->setObjectName(QStringLiteral("GridCharactersCorner"));
        corner->setAccessibleName(QStringLiteral("Corner of the character grid"));
    }

    // This first fill runs before the signals are connected, so it triggers no ChooseBlock; SetUp
    // draws the grid later.
    FillBlocks(BlockOrder::Numerical);
    m_ui->RadioSortNumerical->setChecked(true);

    connect(m_ui->ComboUnicodeBlocks, &QComboBox::currentIndexChanged, this,
        [this](int item) { ChooseBlock(item); });
    connect(m_ui->RadioSortAlphabetical, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            SortBlocks(BlockOrder::Alphabetical);
    });
    connect(m_ui->RadioSortNumerical, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            SortBlocks(BlockOrder::Numerical);
    });
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex &cell) { PickCharacter(cell); });
}

TAdvCharactersPage::~TAdvCharactersPage() = default;

void TAdvCharactersPage::SetUp()
{
    // SetUp always returns to numerical order and reads the typeface and background afresh each
    // time it runs.
    SortBlocks(BlockOrder::Numerical);
    QFont font = m_ui->GridCharacters->font();
    font.setFamily(Typeface());
    m_ui->GridCharacters->setFont(font);
    ChooseBlock(m_ui->ComboUnicodeBlocks->currentIndex());
}

QString TAdvCharactersPage::CellText(char32_t code)
{
    if (code > 0xFFFF)
        return QStringLiteral("??");
    return QString(QChar(char16_t(code)));
}

QString TAdvCharactersPage::Typeface() const
{
    return vbbuf::FromFixed(vbbuf::GetTextSettings().lang.font_name);
}

void TAdvCharactersPage::FillBlocks(BlockOrder order)
{
    const auto blocks = runtime::UnicodeBlocks();
    std::vector<int> items(blocks.size());
    std::iota(items.begin(), items.end(), 0);
    if (order == BlockOrder::Alphabetical) {
        // The sort is stable and compares item texts case-insensitively, so blocks with equal
        // texts keep their numerical order.
        std::stable_sort(items.begin(), items.end(), [](int a, int b) {
            return runtime::UnicodeBlockItemText(BlockAt(a))
                       .compare(runtime::UnicodeBlockItemText(BlockAt(b)), Qt::CaseInsensitive)
                < 0;
        });
    }
    QComboBox *box = m_ui->ComboUnicodeBlocks;
    // The block index, not the row, identifies the choice, so it survives a re-sort. When nothing
    // is chosen yet, the first item is selected.
    const QVariant chosen = box->currentData();
    // Signals are blocked while refilling, so neither clear nor the new items call ChooseBlock;
    // the chosen block stays the same, so the grid need not be redrawn.
    const QSignalBlocker quiet(box);
    box->clear();
    for (int index : items)
        box->addItem(runtime::UnicodeBlockItemText(BlockAt(index)), index);
    box->setCurrentIndex(chosen.isValid() ? box->findData(chosen) : 0);
}

void TAdvCharactersPage::SortBlocks(BlockOrder order)
{
    FillBlocks(order);
    QRadioButton *choice = order == BlockOrder::Alphabetical ? m_ui->RadioSortAlphabetical
                                                             : m_ui->RadioSortNumerical;
    // Blocked so that checking the button does not run its toggled handler and sort a second time.
    const QSignalBlocker quiet(choice);
    choice->setChecked(true);
}

void TAdvCharactersPage::ChooseBlock(int item)
{
    const QVariant index = m_ui->ComboUnicodeBlocks->itemData(item);
    if (!index.isValid())
        return;
    const runtime::UnicodeBlock &block = BlockAt(index.toInt());
    // A block starting below 32 starts at 32 instead. For example, a block from 0x0000 to 0x007F
    // starts at 0x20 and gets 1 + (0x7F − 0x20)/8 = 1 + 11 = 12 rows, that is 96 cells.
    m_currentUnicodeStart = std::max(kFirstShownCode, block.first);
    const int rows = 1 + int((block.last - m_currentUnicodeStart) / kColumns);
    // When the style leaves this colour unset, the grid's background falls back to white.
    const vbbuf::Colour base = vbbuf::GetWordHandling4Colour(0, 1);
    m_grid->Show(m_currentUnicodeStart, rows,
        base == vbbuf::kColourUnset ? QColor(Qt::white) : runtime::ColourToQColor(base));
}

void TAdvCharactersPage::PickCharacter(const QModelIndex &cell)
{
    if (!cell.isValid())
        return;
    const char32_t code = m_grid->CodeAt(cell);
    const QString face = Typeface();
    // A pick that arrives while a name lookup is in progress skips the lookup but still updates
    // the big character and tells the tool. The scope guard clears the flag on every way out of
    // this block.
    if (!m_gettingLibraryInfo) {
        m_gettingLibraryInfo = true;
        const auto done = qScopeGuard([this] { m_gettingLibraryInfo = false; });
        const QString name = runtime::UnicodeCharacterName(code);
        // An empty name leaves the previous label text in place.
        if (!name.isEmpty())
            m_ui->LabelCharacterName->setText(
                QStringLiteral("%1 (%2): %3").arg(Hex4(code), face, name));
    }
    QFont big(face);
    big.setPointSize(kBigCharacterPointSize);
    m_ui->LabelBigCharacter->setFont(big);
    // fromUcs4 produces the surrogate pair for codes above 0xFFFF, which CellText cannot show.
    m_ui->LabelBigCharacter->setText(QString::fromUcs4(&code, 1));
    // The character is stored in the shared buffer before the command is sent, so it is already
    // there when the command goes out.
    vbbuf::SetTempOne32char(code);
    // The default hook sends to the first window in the current tool's list, which is the one most
    // recently added or activated.
    if (m_own.tellCurrentTool)
        m_own.tellCurrentTool(cmd_character_picked);
}

} // namespace vb::controller
