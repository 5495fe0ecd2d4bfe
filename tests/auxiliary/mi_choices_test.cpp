// The relationship choices dialog, driven by its controls' names, over a settings record and
// list operations held by the test.
#include "auxiliary/ui/mi_choices_dlg.h"

#include "runtime/globals.h"
#include "runtime/texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vb::auxiliary;
using vb::runtime::Msg;
using vb::runtime::Text;

namespace
{

// The dialog works only through the hooks built here, and they capture this. dlg is declared last,
// so it is destroyed first, before the fields its hooks touch.
class MIChoices : public ::testing::Test
{
protected:
    MIChoices()
    {
        // Six of the seven entries in the stop-at combo box, so index 6 is expected as the last
        // item.
        rec.stop_at = 6;
        rec.omit_numbers = true;
        rec.both_sides = true;
        rec.stoplist_mode = 0;
        rec.span = 5;
        rec.min_joint_freq = 3;
        rec.max_percent = 1.5f;
        // All thresholds start at 0.5, so the one the test changes stands out and the others, such
        // as Dice, must come back unchanged.
        for (int i = 0; i < vb::vbbuf::kIndexThresholdCount; ++i)
            rec.thresholds[i] = 0.5f;
        rec.min_texts = 2;
        rec.min_word2_freq = 4;
        TFormMIChoices::Hooks h;
        // Returns a copy of rec at each call. A test can therefore change rec before show, as
        // ValuesOutsideTheListsShowTheFirstItem does, and the dialog reads the new values.
        h.getSettings = [this] { return rec; };
        h.setSettings = [this](const vb::vbbuf::TWordlistIndexSettingsRec &r) {
            rec = r;
            ++stores;
        };
        h.setCollocatesStopAt = [this](int i) { collocatesStopAt = i; };
        h.stopListLoaded = [this] { return stopList; };
        h.currentTool = [this] { return tool; };
        // Reports 7 as progress, then returns loadResult. An empty optional is the failed load
        // that LoadingTheWordsFileAndClearing relies on.
        h.loadRelationWords = [this](const QString &, int, const std::function<void(int)> &soFar) {
            soFar(7);
            return loadResult;
        };
        h.clearRelationWords = [this](int) { ++clears; };
        h.storeListFile = [this](int, const QString &file, bool only) {
            storedFile = file;
            onlyWordsInList = only;
        };
        h.message = [this](const QString &text) { messages << text; };
        dlg = std::make_unique<TFormMIChoices>(h);
    }
    template <class T> T *child(const char *name)
    {
        auto *w = dlg->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString existingFile()
    {
        const QString name = dir.filePath(QStringLiteral("words.txt"));
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("alpha\nbeta\n");
        return name;
    }

    QTemporaryDir dir;
    // Value-initialised, so fields not set in the constructor, such as pairs_both_ways and
    // any_threshold, start false or zero.
    vb::vbbuf::TWordlistIndexSettingsRec rec {};
    int stores = 0, clears = 0, collocatesStopAt = -1, tool = 0;
    bool stopList = false, onlyWordsInList = false;
    std::optional<int> loadResult;
    QString storedFile;
    QStringList messages;
    std::unique_ptr<TFormMIChoices> dlg;
};

} // namespace

TEST_F(MIChoices, ShowsTheSettingsAndStoresThemOnOk)
{
    // The selection must be told before show; the radio button's text then ends with the word in
    // parentheses.
    dlg->TellWhetherSelection(true, QStringLiteral("house"));
    dlg->show();
    EXPECT_TRUE(child<QRadioButton>("RadioButtonSelectedWords")->isChecked());
    EXPECT_EQ(child<QRadioButton>("RadioButtonSelectedWords")->text(),
        Msg(Text::VBSelected) + QStringLiteral(" (house)"));
    auto *stopAt = child<QComboBox>("ComboBoxIndexStopAt");
    ASSERT_EQ(stopAt->count(), 7);
    EXPECT_EQ(stopAt->currentIndex(), 6);
    EXPECT_TRUE(child<QCheckBox>("CheckBoxOmitNumbers")->isChecked());
    // The check box is the inverse of both_sides.
    EXPECT_FALSE(child<QCheckBox>("ElCheckBoxToRightOnly")->isChecked()); // both sides
    EXPECT_TRUE(child<QRadioButton>("RadioButtonRequireAll")->isChecked());
    EXPECT_EQ(child<QSpinBox>("AdvSpinEditSpan")->value(), 5);
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>("AdvSpinEditMaxPercent")->value(), 1.5);
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>("AdvSpinEditThresholdZScore")->value(), 0.5);

    // OK must store through setSettings once and also pass the new stop-at index to
    // setCollocatesStopAt.
    stopAt->setCurrentIndex(2);
    child<QCheckBox>("ElCheckBoxToRightOnly")->setChecked(true);
    child<QCheckBox>("ElCheckBoxShowPairsTwice")->setChecked(true);
    child<QRadioButton>("RadioButtonOkIfAny")->setChecked(true);
    child<QSpinBox>("AdvSpinEditSpan")->setValue(8);
    child<QDoubleSpinBox>("AdvSpinEditThresholdLogRatio")->setValue(0.75);
    child<QSpinBox>("AdvSpinEditMinWord2Freq")->setValue(9);
    child<QPushButton>("ButtonOK")->click();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(stores, 1);
    EXPECT_EQ(rec.stop_at, 2);
    EXPECT_EQ(collocatesStopAt, 2);
    EXPECT_FALSE(rec.both_sides);
    EXPECT_TRUE(rec.pairs_both_ways);
    EXPECT_TRUE(rec.any_threshold);
    EXPECT_EQ(rec.span, 8);
    EXPECT_FLOAT_EQ(rec.thresholds[vb::vbbuf::kLogRatio], 0.75f);
    EXPECT_FLOAT_EQ(rec.thresholds[vb::vbbuf::kDice], 0.5f);
    EXPECT_EQ(rec.min_word2_freq, 9);
    EXPECT_EQ(dlg->WordsMode(), TFormMIChoices::SelectedWords);
}

TEST_F(MIChoices, ValuesOutsideTheListsShowTheFirstItem)
{
    // Both values are outside their lists, so the dialog falls back to the first combo item and
    // the first stop-list radio button.
    rec.stop_at = 40;
    rec.stoplist_mode = 5;
    dlg->show();
    EXPECT_EQ(child<QComboBox>("ComboBoxIndexStopAt")->currentIndex(), 0);
    EXPECT_TRUE(child<QRadioButton>("RadioButtonIgnoreStoplist")->isChecked());
}

TEST_F(MIChoices, OkStaysOpenWithoutTheTextFileOrTheStopList)
{
    dlg->show();
    // A missing file keeps OK from closing and sends a single message that names the path. Nothing
    // is stored.
    child<QLineEdit>("EditTextFile")->setText(dir.filePath(QStringLiteral("none.txt")));
    child<QRadioButton>("RadioButtonTextFile")->setChecked(true);
    EXPECT_FALSE(dlg->OKClick());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0],
        vb::runtime::Msgf(Text::FailedToFind, dir.filePath(QStringLiteral("none.txt"))));

    child<QRadioButton>("RadioButtonAllWords")->setChecked(true);
    // Filtering by stop list without one loaded is refused with the NoStopList message.
    child<QRadioButton>("RadioButtonStoplistWord2")->setChecked(true);
    EXPECT_FALSE(dlg->OKClick());
    EXPECT_EQ(messages.last(), Msg(Text::NoStopList));
    EXPECT_EQ(stores, 0);

    // Tool 16 skips the loaded-stop-list requirement, and the StoplistWord2 choice is then stored
    // as mode 2.
    tool = 16; // the Controller itself needs no loaded stop list
    EXPECT_TRUE(dlg->OKClick());
    EXPECT_EQ(rec.stoplist_mode, 2);
    tool = 0;
    stopList = true;
    EXPECT_TRUE(dlg->OKClick());
    // Two stores in total: one made under tool 16 and one once a stop list is loaded.
    EXPECT_EQ(stores, 2);
}

TEST_F(MIChoices, StartingCharactersAreUpperCaseWithAAndBForEmptyEdits)
{
    const struct {
        const char *start, *end;
        QChar wantStart, wantEnd;
    } cases[] = { { "", "", 'A', 'B' }, { "m", "sun", 'M', 'S' }, { "Q", "", 'Q', 'B' } };
    dlg->show();
    for (const auto &c : cases) {
        child<QLineEdit>("EditStartChar")->setText(QString::fromLatin1(c.start));
        child<QLineEdit>("EditEndChar")->setText(QString::fromLatin1(c.end));
        child<QRadioButton>("RadioButtonSpecificChars")->setChecked(true);
        ASSERT_TRUE(dlg->OKClick());
        EXPECT_EQ(dlg->WordsMode(), TFormMIChoices::SpecificChars);
        EXPECT_EQ(dlg->StartChar(), c.wantStart) << c.start;
        EXPECT_EQ(dlg->EndChar(), c.wantEnd) << c.end;
    }
}

TEST_F(MIChoices, SetAllToMinimumTogglesWithRestore)
{
    dlg->show();
    auto *button = child<QPushButton>("ButtonSetAllToMinimum");
    EXPECT_EQ(button->text(), Msg(Text::VBSetAllToMinimum));
    // The first click sets the thresholds to -1000 and relabels the button Restore. The second
    // click brings back the earlier 0.5 values and the original label.
    button->click();
    EXPECT_EQ(button->text(), Msg(Text::VBRestore));
    for (const char *name :
        { "AdvSpinEditThresholdDice", "AdvSpinEditThresholdMI3", "AdvSpinEditThresholdDeltaPB" })
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(name)->value(), -1000.0) << name;
    button->click();
    EXPECT_EQ(button->text(), Msg(Text::VBSetAllToMinimum));
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>("AdvSpinEditThresholdDice")->value(), 0.5);
}

TEST_F(MIChoices, LoadingTheWordsFileAndClearing)
{
    dlg->show();
    auto *load = child<QPushButton>("ButtonLoad");
    child<QLineEdit>("EditTextFile")->setText(existingFile());
    // With loadResult empty the load fails, yet the text-file choice is selected and the button
    // already offers Clear.
    load->click(); // the load fails
    EXPECT_TRUE(child<QRadioButton>("RadioButtonTextFile")->isChecked());
    EXPECT_EQ(load->text(), Msg(Text::VBClear));
    load->click(); // "Clear" after a failed load
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(load->text(), Msg(Text::VBLoadCaption));
    // file_reload is shared global state: it is 2 after the failed load and Clear, and 1 after a
    // successful load. It is reset at the end so other tests start from 0.
    EXPECT_EQ(vb::runtime::file_reload[3], 2);

    loadResult = 42;
    child<QRadioButton>("RadioButtonIgnoreWordsInList")->setChecked(true);
    load->click();
    // A successful load puts the count in parentheses before Clear, and LabelN shows the last
    // progress value of 7.
    EXPECT_EQ(load->text(), QStringLiteral("(42) ") + Msg(Text::VBClear));
    EXPECT_EQ(child<QLabel>("LabelN")->text(), "7");
    EXPECT_EQ(vb::runtime::file_reload[3], 1);
    EXPECT_EQ(storedFile, existingFile());
    // With the ignore choice selected, storeListFile gets false for keeping only the listed words.
    EXPECT_FALSE(onlyWordsInList);
    vb::runtime::file_reload[3] = 0;
}
