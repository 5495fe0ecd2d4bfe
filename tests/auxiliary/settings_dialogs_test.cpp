// The cluster and search settings dialogs read the shared settings when shown and store them
// on OK (a private session's settings buffer).
#include "auxiliary/ui/cluster_dlg.h"
#include "auxiliary/ui/search_settings_dlg.h"

#include "runtime/texts.h"
#include "runtime/tools.h"
#include "test_session.h"
#include "vbbuf/vbbuf.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <climits>

using namespace vb::auxiliary;
using vb::vbbuf::GetConcSaveRec;

namespace
{

// Each test gets a session and a settings buffer set up for sharing. Members are built before the
// constructor body runs and destroyed after the destructor body, so the buffer is set up and
// removed while the session exists.
class SettingsDialogs : public ::testing::Test
{
protected:
    SettingsDialogs() { EXPECT_TRUE(vb::vbbuf::SetupVbbufSharing()); }
    ~SettingsDialogs() override
    {
        // Unlinking comes before detaching, the same order every teardown in these tests uses.
        vb::vbbuf::UnlinkVbbuf();
        vb::vbbuf::DetachVbbufSharing();
    }
    // Looks a child up by object name and type. A missing one records a non-fatal failure carrying
    // the name, and nullptr is then returned.
    template <class T> static T *child(QWidget &w, const char *name)
    {
        auto *c = w.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    vb::test::TestSession session;
};

} // namespace

// The values are written to the shared settings before the dialog exists, and showing it is what
// fills the controls from them.
TEST_F(SettingsDialogs, ClusterSettingsShowAndStoreAndTheMaximumIsRaisedToTheMinimum)
{
    vb::vbbuf::SetConcSaveRecClusterSettingsToLeft(3);
    vb::vbbuf::SetConcSaveRecClusterSettingsToRight(25);
    vb::vbbuf::SetConcSaveRecClusterSettingsMinFreq(7);
    vb::vbbuf::SetConcSaveRecClusterNMIn(2);
    vb::vbbuf::SetConcSaveRecClusterNMax(4);
    vb::vbbuf::SetConcSaveRecCollocatesCaseSensitive(true);
    TClusterDlg dlg;
    dlg.show();
    auto *left = child<QComboBox>(dlg, "ComboBoxToLeft");
    // Asserted so that a list of the wrong length stops the test before texts are compared. The
    // left horizon 3 shows as "3L" and the right horizon 25 as "25R".
    ASSERT_EQ(left->count(), 26);
    EXPECT_EQ(left->currentText(), "3L");
    EXPECT_EQ(child<QComboBox>(dlg, "ComboBoxToRight")->currentText(), "25R");
    EXPECT_EQ(child<QSpinBox>(dlg, "SpinEditMinFreq")->value(), 7);
    EXPECT_EQ(child<QSpinBox>(dlg, "SpinEditMinWords")->value(), 2);
    EXPECT_EQ(child<QSpinBox>(dlg, "SpinEditMaxWords")->value(), 4);
    EXPECT_TRUE(child<QCheckBox>(dlg, "CheckBoxCaseSensitive")->isChecked());

    // Index 0 is stored as a left horizon of 0, in line with each item's index being its horizon.
    left->setCurrentIndex(0);
    child<QSpinBox>(dlg, "SpinEditMinWords")->setValue(6);
    child<QSpinBox>(dlg, "SpinEditMaxWords")->setValue(3); // below the minimum
    child<QSpinBox>(dlg, "SpinEditMinFreq")->setValue(12);
    child<QCheckBox>(dlg, "CheckBoxCaseSensitive")->setChecked(false);
    child<QPushButton>(dlg, "ButtonOK")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const auto rec = GetConcSaveRec();
    EXPECT_EQ(rec.cluster_to_left, 0);
    EXPECT_EQ(rec.cluster_to_right, 25);
    // The maximum of 3 lies under the minimum of 6, so on store it is raised to 6 and the minimum
    // keeps 6.
    EXPECT_EQ(rec.cluster_n_min, 6);
    EXPECT_EQ(rec.cluster_n_max, 6);
    EXPECT_EQ(rec.cluster_min_freq, 12);
    EXPECT_FALSE(rec.collocates_case_sensitive);
}

// A stored horizon of 40 has no item, so the combo shows no selection (index -1). OK then leaves
// the stored 40 as it was rather than writing anything from the empty selection.
TEST_F(SettingsDialogs, ClusterHorizonsOutsideTheListAreLeftAsTheyWere)
{
    vb::vbbuf::SetConcSaveRecClusterSettingsToLeft(40); // not one of the items
    TClusterDlg dlg;
    dlg.show();
    EXPECT_EQ(child<QComboBox>(dlg, "ComboBoxToLeft")->currentIndex(), -1);
    child<QPushButton>(dlg, "ButtonOK")->click();
    EXPECT_EQ(GetConcSaveRec().cluster_to_left, 40);
}

// The label is read after each value is set. The values -1, 0 and a positive 5 each bring a
// different message, in that order.
TEST_F(SettingsDialogs, SearchSettingsLabelFollowsTheAvoidHitsValue)
{
    TSearchSettingsDlg dlg;
    dlg.show();
    auto *avoid = child<QSpinBox>(dlg, "SpinEditAvoidHits");
    auto *label = child<QLabel>(dlg, "LabelAvoidHits");
    QStringList texts;
    for (int words : { -1, 0, 5 }) {
        avoid->setValue(words);
        texts << label->text();
    }
    EXPECT_EQ(texts,
        (QStringList { vb::runtime::Msg(vb::runtime::Text::VBNoHitsGetSkipped),
            vb::runtime::Msg(vb::runtime::Text::VBWithinSameWord),
            vb::runtime::Msg(vb::runtime::Text::VBWordsPastLastHit) }));
}

// A stored 0 means no limit and is shown as INT_MAX. The callback counts how often the tools are
// told: OK with nothing changed makes no call, and OK after several changes makes exactly one.
TEST_F(SettingsDialogs, SearchSettingsStoreAndTellTheToolsOnlyOfAChange)
{
    vb::vbbuf::SetConcSaveRecEntriesWantedPerSw(0); // no limit: shown as the maximum
    vb::vbbuf::SetConcSaveRecAvoidHitsWithin(-1);
    vb::vbbuf::SetRandomRange(10);
    TSearchSettingsDlg dlg;
    int told = 0;
    dlg.tellTools = [&] { ++told; };
    dlg.show();
    auto *entries = child<QSpinBox>(dlg, "SpinEditEntriesWanted");
    EXPECT_EQ(entries->value(), INT_MAX);
    EXPECT_EQ(child<QSpinBox>(dlg, "SpinEditRandomRange")->value(), 10);
    child<QPushButton>(dlg, "ButtonOK")->click(); // nothing changed
    EXPECT_EQ(told, 0);

    dlg.show();
    entries->setValue(50);
    child<QSpinBox>(dlg, "SpinEditAvoidHits")->setValue(3);
    child<QCheckBox>(dlg, "CheckBoxRandomising")->setChecked(true);
    child<QSpinBox>(dlg, "SpinEditRandomRange")->setValue(20);
    // Set to the opposite of the stored setting, so this is a change whatever the starting value
    // is. The new state is read back for the check after OK.
    child<QCheckBox>(dlg, "CheckBoxRemoveDuplicates")->setChecked(
        !vb::vbbuf::GetRemoveDuplicatesAutomatically(vb::runtime::tool_contexa));
    const bool removeDuplicates = child<QCheckBox>(dlg, "CheckBoxRemoveDuplicates")->isChecked();
    child<QCheckBox>(dlg, "CheckBoxSkipPunctuation")->setChecked(true);
    child<QPushButton>(dlg, "ButtonOK")->click();
    EXPECT_EQ(told, 1);
    const auto rec = GetConcSaveRec();
    EXPECT_EQ(rec.entries_per_search_word, 50);
    EXPECT_EQ(rec.avoid_hits_within, 3);
    EXPECT_TRUE(rec.randomising);
    EXPECT_EQ(rec.random_range, 20);
    EXPECT_TRUE(rec.skip_punctuation);
    EXPECT_EQ(vb::vbbuf::GetRemoveDuplicatesAutomatically(vb::runtime::tool_contexa),
        removeDuplicates);

    // Shown again after 50 was stored, the Maximum button puts the spin box back to INT_MAX.
    dlg.show();
    child<QPushButton>(dlg, "ButtonMaximum")->click();
    EXPECT_EQ(entries->value(), INT_MAX);
}
