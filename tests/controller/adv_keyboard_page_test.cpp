// The advanced settings window's keyboard input page, driven offscreen by object names: the
// keyboard list from the system's layout list, the dead-key list, Change and Save; and the
// dead-key file as the page writes and reads it.

#include "controller_fixture.h"
#include "env_guard.h"
#include "screenshots.h"

#include "controller/controller_dialogs.h"
#include "controller/keyboard_input.h"
#include "controller/ui/adv_keyboard_page.h"
#include "vbbuf/vbbuf.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>

using namespace vb::controller;
using namespace vb::vbbuf;

namespace
{

class AdvKeyboardPage : public ::testing::Test
{
protected:
    AdvKeyboardPage()
    {
        // The dialog hooks are global. They are saved here and restored in the destructor, so the
        // notice collector does not outlive this test.
        saved = ControllerDialogs();
        ControllerDialogs().notice = [this](const QString &text) { notices << text; };
        // A minimal rules list for the page's keyboard list. Only its layout section (us, de, fr)
        // should become keyboards, which is why three are expected. The xkb member, initialised
        // before this body runs, points XKB_CONFIG_ROOT at this folder.
        QDir(world.root()).mkpath(QStringLiteral("xkb/rules"));
        QFile rules(world.root() + QStringLiteral("/xkb/rules/evdev.lst"));
        EXPECT_TRUE(rules.open(QIODevice::WriteOnly));
        rules.write("! model\n  pc105  Generic 105-key PC\n\n! layout\n  us  English (US)\n"
                    "  de              German\n  fr              French\n\n"
                    "! variant\n  chr             us: Cherokee\n");
        folder = world.root() + QStringLiteral("/docs");
        // The save folder, where the customised dead-key file is written and read back.
        SetUserReadWriteFolder(folder);
        hooks.tellTools = [this](std::uint16_t command) { told << command; };
    }
    ~AdvKeyboardPage() override { ControllerDialogs() = saved; }

    // Each call builds a fresh page and replaces the previous one. Calling it again after a save
    // shows what a new page reads back.
    TAdvKeyboardPage &Page()
    {
        page = std::make_unique<TAdvKeyboardPage>(hooks, nullptr);
        page->SetUp();
        return *page;
    }
    template <typename T> T *Control(const char *name)
    {
        T *control = page->findChild<T *>(QLatin1String(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // Texts of the checked keyboard items, in the form "German (de)".
    QStringList Ticked()
    {
        QStringList ticked;
        auto *keyboards = Control<QListWidget>("ListBoxKeyboards");
        for (int i = 0; i < keyboards->count(); ++i)
            if (keyboards->item(i)->checkState() == Qt::Checked)
                ticked << keyboards->item(i)->text();
        return ticked;
    }

    vb::test::PrivateWorld world;
    vb::test::EnvGuard xkb { "XKB_CONFIG_ROOT", world.root() + QStringLiteral("/xkb") };
    QString folder;
    TControllerDialogs saved;
    TAdvancedSettingsHooks hooks;
    std::unique_ptr<TAdvKeyboardPage> page;
    QStringList notices;
    QList<std::uint16_t> told;
};

} // namespace

TEST_F(AdvKeyboardPage, ChosenKeyboardIsTickedAndSaveWritesTheChangedDeadKeys)
{
    SetKeyboardChoice(KeyboardChoiceCode(QStringLiteral("de")), false);
    Page();
    auto *keyboards = Control<QListWidget>("ListBoxKeyboards");
    ASSERT_EQ(keyboards->count(), 3);
    EXPECT_EQ(Ticked(), QStringList({ "German (de)" }));
    // Row 1 because German is the second entry in the layout section of the rules list.
    EXPECT_EQ(keyboards->currentRow(), 1);
    EXPECT_TRUE(Control<QCheckBox>("CheckAlwaysUseKeyboard")->isChecked());

    // The built-in dead keys.
    auto *deadKeys = Control<QListWidget>("ListBoxDeadKeys");
    EXPECT_FALSE(
        deadKeys->findItems(QStringLiteral("pressing ^ then e produces ê"), Qt::MatchExactly)
            .isEmpty());
    // Selecting a dead key fills the edit fields from that entry. Change then rewrites the
    // selected entry from the edits.
    deadKeys->setCurrentRow(0);
    EXPECT_EQ(Control<QLineEdit>("EditBase")->text(), page->deadKeys()[0].base);
    Control<QLineEdit>("EditDeadKey")->setText(QStringLiteral("\u02DB"));
    Control<QLineEdit>("EditBase")->setText(QStringLiteral("a"));
    Control<QLineEdit>("EditResult")->setText(QStringLiteral("\u0105"));
    Control<QAbstractButton>("ButtonChange")->click();
    EXPECT_EQ(deadKeys->item(0)->text(), QStringLiteral("pressing \u02DB then a produces \u0105"));

    // Ticking another keyboard unticks the first.
    keyboards->item(2)->setCheckState(Qt::Checked);
    EXPECT_EQ(Ticked(), QStringList({ "French (fr)" }));
    Control<QCheckBox>("CheckAlwaysUseKeyboard")->setChecked(false);
    Control<QAbstractButton>("ButtonSave")->click();

    const QString file = folder + QStringLiteral("/customised deadkeys.dat");
    // Save reports through exactly one notice. It writes the page's list, marks the list as
    // customised and stores the ticked keyboard and the always flag.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().startsWith(QLatin1String("Saved")))
        << notices.first().toStdString();
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(DeadKeyListFromBytes(written.readAll()), page->deadKeys());
    EXPECT_TRUE(GetDeadKeyListCustomised());
    EXPECT_EQ(GetKeyboardChoice(), KeyboardChoiceCode(QStringLiteral("fr")));
    EXPECT_FALSE(GetKeyboardChoiceAlways());

    // The page reads the customised list back.
    Page();
    EXPECT_EQ(Control<QListWidget>("ListBoxDeadKeys")->item(0)->text(),
        QStringLiteral("pressing \u02DB then a produces \u0105"));
}

TEST_F(AdvKeyboardPage, SaveIntoAnUnwritableFolderReportsTheFailure)
{
    folder = world.root() + QStringLiteral("/blocked");
    QFile blocker(folder);
    // A plain file sits at the folder's path, so the save file cannot be created there. Save
    // returns false, reports once, and leaves the list not customised.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    SetUserReadWriteFolder(folder);
    Page();
    EXPECT_FALSE(page->Save());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().startsWith(QLatin1String("Failed to save")));
    EXPECT_FALSE(GetDeadKeyListCustomised());
}

TEST(DeadKeyFile, DamagedFilesAreRefusedAndTheBuiltInListServes)
{
    const TDeadKeyList list { { "^", "e", "\u00EA" }, { "`", "a", "\u00E0" } };
    const QByteArray bytes = DeadKeyListBytes(list);
    EXPECT_EQ(DeadKeyListFromBytes(bytes), list);
    // A list must round-trip through its bytes. Dropping its last byte, two short four-byte inputs
    // and empty input must all be refused.
    EXPECT_FALSE(DeadKeyListFromBytes(bytes.left(bytes.size() - 1)));
    EXPECT_FALSE(DeadKeyListFromBytes(QByteArray::fromHex("ffffff7f")));
    EXPECT_FALSE(DeadKeyListFromBytes(QByteArray::fromHex("ffffffff")));
    EXPECT_FALSE(DeadKeyListFromBytes({}));

    QTemporaryDir dir;
    QFile damaged(dir.filePath(QLatin1String(kCustomisedDeadKeysFile)));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(bytes.left(9));
    damaged.close();
    // A damaged customised file is not used; the built-in list serves instead.
    EXPECT_EQ(CurrentDeadKeyList(dir.path(), true), DefaultDeadKeyList());
}

TEST(Screenshots, AdvancedKeyboardPage)
{
    if (vb::test::screenshotDir().isEmpty())
        GTEST_SKIP() << "set VB_SCREENSHOT_DIR to write the screenshots";
    vb::test::PrivateWorld world;
    SetUserReadWriteFolder(world.root() + QStringLiteral("/docs"));
    SetKeyboardChoice(KeyboardChoiceCode(QStringLiteral("us")), true);
    TAdvancedSettingsHooks hooks;
    TAdvKeyboardPage page(hooks, nullptr);
    page.SetUp();
    page.resize(860, 520);
    page.show();
    // Lets pending layout and paint events run before the image is saved.
    QApplication::processEvents();
    EXPECT_TRUE(vb::test::save(page, QStringLiteral("advanced_keyboard_page.png")));
}
