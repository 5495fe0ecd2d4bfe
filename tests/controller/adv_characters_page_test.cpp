// The characters page of the advanced settings window, driven offscreen by object names: the
// Unicode block table and its two orders, the grid a block gives, and picking a character.

#include "controller_fixture.h"
#include "screenshots.h"

#include "controller/ui/adv_characters_page.h"
#include "runtime/colours.h"
#include "runtime/unicode_blocks.h"
#include "vbbuf/vbbuf.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QTableView>
#include <gtest/gtest.h>

#include <unicode/uchar.h>

#include <set>

using namespace vb::controller;
using namespace vb::vbbuf;

namespace
{

class CharactersPage : public ::testing::Test
{
protected:
    CharactersPage()
    {
        TTextSettingsRec text = GetTextSettings();
        CopyToFixed(text.lang.font_name, QStringLiteral("DejaVu Sans"));
        SetTextSettings(text);
        TAdvCharactersHooks own;
        own.tellCurrentTool = [this](std::uint16_t command) { told << command; };
        page = std::make_unique<TAdvCharactersPage>(hooks, nullptr, own);
        page->SetUp();
        // The controls exist only after SetUp builds the page. A control that is not found leaves
        // a recorded failure and a null pointer.
        blocks = Control<QComboBox>("ComboUnicodeBlocks");
        grid = Control<QTableView>("GridCharacters");
    }

    template <typename T> T *Control(const char *name)
    {
        auto *control = page->findChild<T *>(QLatin1String(name));
        // EXPECT rather than ASSERT is needed because gtest's ASSERT macros can only be used in
        // functions returning void. A missing control therefore fails the test but lets the lookup
        // return null.
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QStringList Items() const
    {
        QStringList items;
        for (int i = 0; i < blocks->count(); ++i)
            items << blocks->itemText(i);
        return items;
    }
    // Chooses the block whose item starts with `name`, as a user would.
    void Choose(const QString &name)
    {
        // Prefix matching lets callers leave out the range suffix. " Basic Latin" keeps its
        // leading space because the item text itself begins with one. A failed ASSERT here returns
        // only from Choose, so the calling test keeps running with a recorded failure.
        const int item = blocks->findText(name, Qt::MatchStartsWith);
        ASSERT_GE(item, 0) << name.toStdString();
        blocks->setCurrentIndex(item);
    }
    QString Cell(int row, int column) const
    {
        // Reads the display text of the cell, which is what the grid shows for that character.
        return grid->model()->index(row, column).data().toString();
    }
    // Moving the current index stands in for a user's click. The page is expected to react to the
    // selection change by naming the character, storing its code and telling the tool.
    void Pick(int row, int column) { grid->setCurrentIndex(grid->model()->index(row, column)); }

    vb::test::PrivateWorld world;
    TAdvancedSettingsHooks hooks;
    QList<std::uint16_t> told;
    std::unique_ptr<TAdvCharactersPage> page;
    QComboBox *blocks = nullptr;
    QTableView *grid = nullptr;
};

} // namespace

// Each table entry must match one ICU block exactly. Its first and last code points share a code,
// and the code points just outside it belong to other blocks. Entries must be unique, within 1 to
// 154 and ascending without overlap. Together with 154 distinct codes, this means every Unicode
// 5.0 block appears once.
TEST(UnicodeBlockTable, EachEntryIsExactlyOneBlockOfUnicode5)
{
    // ICU numbers the blocks in the order Unicode added them: 1 to 154 are those of 5.0.
    std::set<int> seen;
    char32_t previousLast = 0;
    bool first = true;
    for (const auto &block : vb::runtime::UnicodeBlocks()) {
        const int code = ublock_getCode(UChar32(block.first));
        SCOPED_TRACE(vb::runtime::UnicodeBlockItemText(block).toStdString());
        EXPECT_GE(code, 1);
        EXPECT_LE(code, 154);
        EXPECT_TRUE(seen.insert(code).second);
        EXPECT_EQ(ublock_getCode(UChar32(block.last)), code);
        // Skipped at code point 0, where first - 1 would wrap around.
        if (block.first > 0) {
            EXPECT_NE(ublock_getCode(UChar32(block.first - 1)), code);
        }
        // Skipped at the last code point 0x10FFFF, since nothing lies beyond it.
        if (block.last < 0x10FFFF) {
            EXPECT_NE(ublock_getCode(UChar32(block.last + 1)), code);
        }
        // The first entry has no predecessor; without the flag, Basic Latin's first of 0 would be
        // compared against the initial previousLast of 0 and fail.
        EXPECT_TRUE(first || block.first > previousLast);
        previousLast = block.last;
        first = false;
    }
    EXPECT_EQ(seen.size(), 154u);
}

TEST_F(CharactersPage, ListsThe154BlocksInRangeOrder)
{
    const QStringList items = Items();
    ASSERT_EQ(items.size(), 154);
    EXPECT_EQ(items.front(), QStringLiteral(" Basic Latin 0000-007F"));
    EXPECT_EQ(items[1], QStringLiteral("Latin-1 Supplement 0080-00FF"));
    EXPECT_EQ(items.back(), QStringLiteral("Supplementary Private Use Area-B 100000-10FFFF"));
    EXPECT_EQ(blocks->currentIndex(), 0);
    EXPECT_TRUE(Control<QRadioButton>("RadioSortNumerical")->isChecked());

    // Every button, combo box, item view (header views aside) and label must carry an object name
    // and an accessible name. Qt's own "qt_" children, widgets parented to a combo box and
    // LabelUnicodeBlocks are left out of the check.
    for (QWidget *w : page->findChildren<QWidget *>()) {
        const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w)
            || (qobject_cast<QAbstractItemView *>(w) && !qobject_cast<QHeaderView *>(w))
            || qobject_cast<QLabel *>(w);
        if (control && !w->objectName().startsWith(QLatin1String("qt_"))
            && !qobject_cast<QComboBox *>(w->parentWidget())
            && w->objectName() != QLatin1String("LabelUnicodeBlocks")) {
            EXPECT_FALSE(w->objectName().isEmpty());
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
        }
    }
}

TEST_F(CharactersPage, SortsByNameAndByRangeKeepingTheChosenBlock)
{
    Choose(QStringLiteral("Greek and Coptic"));
    // In name order the leading space of " Basic Latin" sorts it ahead of "Aegean Numbers".
    // Switching order must keep the chosen block selected rather than the one now at the same
    // index.
    Control<QRadioButton>("RadioSortAlphabetical")->click();
    QStringList items = Items();
    ASSERT_EQ(items.size(), 154);
    EXPECT_EQ(items[0], QStringLiteral(" Basic Latin 0000-007F"));
    EXPECT_EQ(items[1], QStringLiteral("Aegean Numbers 10100-1013F"));
    EXPECT_EQ(items.back(), QStringLiteral("Yijing Hexagram Symbols 4DC0-4DFF"));
    EXPECT_EQ(blocks->currentText(), QStringLiteral("Greek and Coptic 0370-03FF"));

    Control<QRadioButton>("RadioSortNumerical")->click();
    items = Items();
    EXPECT_EQ(items[1], QStringLiteral("Latin-1 Supplement 0080-00FF"));
    EXPECT_EQ(items.back(), QStringLiteral("Supplementary Private Use Area-B 100000-10FFFF"));
    EXPECT_EQ(blocks->currentText(), QStringLiteral("Greek and Coptic 0370-03FF"));
    EXPECT_EQ(page->CurrentUnicodeStart(), U'\x370');
}

TEST_F(CharactersPage, ChoosingABlockGivesTheGridsStartAndRows)
{
    struct Case {
        const char *block;
        char32_t start;
        int rows;
    };
    // Rows are the block's size divided by 8 columns. Basic Latin starts at 0x20, so 0x20..0x7F is
    // 96 characters and 12 rows. Latin-1 Supplement and Tags are 128 characters each, giving 16
    // rows. 0x100000..0x10FFFF is 65536 characters, giving 8192 rows.
    const Case cases[] = {
        { " Basic Latin", 32, 12 }, // never below 32: 0020..007F
        { "Latin-1 Supplement", 0x80, 16 },
        { "Tags", 0xE0000, 16 },
        { "Supplementary Private Use Area-B", 0x100000, 8192 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.block);
        Choose(QString::fromLatin1(c.block));
        EXPECT_EQ(page->CurrentUnicodeStart(), c.start);
        EXPECT_EQ(grid->model()->rowCount(), c.rows);
        EXPECT_EQ(grid->model()->columnCount(), 8);
    }

    const Colour base = 0x00CCEEFF;
    // The cell background is expected to follow this colour setting, converted with
    // ColourToQColor.
    SetWordHandling4Colour(0, 1, base);
    Choose(QStringLiteral(" Basic Latin"));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("!"));
    EXPECT_EQ(Cell(4, 1), QStringLiteral("A")); // 32 + 8 * 4 + 1
    // The last cell of Basic Latin is 32 + 8 * 11 + 7 = 127, i.e. 0x7F.
    EXPECT_EQ(Cell(11, 7), QString(QChar(0x7F)));
    const QModelIndex cell = grid->model()->index(4, 1);
    EXPECT_EQ(cell.data(Qt::BackgroundRole).value<QColor>(), vb::runtime::ColourToQColor(base));
    EXPECT_EQ(cell.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    // The grid uses the font name the fixture put into the text settings.
    EXPECT_EQ(grid->font().family(), QStringLiteral("DejaVu Sans"));
}

TEST_F(CharactersPage, PickingACharacterShowsItsNameKeepsItsCodeAndTellsTheTool)
{
    Choose(QStringLiteral(" Basic Latin"));
    // Row 4, column 1 is 32 + 8 * 4 + 1 = 65, i.e. 0x41. It is checked in the stored code, the
    // name label, the big label at 30 points and the single command sent to the tool.
    Pick(4, 1);
    EXPECT_EQ(GetTempOne32char(), 0x41u);
    EXPECT_EQ(Control<QLabel>("LabelCharacterName")->text(),
        QStringLiteral("0041 (DejaVu Sans): LATIN CAPITAL LETTER A"));
    auto *big = Control<QLabel>("LabelBigCharacter");
    EXPECT_EQ(big->text(), QStringLiteral("A"));
    EXPECT_EQ(big->font().pointSize(), 30);
    EXPECT_EQ(big->font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(told, QList<std::uint16_t> { 4620 });

    Choose(QStringLiteral("Greek and Coptic"));
    Pick(8, 1); // 0370 + 65 = 03B1
    EXPECT_EQ(GetTempOne32char(), 0x3B1u);
    EXPECT_EQ(Control<QLabel>("LabelCharacterName")->text(),
        QStringLiteral("03B1 (DejaVu Sans): GREEK SMALL LETTER ALPHA"));
    // Each pick tells the tool once, so two picks leave two commands.
    EXPECT_EQ(told.size(), 2);
}

TEST_F(CharactersPage, CodesBeyondFFFFShowQuestionMarksButKeepTheirNames)
{
    Choose(QStringLiteral("Specials"));
    // 0xFFFF still fits one UTF-16 unit and is shown as itself. In Specials, row 1, column 7 is
    // 0xFFF0 + 15.
    EXPECT_EQ(Cell(1, 7), QString(QChar(0xFFFF)));
    Choose(QStringLiteral("Linear B Syllabary"));
    EXPECT_EQ(Cell(0, 0), QStringLiteral("??"));
    EXPECT_EQ(Cell(15, 7), QStringLiteral("??"));
    Pick(0, 0);
    EXPECT_EQ(GetTempOne32char(), 0x10000u);
    EXPECT_EQ(Control<QLabel>("LabelCharacterName")->text(),
        QStringLiteral("10000 (DejaVu Sans): LINEAR B SYLLABLE B008 A"));
    EXPECT_EQ(Control<QLabel>("LabelBigCharacter")->text(), QString::fromUcs4(U"\U00010000", 1));
}

TEST(Screenshots, AdvancedSettingsCharactersPagePicked)
{
    if (vb::test::screenshotDir().isEmpty())
        GTEST_SKIP() << "set VB_SCREENSHOT_DIR to write the screenshots";
    vb::test::PrivateWorld world;
    TAdvancedSettingsHooks hooks;
    TAdvCharactersHooks own;
    own.tellCurrentTool = [](std::uint16_t) {};
    TAdvCharactersPage page(hooks, nullptr, own);
    page.SetUp();
    auto *blocks = page.findChild<QComboBox *>(QStringLiteral("ComboUnicodeBlocks"));
    blocks->setCurrentIndex(blocks->findText(QStringLiteral("Greek and Coptic 0370-03FF")));
    auto *grid = page.findChild<QTableView *>(QStringLiteral("GridCharacters"));
    // Picks 0x370 + 8 * 8 + 1 = 0x3B1, as in the picking test above.
    grid->setCurrentIndex(grid->model()->index(8, 1));
    page.resize(620, 460);
    page.show();
    // Lets pending layout and paint events run so the saved image shows the page as laid out.
    QApplication::processEvents();
    EXPECT_TRUE(vb::test::save(page, QStringLiteral("advanced_settings_characters_picked.png")));
}
