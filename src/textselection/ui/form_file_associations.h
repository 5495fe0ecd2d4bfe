#pragma once

// The file-associations window: the suite's own file kinds, each checked, to be set (opened by
// the Controller from a file manager) or cleared.
#include "textselection/file_associations.h"

#include <QDialog>

#include <functional>

class QListWidget;
class QRadioButton;

namespace vb::textselection
{

class TFormFileAssociations : public QDialog
{
    Q_OBJECT
public:
    explicit TFormFileAssociations(
        AssociationEnvironment env = AssociationEnvironment::Default(), QWidget *parent = nullptr);

    // The outcome is shown through these (message boxes by default).
    std::function<void(const QString &text)> notice;
    std::function<void(const QString &text)> error;
    std::function<void(int context)> help;

    // Fills the list with every kind, each checked (on showing).
    void FillKinds();
    void Ok();

protected:
    void showEvent(QShowEvent *event) override;

private:
    AssociationEnvironment m_env;
    QListWidget *m_kinds = nullptr;
    QRadioButton *m_set = nullptr;
    QRadioButton *m_clear = nullptr;
};

} // namespace vb::textselection
