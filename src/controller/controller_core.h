#pragma once

// The Controller's side of the tool protocol: the incoming window messages and commands,
// opening files with their tools, telling all tools, the list of open tools, external
// requests and the close-down of the tools. Plain logic: what it needs of the main window
// comes through TControllerView.

#include "controller/tool_launcher.h"
#include "controller/tool_window_list.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace vb::auxiliary
{
class TProgressWindowLogic;
}

namespace vb::controller
{

// Settings pages of the main window, in pager order.
enum class MainPage : int {
    PreviousResults = 0,
    MainSettings,
    Printing,
    Colours,
    Folders,
    Languages,
    Contexa,
    Salient,
    Tallier,
    Concgrams,
    Chargrams,
    Utilities,
    About,
    Count
};

// What the main window does for the protocol. Every operation defaults to nothing.
class TControllerView
{
public:
    virtual ~TControllerView() = default;
    virtual void RefreshToolState() { }
    // Brings the application to the front, and its active form when that is not the main
    // window.
    virtual void BringToFront() { }
    // Brings the Controller's main window to the foreground.
    virtual void BringMainToForeground() { }
    // Shows the main window restored (not minimised).
    virtual void RestoreMainWindow() { }
    virtual void ShowPage(MainPage) { }
    virtual void ReloadLanguageList() { }
    virtual void RefreshCustomTagChoices() { }
    // Selects user language `index` on the languages page and applies it; false when the
    // index is not a valid one.
    virtual bool SelectUserLanguage(int) { return false; }
    virtual void ResetColours() { }
    // Panel 4 of the status bar becomes the chosen-texts image button.
    virtual void ShowChosenTextsButton() { }
    // A tool saved results: remember and list them in the previous-results history.
    virtual void ResultsSaved(const QString &) { }
    virtual void CloseMainWindow() { }
    virtual void Terminate() { }
};

class TControllerCore : public QObject
{
    Q_OBJECT
public:
    struct Hooks {
        // Whether a file should open in the plain-text viewer because the system opens it with
        // a plain text editor.
        std::function<bool(const QString &file)> opensInTextEditor;
        // Lets pending messages run for up to `ms` milliseconds.
        std::function<void(int ms)> waitForMessages;
        static Hooks Default();
    };

    // How long closing waits for the tools to close.
    static constexpr int kCloseToolsMs = 2000;

    TControllerCore(TToolWindowRegistry &registry, TToolLauncher &launcher,
        TControllerView *view = nullptr, Hooks hooks = Hooks::Default(), QObject *parent = nullptr);
    ~TControllerCore() override;

    void SetView(TControllerView *view) { m_view = view ? view : &m_noView; }
    TToolWindowRegistry &registry() { return m_registry; }
    TToolLauncher &launcher() { return m_launcher; }

    // One incoming window message of the main window.
    void HandleMessage(std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam);
    // Message 1025 decoded.
    void HandleCommand(std::uint16_t command, std::uint8_t senderTool, std::uint32_t lParam);

    bool LaunchTool(int tool, const QString &parameters = {});
    // A large tool button or command 4602: starts the tool, then refreshes the buttons.
    void StartToolFromButton(int tool);
    // A moving-window plot-data file opens in the plot window; false for other files (or when
    // the plot window does not exist).
    bool OpenPlotDataFile(const QString &file);
    // Opens a file with the tool for its kind (dropped files, history entries).
    void OpenAFile(const QString &name);
    // Dropped files: only the first is opened.
    void OpenDroppedFiles(const QStringList &files);
    void TellAllTools(std::uint16_t command);
    // "Tallier, Contexa (2 copies)": the open tools; empty when none is open.
    QString OpenToolsList() const;
    // Message 5724: takes the request stored in the buffer. A second start that sent its window
    // and token is answered with 5725 at once (a repeated message of the same start only gets
    // the answer again); the request itself waits while requests are held.
    void HandleExternalRequest(std::uint32_t senderWindow = 0, std::uint32_t token = 0);
    // Held during start-up, until the main window is up; releasing opens the held requests.
    void HoldExternalRequests(bool hold);
    // Closing: asks when tools are open, and on Yes tells them to close. False: stay open.
    bool CloseQuery();
    // Sends the close command to every open tool window once.
    void TellAllToolWindowsToClose();
    // The update-check buttons: starts the version checker and ends the Controller. A newer
    // checker waiting in the program folder's "temp" folder replaces the installed one first;
    // only a checker whose SHA-256 is `expectedSha256` (from the update manifest) is run.
    void StartVersionChecker(const QString &expectedSha256);
    // Default tool-message handling while no progress window exists.
    auxiliary::TProgressWindowLogic &progressLogic();

signals:
    // A saved-results report or an external request was handled (for watchers).
    void externalRequestHandled(const QString &request);

private:
    void HandleRelay(std::uint16_t command);
    void HandleExtra(std::uint16_t command, std::int32_t value);
    void OpenAdvancedSettings(std::uint16_t command, std::uint8_t senderTool);
    void OpenExternalRequest(const QString &text);

    TToolWindowRegistry &m_registry;
    TToolLauncher &m_launcher;
    TControllerView m_noView;
    TControllerView *m_view;
    Hooks m_hooks;
    std::unique_ptr<auxiliary::TProgressWindowLogic> m_progress;
    bool m_holdRequests = false;
    QStringList m_heldRequests;
    std::pair<std::uint32_t, std::uint32_t> m_lastSecondStart {}; // window, token
};

} // namespace vb::controller
