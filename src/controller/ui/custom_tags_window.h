#pragma once

// "Custom Tag & Language settings": the window that edits the custom tag sets (their names,
// default flag, tag files, mark-up to ignore, header end and section markers) and writes them
// to their file. Questions and notices go through the program's dialogs.

#include "markup/custom_tags.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui
{
class TFormCustomTags;
}

class QLineEdit;

namespace vb::controller
{

class TFormCustomTags : public QDialog
{
public:
    explicit TFormCustomTags(
        markup::TCustomTagList &sets = markup::ProgramCustomTagList(), QWidget *parent = nullptr);
    ~TFormCustomTags() override;

    static constexpr int kHelpContext = 4860;
    // Opens help at a context (the Help button).
    std::function<void(int context)> showHelp;

    // Reads the file again (when it exists) and shows its sets: the default one, else the last.
    void LoadSets();
    // Adds a set named by the user; false when no name was given.
    bool AddSet();
    // Removes the selected set once the user agreed.
    void RemoveSet();
    // Copies the shown set into the list and writes the file; true when it was written.
    bool SaveSets();
    bool Modified() const { return m_modified; }
    int SelectedIndex() const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowSet(int index);
    void EnableEditing(bool on);
    void SelectRow(int row);
    QLineEdit *FieldEdit(markup::TCustomtagtype field) const;
    markup::TCustomTagArray SetFromControls() const;
    void BrowseForFile(QLineEdit *edit);

    std::unique_ptr<Ui::TFormCustomTags> ui;
    markup::TCustomTagList &m_sets;
    markup::TCustomTagArray m_current;
    bool m_modified = false;
    bool m_showing = false; // controls are being filled from a set
};

} // namespace vb::controller
