/*
 * Edits the media markers of the settings buffer. showEvent converts the buffer's record to a
 * MediaMarkersView, and Show puts that view into the controls. On OK, View gathers the controls
 * back and StoreMarkers converts them to a record, writes it to the buffer and posts relay command
 * 95 through the shell hook; only then does the dialog accept. The browse buttons only fill the
 * lookup-table and media-folder boxes. Unlike the selection dialogs, this one derives from
 * QDialog, not TPlacedDialog, so it keeps no place or size.
 */
#include "controller/ui/select_media_tags.h"

#include "runtime/messages.h"
#include "vbbuf/vbbuf.h"

#include "ui_select_media_tags.h"

#include <QFileDialog>
#include <QShowEvent>

namespace vb::controller
{

using namespace vb::markup;

TFormSelectMediaTags::TFormSelectMediaTags(TSectionDialogHooks hooks, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TFormSelectMediaTags>())
    , m_hooks(std::move(hooks))
{
    ui->setupUi(this);
    connect(ui->ButtonOK, &QPushButton::clicked, this, [this] {
        StoreMarkers();
        accept();
    });
    connect(ui->ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->ButtonHelp, &QPushButton::clicked, this, [this] {
        if (m_hooks.showHelp)
            m_hooks.showHelp(kHelpContext);
    });
    connect(ui->ButtonBrowseLookupTable, &QToolButton::clicked, this, [this] {
        // The box's accessible name becomes the file dialog's title and its text the start path.
        // Cancelling returns an empty name, which leaves the box unchanged.
        const QString file
            = QFileDialog::getOpenFileName(this, ui->EditLookupTable->accessibleName(),
                ui->EditLookupTable->text(), QStringLiteral("Text files (*.txt);;All files (*)"));
        if (!file.isEmpty())
            ui->EditLookupTable->setText(file);
    });
    connect(ui->ButtonBrowseMediaFolder, &QToolButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(
            this, ui->EditMediaFolder->accessibleName(), ui->EditMediaFolder->text());
        if (!folder.isEmpty())
            ui->EditMediaFolder->setText(folder);
    });
}

TFormSelectMediaTags::~TFormSelectMediaTags() = default;

QLineEdit *TFormSelectMediaTags::ExtensionBox(int number) const
{
    return findChild<QLineEdit *>(QStringLiteral("EditExtension%1").arg(number));
}

void TFormSelectMediaTags::Show(const MediaMarkersView &view)
{
    for (int i = 1; i <= 5; ++i)
        ExtensionBox(i)->setText(view.extensions[size_t(i - 1)]);
    // locationMethod 0 and 1 each pick their own button, and every other value picks the lookup
    // table. A stored 5 therefore shows as the lookup table and is read back by View as 2.
    ui->RadioFilenameInMarkup->setChecked(view.locationMethod == 0);
    ui->RadioFilenameMatchesText->setChecked(view.locationMethod == 1);
    ui->RadioLookupTable->setChecked(view.locationMethod != 0 && view.locationMethod != 1);
    ui->EditLookupTable->setText(view.lookupTableFile);
    ui->EditMediaFolder->setText(view.mediaFolder);
    ui->EditFilenameStart->setText(view.filenameStart);
    ui->EditDurationMarker->setText(view.durationMarker);
    ui->EditStartMarker->setText(view.startMarker);
    ui->SpinDefaultDuration->setValue(view.defaultDuration);
    ui->SpinGrowShrink->setValue(view.growShrink);
}

MediaMarkersView TFormSelectMediaTags::View() const
{
    MediaMarkersView view;
    for (int i = 1; i <= 5; ++i)
        view.extensions[size_t(i - 1)] = ExtensionBox(i)->text();
    // Exactly one radio button is expected to be checked; when neither of the first two is, the
    // result is 2.
    view.locationMethod = ui->RadioFilenameInMarkup->isChecked()
        ? 0
        : (ui->RadioFilenameMatchesText->isChecked() ? 1 : 2);
    view.lookupTableFile = ui->EditLookupTable->text();
    view.mediaFolder = ui->EditMediaFolder->text();
    view.filenameStart = ui->EditFilenameStart->text();
    view.durationMarker = ui->EditDurationMarker->text();
    view.startMarker = ui->EditStartMarker->text();
    view.defaultDuration = ui->SpinDefaultDuration->value();
    view.growShrink = float(ui->SpinGrowShrink->value());
    return view;
}

void TFormSelectMediaTags::StoreMarkers()
{
    std::array<QString, 5> shown;
    // MediaMarkersFromView also fills `shown` with five extension texts, and these replace the
    // boxes' contents before the record is written.
    const TMediaMarkersRec rec = MediaMarkersFromView(View(), &shown);
    for (int i = 1; i <= 5; ++i)
        ExtensionBox(i)->setText(shown[size_t(i - 1)]);
    vbbuf::SetMediaMarkers(rec);
    // Without a notifyShell hook the buffer is still updated, but nothing is posted.
    if (m_hooks.notifyShell)
        m_hooks.notifyShell(runtime::cmd_relay_95);
}

void TFormSelectMediaTags::showEvent(QShowEvent *event)
{
    // Reloaded on every show the application makes, so edits left from a cancelled session are
    // replaced by the stored markers.
    if (!event->spontaneous())
        Show(MediaMarkersToView(vbbuf::GetMediaMarkers()));
    QDialog::showEvent(event);
}

} // namespace vb::controller
