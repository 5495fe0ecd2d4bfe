// The main window's settings pages, driven offscreen by object names: each control stores into
// the buffer the value it shows, with the pages' own rules.

#include "controller_fixture.h"

#include "controller/controller_core.h"
#include "controller/controller_dialogs.h"
#include "controller/tool_launcher.h"
#include "controller/tool_window_list.h"
#include "controller/ui/main_window.h"
#include "controller/ui/settings_table.h"
#include "runtime/colours.h"
#include "runtime/tools.h"
#include "vbbuf/vbbuf.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace vb::controller;
using namespace vb::runtime;
using namespace vb::vbbuf;

namespace
{

// Fixture: the main window is built over a controller core with its own registry and launcher. The
// global confirm dialog is replaced by one that records "text (help)" and returns `answer`. The
// destructor detaches the view, destroys the form and restores the saved dialogs.
class SettingsPages : public ::testing::Test
{
protected:
    SettingsPages()
        : core(registry, launcher)
    {
        // The global dialogs are copied before replacement so the destructor can put them back for
        // later tests.
        saved = ControllerDialogs();
        ControllerDialogs().confirm = [this](const QString &text, int help) {
            questions << QStringLiteral("%1 (%2)").arg(text).arg(help);
            return answer;
        };
        // The form is made after the confirm hook is in place, and the destructor destroys it
        // before the hook is restored.
        form = std::make_unique<TFormMainJan2012>(core);
        core.SetView(form.get());
        form->FormCreate();
        pager = form->findChild<QTabWidget *>(QStringLiteral("AdvOfficePagerMain"));
    }
    ~SettingsPages() override
    {
        // The view is detached first, so the core no longer points at the form when it is
        // destroyed.
        core.SetView(nullptr);
        form.reset();
        ControllerDialogs() = saved;
    }

    // Shows `page` and gives `control` the value, as a user would.
    void Change(MainPage page, const char *control, const QVariant &value)
    {
        // The page index is the MainPage value itself.
        pager->setCurrentIndex(static_cast<int>(page));
        QWidget *c = form->findChild<QWidget *>(QLatin1String(control));
        ASSERT_NE(c, nullptr) << control;
        SetControlValue(c, value);
        // Setting a line edit's text does not emit editingFinished, so it is emitted here, as
        // leaving the field would.
        if (auto *edit = qobject_cast<QLineEdit *>(c))
            emit edit->editingFinished();
    }
    QVariant Shown(const char *control)
    {
        return ControlValue(form->findChild<QWidget *>(QLatin1String(control)));
    }
    // Clicks `button` and gives the object name of the modal dialog it opened (closed again).
    static QString DialogOpenedBy(QAbstractButton *button)
    {
        QString opened;
        // The zero-delay timer fires while the modal dialog runs. It records the dialog's name and
        // rejects it so the click can return. If no modal dialog is up, the result stays empty.
        QTimer::singleShot(0, [&] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                opened = dialog->objectName();
                dialog->reject();
            }
        });
        button->click();
        return opened;
    }

    vb::test::PrivateWorld world;
    // Registry and launcher are declared before core, so both exist when core is built from them
    // in the initialiser list.
    TToolWindowRegistry registry;
    TToolLauncher launcher;
    TControllerCore core;
    std::unique_ptr<TFormMainJan2012> form;
    QTabWidget *pager = nullptr;
    TControllerDialogs saved;
    QStringList questions;
    // Confirmations are declined unless a test sets Yes.
    DialogAnswer answer = DialogAnswer::No;
};

// One row: the page to show, the control's object name, the value to give, and a check on the
// buffer.
struct Case {
    MainPage page;
    const char *control;
    QVariant value;
    std::function<bool()> stored;
};

} // namespace

TEST_F(SettingsPages, EveryPageStoresWhatItsControlsShow)
{
    const QString newFolder = world.root() + QStringLiteral("/made/for/texts");
    // Toggles are given the negation of the current value, so each check sees a real change.
    // Traces: ComboWordLengthFrom given 2 stores a minimum length of 3. "lots" for the type/token
    // basis stores 1000. "  *.txt  " is stored trimmed.
    const std::vector<Case> cases {
        { MainPage::MainSettings, "CheckShowHelp", !GetStartupOptions().show_help,
            [v = !GetStartupOptions().show_help] { return GetStartupOptions().show_help == v; } },
        { MainPage::MainSettings, "ComboUpdateCheck", 2,
            [] { return GetUpdateCheckFrequency() == 2; } },
        { MainPage::MainSettings, "ComboFolderView", 4,
            [] { return GetOpenAndSaveDialogOption() == 4; } },
        { MainPage::Printing, "ComboUnits", 1,
            [] { return GetPrinterRec().prefs.units == kCentimetres; } },
        { MainPage::Printing, "EditHeader", QStringLiteral("My corpus"),
            [] { return FromFixed(GetPrinterRec().prefs.header) == QLatin1String("My corpus"); } },
        { MainPage::Printing, "SpinMarginLeft", 2.5,
            [] { return GetPrinterRec().prefs.margin_left == 2.5; } },
        { MainPage::Folders, "EditTextsFolder", newFolder,
            [newFolder] {
                // A text folder that did not exist is created when it is stored.
                return GetDefaultTextFolder() == newFolder && QDir(newFolder).exists();
            } },
        { MainPage::Folders, "EditTextSpecs", QStringLiteral("  *.txt  "),
            [] { return GetDefaultTextSpecs() == QLatin1String("*.txt"); } },
        { MainPage::Languages, "CheckSINumbers", !GetTextSettings().si_numbers,
            [v = !GetTextSettings().si_numbers] { return GetTextSettings().si_numbers == v; } },
        { MainPage::Languages, "MemoEndOfSentence", QStringLiteral("AUTO"),
            [] { return GetTextSettings().auto_sentence_detection; } },
        { MainPage::Languages, "MemoStartOfParagraph", QStringLiteral("\\t<p>"),
            [] {
                // The memo receives backslash-t typed as two characters, which is stored as a real
                // tab before "<p>".
                return FromFixed(GetTextSettings().markers[kStartOfParagraph])
                    == QLatin1String("\t<p>");
            } },
        { MainPage::Contexa, "SpinHorizonLeft", 7,
            [] { return GetConcSaveRec().collocate_horizon_left == 7; } },
        { MainPage::Contexa, "ComboSort2", 3, [] { return GetConcSaveRec().sort_keys[1] == 3; } },
        { MainPage::Contexa, "CheckMinimalProcessing", !GetFastMinimalProcessing(tool_contexa),
            [v = !GetFastMinimalProcessing(tool_contexa)] {
                return GetFastMinimalProcessing(tool_contexa) == v;
            } },
        { MainPage::Contexa, "EditSearchWordMarker", QStringLiteral("**"),
            [] { return GetConc_SW_TXT_Marker() == QLatin1String("**"); } },
        { MainPage::Salient, "ComboPValue", QStringLiteral("0.001"),
            [] { return GetKeywordsSettings().max_p == 0.001; } },
        { MainPage::Salient, "ComboKeynessStatistic", 1,
            [] { return GetKeywordsSettings().keyness_statistic == 1; } },
        { MainPage::Salient, "CheckKwFisher", true,
            [] { return GetKeywordsSettings().extra_statistics & 8u; } },
        { MainPage::Salient, "ComboPCorrection", 2,
            [] { return GetKeywordsSettings().p_correction == 2; } },
        { MainPage::Contexa, "CheckCollMI2", true,
            [] { return GetConcSaveRec().collocate_statistics & 2u; } },
        { MainPage::Tallier, "CheckWlARF", true,
            [] { return GetWordlistSettings().extra_statistics & 2u; } },
        { MainPage::Salient, "SpinMinBIC", 3.5,
            [] { return GetKeywordsSettings().min_bic == 3.5; } },
        { MainPage::Salient, "SpinDbMinStrength", 42,
            [] { return GetKeywordsDatabaseSettings().min_strength == 42; } },
        { MainPage::Tallier, "SpinMaxTexts", 77, [] { return GetTextSettings().max_texts == 77; } },
        { MainPage::Tallier, "ComboWordLengthFrom", 2,
            [] { return GetWordlistSettings().min_word_length == 3; } },
        { MainPage::Tallier, "ComboTypeTokenBasis", QStringLiteral("lots"),
            [] { return GetWordlistSettings().type_token_basis == 1000; } },
        { MainPage::Tallier, "EditClusterTag", QStringLiteral("<cl>"),
            [] { return GetTallierClusterTag() == QLatin1String("<cl>"); } },
        { MainPage::Concgrams, "RadioSeparateCommas", true,
            [] { return FromFixed(GetConcgramSettings().separator) == QLatin1String(","); } },
        { MainPage::Concgrams, "SpinMI3", 3.5,
            [] { return GetConcgramMutualChecks().threshold[kConcgramMI3] == 3.5f; } },
        { MainPage::Concgrams, "SpinCgMinFrequency", 9,
            [] {
                // The concgram minimum frequency also sets the word-list index's minimum to show.
                return GetConcgramSettings().min_frequency == 9
                    && GetWordlistIndexSettings().min_to_show == 9;
            } },
        { MainPage::Chargrams, "AdvSpinEditChargramMinChars", 4,
            [] { return GetCharGramSettings().min_characters == 4; } },
        { MainPage::Chargrams, "CheckIncludeDigits", !GetCharGramSettings().include_digits,
            [v = !GetCharGramSettings().include_digits] {
                return GetCharGramSettings().include_digits == v;
            } },
    };
    // Cases run in order on one form, so later rows see the stores of earlier ones.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.control);
        Change(c.page, c.control, c.value);
        EXPECT_TRUE(c.stored());
    }
}

TEST_F(SettingsPages, RefusedValuesShowWhatIsStored)
{
    // A folder that is not absolute is refused, and the page shows the stored one again.
    const QString before = GetDefaultFolder(tool_tallier);
    // A relative folder is refused: the stored folder is unchanged, and the edit no longer shows
    // the typed text.
    Change(MainPage::Folders, "EditFolderTallier", QStringLiteral("relative/folder"));
    EXPECT_EQ(GetDefaultFolder(tool_tallier), before);
    EXPECT_NE(Shown("EditFolderTallier").toString(), QStringLiteral("relative/folder"));

    // The link span: "from" above 1 only when confirmed; "to" never below "from".
    Change(MainPage::Salient, "SpinLinkSpanTo", 3);
    Change(MainPage::Salient, "SpinLinkSpanFrom", 2);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].endsWith(QStringLiteral("(2340)")));
    EXPECT_EQ(GetKeywordsSettings().min_link_distance, 1);
    EXPECT_EQ(Shown("SpinLinkSpanFrom").toInt(), 1);
    answer = DialogAnswer::Yes;
    Change(MainPage::Salient, "SpinLinkSpanFrom", 5);
    EXPECT_EQ(GetKeywordsSettings().min_link_distance, 5);
    EXPECT_EQ(GetKeywordsSettings().max_link_distance, 5);
}

TEST_F(SettingsPages, APageReloadsWhenItsToolAlteredTheSettings)
{
    // The Tallier page is shown before the buffer changes, so its controls were loaded with the
    // old value.
    pager->setCurrentIndex(static_cast<int>(MainPage::Tallier));
    auto wl = GetWordlistSettings();
    wl.min_frequency = 12;
    SetWordlistSettings(wl);
    // Leaving and returning without the altered flag does not reload the page, so the spin does
    // not show 12.
    pager->setCurrentIndex(0);
    pager->setCurrentIndex(static_cast<int>(MainPage::Tallier));
    EXPECT_NE(Shown("SpinMinFrequency").toInt(), 12); // unaltered: the controls keep their state
    // Leaving stored the page over the tool's value; the tool changes it again and says so.
    wl.min_frequency = 12;
    SetWordlistSettings(wl);
    SetSettingsAlteredByTool(tool_tallier, true);
    pager->setCurrentIndex(0);
    // Leaving the page stored its own value over 12, so 12 is stored again before returning with
    // the flag set.
    SetWordlistSettings(wl);
    pager->setCurrentIndex(static_cast<int>(MainPage::Tallier));
    EXPECT_EQ(Shown("SpinMinFrequency").toInt(), 12);
    // The flag is cleared so it does not outlast the test.
    SetSettingsAlteredByTool(tool_tallier, false);
}

TEST_F(SettingsPages, EveryControlHasAnAccessibleNameAndTakesTheKeyboard)
{
    for (int i = 0; i < pager->count(); ++i)
        pager->setCurrentIndex(i);
    // Only inputs whose names start with one of these prefixes count. Buttons such as "ButtonBold"
    // are left out.
    const char *const kPrefixes[]
        = { "Check", "Spin", "Combo", "Edit", "Memo", "Radio", "AdvSpinEdit" };
    int controls = 0;
    for (QWidget *w : form->findChildren<QWidget *>()) {
        const bool input = qobject_cast<QAbstractButton *>(w) || qobject_cast<QAbstractSpinBox *>(w)
            || qobject_cast<QComboBox *>(w) || qobject_cast<QLineEdit *>(w)
            || qobject_cast<QPlainTextEdit *>(w);
        const QString name = w->objectName();
        const bool bound = std::any_of(std::begin(kPrefixes), std::end(kPrefixes),
            [&name](const char *prefix) { return name.startsWith(QLatin1String(prefix)); });
        if (!input || !bound)
            continue;
        ++controls;
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
        // Reached with the keyboard alone.
        EXPECT_TRUE(w->focusPolicy() & Qt::TabFocus) << w->objectName().toStdString();
    }
    // Requiring more than 150 matches keeps the checks from passing on an empty or broken search.
    EXPECT_GT(controls, 150);
}

TEST_F(SettingsPages, ColoursOfTheChosenFeatureAndTheStyleAreStored)
{
    pager->setCurrentIndex(static_cast<int>(MainPage::Colours));
    auto *features = form->findChild<QListWidget *>(QStringLiteral("ListFeatures"));
    auto *colour = form->findChild<QComboBox *>(QStringLiteral("ComboColour"));
    ASSERT_TRUE(features && colour);
    ASSERT_EQ(features->count(), kWordHandlingCount);
    EXPECT_EQ(features->item(3)->text(), QStringLiteral("search word"));

    // Row 3 is chosen, and its bold bit is read before the Bold button toggles it.
    features->setCurrentRow(3);
    const bool wasBold = GetWordHandling4ColourRecAndTypeface(3).typeface[0] & kBold;
    colour->setCurrentText(QStringLiteral("red"));
    // setCurrentText emits no activated signal, so it is emitted as a user's choice would.
    emit colour->activated(colour->currentIndex());
    form->findChild<QAbstractButton *>(QStringLiteral("ButtonBold"))->click();
    const auto rec = GetWordHandling4ColourRecAndTypeface(3);
    // Trace: "red" stores RGBToColour(255, 0, 0) both as the record's first colour and as the
    // feature's single colour.
    EXPECT_EQ(rec.colours[0], RGBToColour(255, 0, 0));
    EXPECT_EQ(GetWordHandling1Colour(3), RGBToColour(255, 0, 0));
    EXPECT_EQ(bool(rec.typeface[0] & kBold), !wasBold);
    EXPECT_EQ(features->item(3)->foreground().color(), QColor(Qt::red)); // drawn in its colours

    // The background switch edits the second colour.
    form->findChild<QAbstractButton *>(QStringLiteral("RadioBackground"))->click();
    colour->setCurrentText(QStringLiteral("yellow"));
    emit colour->activated(colour->currentIndex());
    EXPECT_EQ(GetWordHandling4ColourRecAndTypeface(3).colours[1], RGBToColour(255, 255, 0));

    // Another style gives every colour that style's default.
    auto *style = form->findChild<QComboBox *>(QStringLiteral("ComboStyle"));
    // Choosing style 3 resets feature 3's colour to DefaultWordHandling1Colour(3, 3).
    style->setCurrentIndex(3);
    emit style->activated(3);
    EXPECT_EQ(GetCurrentTMSStyle(), 3);
    EXPECT_EQ(GetWordHandling1Colour(3), DefaultWordHandling1Colour(3, 3));
}

TEST_F(SettingsPages, MarginsAreDraggedOnThePagePicture)
{
    // The form is sized and shown so the margin picture has pixels to grab.
    form->resize(1100, 800);
    form->show();
    pager->setCurrentIndex(static_cast<int>(MainPage::Printing));
    auto *picture = form->findChild<QWidget *>(QStringLiteral("MarginPicture"));
    auto *left = form->findChild<QDoubleSpinBox *>(QStringLiteral("SpinMarginLeft"));
    ASSERT_TRUE(picture && left);
    left->setValue(1.0);
    QCoreApplication::processEvents();
    // The left margin line: the leftmost pixel of the dashed lines' colour in the middle rows
    // (the top and bottom margins run far from them).
    const QImage image = picture->grab().toImage();
    // Nine rows around the middle are searched, column by column from the left, for the dashed
    // lines' colour.
    const int y = picture->height() / 2;
    int lineX = -1;
    for (int x = 0; x < image.width() && lineX < 0; ++x)
        for (int row = y - 4; row <= y + 4; ++row)
            if (image.pixelColor(x, row) == QColor(0x30, 0x60, 0xC0)) {
                lineX = x;
                break;
            }
    ASSERT_GE(lineX, 0);
    // Drag: a press on the line, a move 30 pixels right sent as an event carrying the held left
    // button, then a release.
    QTest::mousePress(picture, Qt::LeftButton, {}, QPoint(lineX, y));
    QMouseEvent move(QEvent::MouseMove, QPointF(lineX + 30, y),
        picture->mapToGlobal(QPointF(lineX + 30, y)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(picture, &move);
    QTest::mouseRelease(picture, Qt::LeftButton, {}, QPoint(lineX + 30, y));
    // Moving the line right widens the left margin beyond 1.0, and the buffer stores the value the
    // spin shows.
    EXPECT_GT(left->value(), 1.0);
    EXPECT_DOUBLE_EQ(GetPrinterRec().prefs.margin_left, left->value());
}

TEST_F(SettingsPages, TheAssociationsButtonOpensTheFileAssociationsWindow)
{
    pager->setCurrentIndex(static_cast<int>(MainPage::MainSettings));
    auto *button = form->findChild<QAbstractButton *>(QStringLiteral("ButtonAssociate"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    // The button opens the file associations window modally, and DialogOpenedBy closes it again.
    EXPECT_EQ(DialogOpenedBy(button), QStringLiteral("FormFileAssociations"));
}

TEST_F(SettingsPages, DialogButtonsOfTheToolPagesOpenTheirDialogsAndBrowseStoresTheFile)
{
    const struct {
        MainPage page;
        const char *button;
        const char *dialog;
    } cases[] = {
        { MainPage::Contexa, "ButtonSearchSettings", "SearchSettingsDlg" },
        { MainPage::Contexa, "ButtonClusterSettings", "ClusterDlg" },
    };
    for (const auto &c : cases) {
        pager->setCurrentIndex(static_cast<int>(c.page));
        auto *button = form->findChild<QAbstractButton *>(QLatin1String(c.button));
        ASSERT_NE(button, nullptr) << c.button;
        EXPECT_EQ(DialogOpenedBy(button), QLatin1String(c.dialog)) << c.button;
    }

    QString askedIn;
    // The file chooser stub records the folder it was asked to start in and returns a fixed path.
    ControllerDialogs().chooseFile = [&](const QString &, const QString &folder, const QString &) {
        askedIn = folder;
        return QStringLiteral("/corpora/reference/bnc.lst");
    };
    pager->setCurrentIndex(static_cast<int>(MainPage::Salient));
    form->findChild<QAbstractButton *>(QStringLiteral("ButtonBrowseReference"))->click();
    // Browsing starts in the user read-write folder. The chosen path is shown in the edit and
    // stored in the keyword settings.
    EXPECT_EQ(askedIn, GetUserReadWriteFolder());
    EXPECT_EQ(
        Shown("EditReferenceCorpus").toString(), QStringLiteral("/corpora/reference/bnc.lst"));
    EXPECT_EQ(FromFixed(GetKeywordsSettings().reference_corpus),
        QStringLiteral("/corpora/reference/bnc.lst"));

    // Cancelling the chooser leaves the file as it was.
    ControllerDialogs().chooseFile
        = [](const QString &, const QString &, const QString &) { return QString(); };
    // An empty string from the chooser leaves the stored reference corpus unchanged.
    form->findChild<QAbstractButton *>(QStringLiteral("ButtonBrowseReference"))->click();
    EXPECT_EQ(FromFixed(GetKeywordsSettings().reference_corpus),
        QStringLiteral("/corpora/reference/bnc.lst"));
}
