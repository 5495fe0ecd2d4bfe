#pragma once

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui
{
class TGeneralInputDlg;
}

namespace vb::auxiliary
{

// "Input": asks the user for one value, or for a choice between two alternatives.
class TGeneralInputDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TGeneralInputDlg(QWidget *parent = nullptr);
    ~TGeneralInputDlg() override;

    // Asks for a value: the prompt and the value shown, modal; true when closed with OK.
    bool Execute(const QString &prompt, const QString &value, int helpContext);
    bool Execute(const QString &prompt, int value, int helpContext);
    // Offers the two alternatives (captions set with SetAlternatives); true when one was
    // pressed, which BotaoPressed then tells (1 or 2).
    bool GetAlternative(const QString &prompt, int helpContext);

    QString Text() const;
    void SetTopic(const QString &topic);
    void SetPrompt(const QString &prompt);
    void SetAlternatives(const QString &one, const QString &two);
    // The edit's text as a decimal integer; -1 when it is not one.
    int ValueAsInteger() const;
    int HelpContext() const { return m_helpContext; }

    int BotaoPressed = 0; // 0 none, 1 the first alternative, 2 the second
    bool offering_alternatives = false;
    // Opens the help topic of a context (the Help button).
    std::function<void(int context)> openHelp;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void alternativePressed(int which);

    std::unique_ptr<Ui::TGeneralInputDlg> ui;
    int m_helpContext = 0;
};

} // namespace vb::auxiliary
