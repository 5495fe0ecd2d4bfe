#pragma once

#include "markup/colour_string_list.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui
{
class TWMessageDialogue;
}

namespace vb::auxiliary
{

class ColourLinesModel;

// The images the coloured lines draw from; media lines take the icon at kMediaImageIndex.
const QList<QPixmap> &MainImageList();
inline constexpr int kMediaImageIndex = 95;
// The height of one line of the message dialogue (the shared image height).
int GlobalImageHeight();

// "Verbarium Tools": a report longer than a message box, one coloured line per entry, with
// an icon. Text colour -2 marks a line drawn with the media icon.
class TWMessageDialogue : public QDialog
{
    Q_OBJECT
public:
    explicit TWMessageDialogue(QWidget *parent = nullptr);
    ~TWMessageDialogue() override;

    // Help context and caption; line numbers in front of the lines; whether the list shows.
    // Empties the lines.
    void SetParams(int helpContext, bool listVisible, bool withNumbers, const QString &caption);
    // The text above the lines.
    void SetMessage(const QString &text);
    void AddToListbox(const QString &text, int firstColour, int secondColour);
    // Every line of `lines` with its colours.
    void AddLines(const markup::TColourWideStringList &lines);
    // The typeface of the lines (the text settings' one for lists of words); empty: the
    // dialogue's own.
    void SetLinesFont(const QString &family);
    int HelpContext() const { return m_helpContext; }

    markup::TColourWideStringList colourstrings;
    std::function<void(int context)> openHelp;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::unique_ptr<Ui::TWMessageDialogue> ui;
    ColourLinesModel *m_model = nullptr;
    int m_helpContext = 0;
};

} // namespace vb::auxiliary
