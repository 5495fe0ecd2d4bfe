#pragma once

#include "vbbuf/records_wordlist.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QDoubleSpinBox;

namespace Ui
{
class TFormMIChoices;
}

namespace vb::auxiliary
{

// "Relationship choices": which words the relationship computation of a word-list index
// processes and which pairs it keeps. Filled from the shared settings when shown; OK stores
// them unless the plain-text-file mode names no file or a stop-list filter lacks a stop list.
class TFormMIChoices : public QDialog
{
    Q_OBJECT
public:
    enum WordsMode { AllWords = 0, SelectedWords = 1, TextFileWords = 2, SpecificChars = 3 };

    // What the dialog needs of the lists and the shared settings beyond the index record.
    struct Hooks {
        std::function<vbbuf::TWordlistIndexSettingsRec()> getSettings;
        std::function<void(const vbbuf::TWordlistIndexSettingsRec &)> setSettings;
        std::function<void(int index)> setCollocatesStopAt;
        // Whether a stop list is loaded for the current tool.
        std::function<bool()> stopListLoaded;
        // The current tool of the running program (16: the Controller itself).
        std::function<int()> currentTool;
        // Loads a plain text file as the relation words (list kind 3) of `tool`, telling the
        // words read so far; the number of words, nothing on failure.
        std::function<std::optional<int>(
            const QString &file, int tool, const std::function<void(int)> &wordsSoFar)>
            loadRelationWords;
        std::function<void(int tool)> clearRelationWords;
        // The tool's kind-3 list file and its "only words in list" choice.
        std::function<void(int tool, const QString &file, bool onlyWordsInList)> storeListFile;
        std::function<void(const QString &text)> message; // FailedToFind, NoStopList
        std::function<void(const QString &file)> edit;
        std::function<void(int context)> openHelp;
        static Hooks Default();
    };

    explicit TFormMIChoices(Hooks hooks = Hooks::Default(), QWidget *parent = nullptr);
    ~TFormMIChoices() override;

    // A caller with a selection says so; the dialog then starts on "selected words".
    void TellWhetherSelection(bool hasSelection, const QString &selectedText = QString());
    void SetTool(int tool) { m_tool = tool; }

    void FormShow();
    // Stores the settings; false (the dialog stays open) when they cannot be accepted.
    bool OKClick();
    void SetAllToMinimumClick();
    void LoadClearClick();

    int WordsMode() const { return m_mode; }
    QChar StartChar() const { return m_startChar; }
    QChar EndChar() const { return m_endChar; }
    static constexpr int kHelpContext = 2880; // index settings

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillStopAt();
    void showThresholds(const vbbuf::TWordlistIndexSettingsRec &rec);
    void selectTextFileMode();
    void selectSpecificCharsMode();

    std::unique_ptr<Ui::TFormMIChoices> ui;
    Hooks m_hooks;
    std::array<QDoubleSpinBox *, vbbuf::kIndexThresholdCount> m_thresholds {};
    int m_mode = AllWords;
    bool m_hasSelection = false;
    QString m_selectedText;
    int m_tool = 0;
    int m_wordsLoaded = 0;
    QChar m_startChar = QLatin1Char('A');
    QChar m_endChar = QLatin1Char('B');
};

} // namespace vb::auxiliary
