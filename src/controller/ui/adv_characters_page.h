#pragma once

// The advanced settings window's characters page: the Unicode blocks, sorted by name or by
// range, and an 8-column grid of the chosen block's characters in the text settings'
// typeface. Picking a character shows it large with its code and name, keeps its code in the
// settings buffer and tells the current tool's window (command 4620).

#include "controller/ui/advanced_settings.h"

#include <cstdint>
#include <functional>
#include <memory>

class QModelIndex;

namespace Ui
{
class AdvCharactersPage;
}

namespace vb::controller
{

struct TAdvCharactersHooks {
    // Sends a command to the most recently activated window of the current tool.
    std::function<void(std::uint16_t command)> tellCurrentTool;

    // Through the registry of tool windows and the shared sending operations.
    static TAdvCharactersHooks Default();
};

class TUnicodeGridModel;

class TAdvCharactersPage : public TAdvancedSelfPage
{
public:
    // Fills the block box in range order and selects its first block.
    TAdvCharactersPage(const TAdvancedSettingsHooks &hooks, QWidget *parent,
        TAdvCharactersHooks own = TAdvCharactersHooks::Default());
    ~TAdvCharactersPage() override;

    // Sorts the blocks by range and shows the selected block in the text settings' typeface.
    void SetUp() override;

    enum class BlockOrder { Alphabetical, Numerical };
    // Re-sorts the block box; the selected block stays selected.
    void SortBlocks(BlockOrder order);
    // Shows the block of item `item` of the block box in the grid.
    void ChooseBlock(int item);
    // The character in a cell of the grid was picked.
    void PickCharacter(const QModelIndex &cell);

    // The code shown in the first cell of the grid.
    char32_t CurrentUnicodeStart() const { return m_currentUnicodeStart; }

    // The cell text of a code: the character itself, "??" above U+FFFF.
    static QString CellText(char32_t code);

private:
    void FillBlocks(BlockOrder order);
    QString Typeface() const;

    TAdvCharactersHooks m_own;
    std::unique_ptr<Ui::AdvCharactersPage> m_ui;
    TUnicodeGridModel *m_grid = nullptr;
    char32_t m_currentUnicodeStart = 32;
    bool m_gettingLibraryInfo = false; // a character-name lookup is under way
};

} // namespace vb::controller
