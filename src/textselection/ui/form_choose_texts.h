#pragma once

// The choose-texts window: the files of a folder (or of a level of a zip archive) on the left,
// the set chosen for the current tool on the right, notes on the collection below it. It keeps
// one set per tool type 0..9 and hands a set to its tool through the tool's temporary
// chosen-texts file and the shared settings buffer.
//
// Long work: a folder is listed on a worker thread (the window takes the list when it is
// ready); stores, checks and conversions run in the window's thread and let the event loop run
// between steps, so that the stop panel, Esc and the progress window's stop answer at once.
#include "textselection/choose_texts_logic.h"
#include "textselection/file_listing.h"
#include "textselection/vb_file_details.h"

#include <QFont>
#include <QWidget>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <thread>

class QLabel;
class QToolButton;
class QMenu;
class QModelIndex;

namespace Ui
{
class TFormChooseTexts;
}

namespace vb::textselection
{

class ShellListModel;
class StoredListModel;
class TFormTextFileDateAndTime;

// How the window reaches the rest of the program; by default message boxes, file dialogs and
// the shared settings. Tests and the Controller replace members.
struct ChooseTextsHooks {
    // Whether any tool window is open (the first store asks for which tool otherwise).
    std::function<bool()> anyToolOpen;
    // The window closes: the tool's window comes to the front and is told to read its texts.
    std::function<void(int tool)> toolTakesTexts;
    // "You are choosing texts for X. Is that right?": 1 for yes.
    std::function<int(const QString &question)> choosingTextsFor;
    std::function<bool(const QString &question)> okCancel;
    std::function<bool(const QString &question, int helpContext)> yesNo;
    std::function<void(const QString &text)> notice;
    std::function<void(const QString &text)> error;
    std::function<std::optional<QString>(
        const QString &caption, const QString &prompt, const QString &value)>
        input;
    std::function<QString(const QString &caption, const QString &start)> chooseFolder;
    // File dialogs: the proposed name, the filters, the chosen filter (1-based) in and out;
    // an empty result when cancelled.
    std::function<QString(const QString &proposed, const QStringList &filters, int &filter)>
        openFile;
    std::function<QString(const QString &proposed, const QStringList &filters, int &filter)>
        saveFile;
    // A file in a plain text editor.
    std::function<bool(const QString &file)> edit;
    // A tool started with a file (the file viewer 12, the viewer 5).
    std::function<bool(int tool, const QString &file)> startTool;
    std::function<void(int context)> help;
    // The one-line summary of the choice, after every change.
    std::function<void(const QString &summary)> summaryChanged;
    std::function<bool(TVBFileDetails &set, const QFont &font, int tool)> print;
    // The progress window.
    std::function<void(const QString &message)> progressStart;
    std::function<void(int percent)> progressPercent;
    std::function<void()> progressEnd;
    // Milliseconds of a steady clock (elapsed times).
    std::function<qint64()> now;

    static ChooseTextsHooks Default();
};

class TFormChooseTexts : public QWidget
{
    Q_OBJECT
public:
    explicit TFormChooseTexts(
        ChooseTextsHooks hooks = ChooseTextsHooks::Default(), QWidget *parent = nullptr);
    ~TFormChooseTexts() override;

    // Message 1240: shows the window for the current tool and brings it to the front.
    void ShowForCurrentTool();
    // Reloads the tool's set from its temporary chosen-texts file.
    void ReloadChosenFiles(int tool);
    void UpdateFonts();
    // Selecting a tool (from the tool list, or for the window's own reasons).
    void SelectTool(QObject *sender, int tool);

    // Browsing.
    void OpenFolder(const QString &folder);
    QString CurrentFolder() const { return m_folder; }
    bool InsideArchive() const;
    bool ListingInProgress() const { return m_listing; }
    void Back();
    void Refresh();
    void Browse();
    void OpenSelectedItem(); // double-click or Enter on the left list

    // Storing and removing.
    bool StoreSelected();
    void ClearSelected(); // "clear", "clear selected from list", Delete
    void ClearAll();
    void AddDroppedFiles(const QStringList &paths);

    // Commands.
    void Ok();
    void GetFavourites();
    void SaveFavourites(bool as_text);
    void SaveList();
    void PrintSet();
    void RandomOrder();
    void RandomSelection();
    void CheckFilesExist();
    void TestFormat();
    void View(int how); // 0 notepad, 1 file viewer, 2 viewer
    void Highlight();
    void SetDisplayStyle(int style); // 0 large icons, 1 small icons, 2 list, 3 report
    void ToggleAdvanced();
    void DateAndTime();
    void Stop(); // the stop panel and Esc

    // State for the Controller and tests.
    int CurrentTool() const;
    TVBFileDetails &Set(int tool);
    const TVBFileStringlist &ShellList() const { return m_list; }
    QString StatusText(int panel) const;
    QString Summary() const { return m_summary; }
    bool Storing() const { return m_storing; }
    int DisplayStyle() const { return m_display_style; }
    TFormTextFileDateAndTime *DateWindow() const { return m_date_window; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildStatusBar();
    void BuildMenus();
    void ConnectControls();
    void NewSet(int tool);
    void RefreshStored();
    void UpdateStatus();
    void SetPanel(int panel, const QString &text);
    void ShowStopPanel(bool visible);
    void RebuildList();
    void StartListing();
    void ListingArrived(quint64 generation, std::shared_ptr<TVBFileStringlist> list);
    void ShowListCounts();
    void ShellHeaderClicked(int column);
    void StoredHeaderClicked(int column);
    void StoredRowClicked(const QModelIndex &index);
    std::vector<int> SelectedShellRows() const;
    std::vector<int> SelectedStoredRows() const;
    QString Specs() const;
    bool AskForWhichTool();
    void StoreItem(TVBFileDetails &set, const TVBFileItemRec &item, const QString &folder);
    void StoreFile(TVBFileDetails &set, const TVBFileItemRec &item, const QString &folder);
    void EnableAfterChange();
    QString ProposedFavouritesName() const;
    QString ItemFullName(const TVBFileItemRec &item) const;
    void ChangeDates(double julian);
    void AutoDate(const QString &file);

    std::unique_ptr<Ui::TFormChooseTexts> ui;
    ChooseTextsHooks m_hooks;
    ShellListModel *m_shell_model = nullptr;
    StoredListModel *m_stored_model = nullptr;
    std::array<QLabel *, 11> m_panels {};
    QToolButton *m_stop_button = nullptr;
    QToolButton *m_help_button = nullptr;
    QMenu *m_shell_menu = nullptr;
    QMenu *m_stored_menu = nullptr;
    QAction *m_random_selection_action = nullptr;
    TFormTextFileDateAndTime *m_date_window = nullptr;

    TVBUnzipper m_unzipper;
    TFileItemPlusLevel m_selected_shell_item; // SelectedShellItem
    TVBFileStringlist m_list; // FListOfAFolder
    QString m_folder; // the shell folder
    std::array<std::unique_ptr<TVBFileDetails>, 10> m_sets;
    std::mt19937_64 m_random;
    QString m_summary;

    bool m_down_sort_shell = false; // fDownSort_shell
    bool m_down_sort_chosen = false; // fDownSort_chosen
    int m_shell_sort_column = 0;
    bool m_current_list_is_shell = true; // CurrentListviewIsShell
    bool m_form_shown_yet = false;
    int m_texts_chosen_for = 16;
    int m_path_contents_added = 0; // fPathContentsAdded
    bool m_no_tools_open_warning = false; // NoToolsOpenWarning
    StoreWarnings m_warnings; // WarnedAboutFolders, WarnedAboutZips
    bool m_highlight_pressed = false; // fbtnHighlightAllPressed
    bool m_ready = false; // fReady
    bool m_storing = false;
    bool m_stop_requested = false;
    int m_display_style = 3;

    // The folder listing on its worker thread.
    std::thread m_lister;
    bool m_listing = false;
    bool m_listing_again = false;
    quint64 m_listing_generation = 0;
    QString m_reselect_caption;
};

} // namespace vb::textselection
