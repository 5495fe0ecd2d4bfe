/*
 * A message dialog with an optional text, an icon and a list of coloured lines. A list model reads
 * the rows straight from colourstrings through a reference, and a delegate asks the same list to
 * draw each row. Every change to colourstrings goes through the model's reset or append, so the
 * view is told about it. MainImageList supplies the list's images, with only the media slot
 * filled.
 */
#include "auxiliary/ui/message_dialogue.h"

#include "ui_message_dialogue.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace vb::auxiliary
{

const QList<QPixmap> &MainImageList()
{
    // Built once, on first use, and it asks the application style, so a QApplication must exist by
    // then. Only the kMediaImageIndex slot holds a pixmap; the slots before it are null pixmaps.
    static const QList<QPixmap> images = [] {
        QList<QPixmap> list(kMediaImageIndex + 1);
        list[kMediaImageIndex] = QApplication::style()
                                     ->standardIcon(QStyle::SP_MediaVolume)
                                     .pixmap(GlobalImageHeight(), GlobalImageHeight());
        return list;
    }();
    return images;
}

int GlobalImageHeight()
{
    // The height is at least 18 pixels, otherwise the font's line height plus 2. A 16-pixel line
    // gives 18; a 20-pixel line gives 22.
    return std::max(18, QFontMetrics(QApplication::font()).height() + 2);
}

// The dialogue's lines as a list whose rows follow the coloured strings (nothing is copied).
class ColourLinesModel : public QAbstractListModel
{
public:
    // The model keeps a reference, so the list must live as long as the model; here the dialog
    // owns both.
    explicit ColourLinesModel(const markup::TColourWideStringList &lines, QObject *parent)
        : QAbstractListModel(parent)
        , m_lines(lines)
    {
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        // The model is flat: a valid parent has no rows.
        return parent.isValid() ? 0 : m_lines.Count();
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_lines.Count())
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return m_lines.Strings(index.row());
        return {};
    }
    void reset(const std::function<void()> &change)
    {
        beginResetModel();
        change();
        endResetModel();
    }
    // One row is announced at the current end before the change runs, so the change must add
    // exactly one line, or the view and rowCount disagree.
    void append(const std::function<void()> &change)
    {
        beginInsertRows({}, m_lines.Count(), m_lines.Count());
        change();
        endInsertRows();
    }

private:
    const markup::TColourWideStringList &m_lines;
};

namespace
{

// Each line is drawn by the coloured string list itself.
class ColourLineDelegate : public QStyledItemDelegate
{
public:
    ColourLineDelegate(const markup::TColourWideStringList &lines, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_lines(lines)
    {
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        // The list draws the row itself with the item's font. Saving the painter around that keeps
        // its pen and font changes away from the focus frame, which is drawn dotted inside the
        // row's rectangle.
        painter->save();
        painter->setFont(option.font);
        m_lines.DrawItem(*painter, index.row(), option.rect, kMediaImageIndex);
        painter->restore();
        if (option.state & QStyle::State_HasFocus) {
            painter->save();
            painter->setPen(QPen(option.palette.highlight().color(), 1, Qt::DotLine));
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
            painter->restore();
        }
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The width is the text's advance plus 64 pixels of room; the height is the global image
        // height, so the images fit every row.
        return QSize(option.fontMetrics.horizontalAdvance(m_lines.Strings(index.row())) + 64,
            GlobalImageHeight());
    }

private:
    const markup::TColourWideStringList &m_lines;
};

} // namespace

TWMessageDialogue::TWMessageDialogue(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TWMessageDialogue>())
{
    ui->setupUi(this);
    // imagelist is set before the model and delegate exist, so drawing always finds the images.
    // Both take the dialog as parent and are deleted with it.
    colourstrings.imagelist = &MainImageList();
    m_model = new ColourLinesModel(colourstrings, this);
    ui->ListBoxEntries->setModel(m_model);
    ui->ListBoxEntries->setItemDelegate(new ColourLineDelegate(colourstrings, this));
    const int icon = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    ui->ImageIcon->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(icon, icon));
    connect(ui->ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->ButtonHelp, &QPushButton::clicked, this, [this] {
        if (openHelp)
            openHelp(m_helpContext);
    });
}

TWMessageDialogue::~TWMessageDialogue() = default;

void TWMessageDialogue::SetParams(
    int helpContext, bool listVisible, bool withNumbers, const QString &caption)
{
    m_helpContext = helpContext;
    setWindowTitle(caption);
    colourstrings.with_numbers = withNumbers;
    ui->ListBoxEntries->setVisible(listVisible);
    // This also clears the lines, so it starts a new message and belongs before any AddToListbox.
    m_model->reset([this] { colourstrings.Clear(); });
}

void TWMessageDialogue::SetMessage(const QString &text)
{
    ui->LabelMessage->setText(text);
    ui->LabelMessage->setVisible(!text.isEmpty());
}

void TWMessageDialogue::AddToListbox(const QString &text, int firstColour, int secondColour)
{
    markup::TMyCanvasColourRec rec;
    // Only colour slots 0 and 2 are set from the arguments; the other slots keep the record's
    // defaults.
    rec.colours[0] = firstColour;
    rec.colours[2] = secondColour;
    m_model->append(
        [&] { colourstrings.AddObject(text, std::make_unique<markup::TColoursHolder>(rec)); });
}

void TWMessageDialogue::AddLines(const markup::TColourWideStringList &lines)
{
    for (int i = 0; i < lines.Count(); ++i) {
        const markup::TColoursHolder *holder = lines.Objects(i);
        // A line without a colour holder is added with -1 for both colours.
        AddToListbox(lines.Strings(i), holder ? holder->textColour() : -1,
            holder ? holder->backgroundColour() : -1);
    }
}

void TWMessageDialogue::SetLinesFont(const QString &family)
{
    QFont font = this->font();
    // An empty family keeps the dialog's own font.
    if (!family.isEmpty())
        font.setFamily(family);
    ui->ListBoxEntries->setFont(font);
}

void TWMessageDialogue::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Repaints every row after a resize, so they are drawn again in their new rectangles.
    ui->ListBoxEntries->viewport()->update();
}

} // namespace vb::auxiliary
