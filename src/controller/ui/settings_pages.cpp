/*
 * Builds the pages of the settings dialog. MakeSettingsPage makes the Designer form of the
 * requested page inside the parent, then that page's setup function ties named controls to
 * settings: Rows ties them to fields of a record read and written through a getter and setter
 * pair, and Values ties a control to a getter and setter of its own. Setup functions also set
 * afterLoad and beforeStore hooks, which TSettingsPage::Load and Store run around the table. The
 * printing and colours pages add live widgets: a draggable margin picture, and a colour editor
 * that writes each change straight to the settings. ReadableMarker and StoredMarker convert text
 * markers between their stored form and the form shown in edit boxes.
 */
#include "controller/ui/settings_pages.h"

#include "auxiliary/languages.h"
#include "controller/version.h"
#include "platform/folders.h"
#include "runtime/colours.h"
#include "runtime/globals.h"
#include "runtime/messages.h"
#include "runtime/texts.h"
#include "runtime/tools.h"
#include "settings/settings_file.h"
#include "settings/settings_walk.h"
#include "vbbuf/vbbuf.h"

#include "ui_page_about.h"
#include "ui_page_chargrams.h"
#include "ui_page_colours.h"
#include "ui_page_concgrams.h"
#include "ui_page_contexa.h"
#include "ui_page_folders.h"
#include "ui_page_languages.h"
#include "ui_page_mainsettings.h"
#include "ui_page_printing.h"
#include "ui_page_salient.h"
#include "ui_page_tallier.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QSpinBox>
#include <QSysInfo>
#include <QVBoxLayout>

#include <sys/sysinfo.h>
#include <unistd.h>

namespace vb::controller
{

using namespace vb::runtime;
using namespace vb::vbbuf;

// The table fills the form first and afterLoad runs after it, so a hook sees the loaded values and
// can rebuild or refresh controls around them. The languages page refills its language combo and
// font sample this way.
void TSettingsPage::Load()
{
    m_table.Load(m_form);
    if (afterLoad)
        afterLoad();
}

// beforeStore runs before the table writes, so a hook can correct control values and the corrected
// values are what get stored. The Salient page uses this to settle the link span.
void TSettingsPage::Store()
{
    if (beforeStore)
        beforeStore();
    m_table.Store(m_form);
}

// Each control name the table knows is looked up on the form, and the callback is connected to the
// control when it exists. Names without a matching control are skipped without error.
void TSettingsPage::OnChange(const std::function<void()> &changed)
{
    for (const QString &name : m_table.Controls())
        if (QWidget *c = FindControl(m_form, name))
            OnControlChange(c, changed);
}

// Stored markers become editable text: each CRLF pair becomes a single newline, and each tab
// becomes the two characters backslash and t, so a marker of "<p>" followed by a tab shows as
// "<p>\t".
QString ReadableMarker(const QString &stored)
{
    QString s = stored;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    return s;
}

// Only the tab escape is reversed: any backslash followed by t becomes a tab, and newlines are
// kept exactly as typed.
QString StoredMarker(const QString &readable)
{
    QString s = readable;
    s.replace(QLatin1String("\\t"), QLatin1String("\t"));
    return s;
}

namespace
{

// Makes the form of a generated Designer class inside `parent`.
template <typename Form> QWidget *SetUp(QWidget *parent)
{
    // The widget is parented to `parent`, so Qt owns and deletes it. The generated form object is
    // a local whose control pointers are discarded after setupUi, so every later access to a
    // control goes by its object name.
    auto *w = new QWidget(parent);
    Form form;
    form.setupUi(w);
    // The form joins the parent's layout only when the parent has one; otherwise it is a plain
    // child of the parent.
    if (parent->layout())
        parent->layout()->addWidget(w);
    return w;
}

// A folder the user typed: absolute, on a mounted file system, created when missing. False
// when it cannot be a folder of ours.
bool AcceptFolder(const QString &typed)
{
    // The typed text is trimmed and cleaned before testing. Empty text and relative paths such as
    // "data/corpus" are refused, while "/home/u/../v/" cleans to "/home/v" and is tested as that.
    const QString folder = QDir::cleanPath(typed.trimmed());
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return false;
    // An existing directory is accepted as it is. Otherwise mkpath creates it together with any
    // missing parent folders, and a failure to create it makes the folder unacceptable.
    if (QFileInfo(folder).isDir())
        return true;
    return QDir().mkpath(folder);
}

QString LongForm(const QString &folder)
{
    // Empty text is returned unchanged. Any other folder is shown as an absolute, cleaned path.
    return folder.isEmpty() ? folder : QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

void MainSettingsTable(TSettingsPage &p)
{
    // The five startup check boxes are bound to boolean fields of the startup options record.
    p.table()
        .Rows(GetStartupOptions, SetStartupOptions)
        .Field("CheckRememberScreenPosition", &TStartupOptionsRec::remember_screen_position)
        .Field("CheckRestoreLastWork", &TStartupOptionsRec::restore_last_file)
        .Field("CheckShowHelp", &TStartupOptionsRec::show_help)
        .Field("CheckShowToolbar", &TStartupOptionsRec::show_toolbar)
        .Field("CheckShowStatusbar", &TStartupOptionsRec::show_statusbar);
    // These two combos are single values stored as integers through toInt, not fields of a record.
    p.table()
        .Values()
        .Value(
            "ComboUpdateCheck", [] { return QVariant(GetUpdateCheckFrequency()); },
            [](const QVariant &v) { SetUpdateCheckFrequency(v.toInt()); })
        .Value(
            "ComboFolderView", [] { return QVariant(GetOpenAndSaveDialogOption()); },
            [](const QVariant &v) { SetOpenAndSaveDialogOption(v.toInt()); });
    QWidget *form = p.form();
    // The hook captures the form pointer and runs after every load. It rewrites the version label
    // and the version info, and hides the update-check group on a network installation.
    p.afterLoad = [form] {
        Child<QLabel>(form, "LabelThisVersion")
            ->setText(QStringLiteral("this version: %1").arg(QLatin1String(kControllerVersion)));
        SetVersionInfo(QLatin1String(kControllerVersion));
        Child<QWidget>(form, "GroupUpdateCheck")->setVisible(!settings::NetworkInstallation());
    };
}

// The page picture of the printing page: the paper in its orientation with the four margins,
// each of which the user drags; the margin spin boxes follow (and the picture follows them).
class MarginPicture : public QWidget
{
public:
    // The picture is parented to the PaintBoxMargins placeholder and gets a zero-margin layout
    // there, so it fills the placeholder. It repaints whenever a margin spin, the orientation or
    // the units change, so margins typed into the spins move the drawn lines as well.
    explicit MarginPicture(QWidget *form)
        : QWidget(Child<QWidget>(form, "PaintBoxMargins"))
        , m_form(form)
    {
        setObjectName(QStringLiteral("MarginPicture"));
        setAccessibleName(QStringLiteral("Margins: drag a margin line to change it"));
        auto *layout = new QVBoxLayout(parentWidget());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(this);
        // With mouse tracking on, move events arrive with no button held, which lets the cursor
        // change when it hovers over a margin line.
        setMouseTracking(true);
        for (const char *name : kSpins)
            QObject::connect(Child<QDoubleSpinBox>(form, name), &QDoubleSpinBox::valueChanged, this,
                [this] { update(); });
        for (const char *name : { "ComboOrientation", "ComboUnits" })
            QObject::connect(Child<QComboBox>(form, name), &QComboBox::currentIndexChanged, this,
                [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The paper is drawn white with an outline in the window text colour. The four dashed
        // margin lines follow in side order: left, right, top, bottom.
        QPainter painter(this);
        const QRectF paper = Paper();
        painter.fillRect(paper, Qt::white);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawRect(paper);
        painter.setPen(QPen(QColor(0x30, 0x60, 0xC0), 1, Qt::DashLine));
        for (int side = 0; side < 4; ++side)
            painter.drawLine(MarginLine(side));
    }
    // A press starts a drag of the side whose line is within 5 pixels of the pointer. A press
    // elsewhere stores -1, and no drag begins.
    void mousePressEvent(QMouseEvent *event) override { m_dragging = SideAt(event->position()); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // With no drag under way, a move only sets the cursor: horizontal resize over the left and
        // right lines, vertical resize over the top and bottom lines, and the arrow elsewhere.
        if (m_dragging < 0) {
            const int side = SideAt(event->position());
            setCursor(side < 0 ? Qt::ArrowCursor
                    : side < 2 ? Qt::SizeHorCursor
                               : Qt::SizeVerCursor);
            return;
        }
        // The margin is the pointer's distance from the paper edge of the dragged side, converted
        // from pixels to units and clamped at zero. For example, paper 200 px wide for 8.27 in,
        // with centimetres as units, gives 200/8.27/2.54 ≈ 9.52 px per cm, so a pointer 30 px
        // inside the left edge sets 3.15 cm. The spin's valueChanged signal then repaints the
        // picture.
        const QRectF paper = Paper();
        const QPointF at = event->position();
        double pixels = 0;
        switch (m_dragging) {
        case 0:
            pixels = at.x() - paper.left();
            break;
        case 1:
            pixels = paper.right() - at.x();
            break;
        case 2:
            pixels = at.y() - paper.top();
            break;
        default:
            pixels = paper.bottom() - at.y();
            break;
        }
        Spin(m_dragging)->setValue(qMax(0.0, pixels / PixelsPerUnit()));
    }
    // Releasing the button ends the drag, whatever side was held.
    void mouseReleaseEvent(QMouseEvent *) override { m_dragging = -1; }

private:
    // The order of these names fixes the side numbers (0 left, 1 right, 2 top, 3 bottom) used by
    // Spin, MarginLine, SideAt and the drag switch.
    static constexpr const char *kSpins[4]
        = { "SpinMarginLeft", "SpinMarginRight", "SpinMarginTop", "SpinMarginBottom" };

    QDoubleSpinBox *Spin(int side) const { return Child<QDoubleSpinBox>(m_form, kSpins[side]); }
    bool Landscape() const
    {
        // Index 1 means landscape, the same mapping the printing table uses for ComboOrientation.
        return Child<QComboBox>(m_form, "ComboOrientation")->currentIndex() == 1;
    }
    double UnitsPerInch() const
    {
        // Index 0 means inches, giving 1 unit per inch; any other index means centimetres, giving
        // 2.54 per inch. This matches the ComboUnits row of the printing table.
        return Child<QComboBox>(m_form, "ComboUnits")->currentIndex() == 0 ? 1.0 : 2.54;
    }
    // The paper in inches, as the printer record gives it (A4 when it gives nothing).
    QSizeF PaperInches() const
    {
        // Each dimension falls back on its own when the record holds zero or less. Landscape swaps
        // the two, so 8.5 by 11 becomes 11 by 8.5.
        const TPrinterRec rec = GetPrinterRec();
        QSizeF size(rec.page_width_inches > 0 ? rec.page_width_inches : 8.27,
            rec.page_height_inches > 0 ? rec.page_height_inches : 11.69);
        return Landscape() ? size.transposed() : size;
    }
    QRectF Paper() const
    {
        // One scale is chosen so the whole paper fits with 10 pixels spare on each side, and the
        // paper is centred. For a 300 by 400 widget and A4 portrait, the candidate scales are
        // 280/8.27 ≈ 33.9 and 380/11.69 ≈ 32.5. The smaller one wins, giving about 268.8 by 380
        // pixels at left 15.6 and top 10.
        const QSizeF inches = PaperInches();
        const double scale
            = qMin((width() - 20) / inches.width(), (height() - 20) / inches.height());
        const QSizeF size = inches * scale;
        return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    }
    double PixelsPerUnit() const
    {
        // The scale is the same on both axes, so pixels per inch taken from the width serve every
        // side; dividing by units per inch gives pixels per margin unit.
        return Paper().width() / PaperInches().width() / UnitsPerInch();
    }
    QLineF MarginLine(int side) const
    {
        const QRectF r = Paper();
        // The line lies d pixels in from its own edge. Left and right lines run the full paper
        // height, and top and bottom lines run the full paper width.
        const double d = Spin(side)->value() * PixelsPerUnit();
        switch (side) {
        case 0:
            return QLineF(r.left() + d, r.top(), r.left() + d, r.bottom());
        case 1:
            return QLineF(r.right() - d, r.top(), r.right() - d, r.bottom());
        case 2:
            return QLineF(r.left(), r.top() + d, r.right(), r.top() + d);
        default:
            return QLineF(r.left(), r.bottom() - d, r.right(), r.bottom() - d);
        }
    }
    int SideAt(const QPointF &at) const
    {
        // Only the distance across each line counts, not where the point lies along it. When two
        // lines are both within 5 pixels, the first in side order wins.
        for (int side = 0; side < 4; ++side) {
            const QLineF line = MarginLine(side);
            const bool vertical = side < 2;
            const double distance = vertical ? qAbs(at.x() - line.x1()) : qAbs(at.y() - line.y1());
            if (distance <= 5)
                return side;
        }
        return -1;
    }

    QWidget *m_form;
    // -1 while nothing is dragged; otherwise the side being dragged, 0 to 3.
    int m_dragging = -1;
};

void PrintingTable(TSettingsPage &p)
{
    // No pointer is kept: Qt owns the picture through its placeholder parent, and the picture
    // finds the spins and combos by name.
    new MarginPicture(p.form());
    using P = TPrinterRec;
    p.table()
        .Rows(GetPrinterRec, SetPrinterRec)
        .Row(
            "ComboOrientation", [](const P &r) { return QVariant(int(r.prefs.orientation)); },
            [](P &r, const QVariant &v) {
                // Any index other than 1 stores portrait.
                r.prefs.orientation = v.toInt() == 1 ? kLandscape : kPortrait;
            })
        .Row(
            "ComboColourPrinting", [](const P &r) { return QVariant(r.prefs.in_colour ? 0 : 1); },
            [](P &r, const QVariant &v) { r.prefs.in_colour = v.toInt() == 0; })
        .Row(
            "ComboUnits", [](const P &r) { return QVariant(r.prefs.units == kInches ? 0 : 1); },
            [](P &r, const QVariant &v) {
                // Index 0 stores inches and any other index stores centimetres, matching
                // UnitsPerInch in the margin picture.
                r.prefs.units = v.toInt() == 0 ? kInches : kCentimetres;
            })
        .Row(
            "EditHeader", [](const P &r) { return QVariant(FromFixed(r.prefs.header)); },
            [](P &r, const QVariant &v) { CopyToFixed(r.prefs.header, v.toString()); })
        .Row(
            "EditFooter", [](const P &r) { return QVariant(FromFixed(r.prefs.footer)); },
            [](P &r, const QVariant &v) { CopyToFixed(r.prefs.footer, v.toString()); })
        .Row(
            "CheckShowHeader", [](const P &r) { return QVariant(r.prefs.show_header); },
            [](P &r, const QVariant &v) { r.prefs.show_header = v.toBool(); })
        .Row(
            "CheckShowFooter", [](const P &r) { return QVariant(r.prefs.show_footer); },
            [](P &r, const QVariant &v) { r.prefs.show_footer = v.toBool(); })
        .Row(
            "SpinMarginLeft", [](const P &r) { return QVariant(r.prefs.margin_left); },
            [](P &r, const QVariant &v) { r.prefs.margin_left = v.toDouble(); })
        .Row(
            "SpinMarginRight", [](const P &r) { return QVariant(r.prefs.margin_right); },
            [](P &r, const QVariant &v) { r.prefs.margin_right = v.toDouble(); })
        .Row(
            "SpinMarginTop", [](const P &r) { return QVariant(r.prefs.margin_top); },
            [](P &r, const QVariant &v) { r.prefs.margin_top = v.toDouble(); })
        .Row(
            "SpinMarginBottom", [](const P &r) { return QVariant(r.prefs.margin_bottom); },
            [](P &r, const QVariant &v) { r.prefs.margin_bottom = v.toDouble(); });
}

void FoldersTable(TSettingsPage &p, const TSettingsPageHooks &hooks)
{
    // Every folder box is a single value rather than a record field.
    auto &values = p.table().Values();
    // The folder helper wraps a getter and setter. The box shows the folder in its LongForm. A
    // typed folder is stored trimmed and cleaned only when AcceptFolder passes, and that check may
    // create the folder on disk. Rejected text leaves the setting unchanged, with no message.
    auto folder = [](std::function<QString()> get, std::function<void(const QString &)> set) {
        return std::pair<std::function<QVariant()>, std::function<void(const QVariant &)>>(
            [get] { return QVariant(LongForm(get())); },
            [set](const QVariant &v) {
                if (AcceptFolder(v.toString()))
                    set(QDir::cleanPath(v.toString().trimmed()));
            });
    };
    // Each default-folder box is paired with the tool id that its getter and setter receive.
    const std::pair<const char *, int> tools[] = { { "EditFolderContexa", tool_contexa },
        { "EditFolderSalient", tool_salient }, { "EditFolderTallier", tool_tallier },
        { "EditFolderViewer", tool_viewer }, { "EditFolderChargrams", tool_chargrams } };
    for (const auto &[name, tool] : tools) {
        // The id is copied into a plain int so that each pair of lambdas captures its own tool.
        const int t = tool;
        auto [get, set] = folder(
            [t] { return GetDefaultFolder(t); }, [t](const QString &f) { SetDefaultFolder(t, f); });
        values.Value(name, get, set);
    }
    {
        auto [get, set]
            = folder(GetDefaultTextFolder, [](const QString &f) { SetDefaultTextFolder(f); });
        values.Value("EditTextsFolder", get, set);
    }
    // The text specs are not a folder: they are trimmed and stored without any check.
    values.Value(
        "EditTextSpecs", [] { return QVariant(GetDefaultTextSpecs()); },
        [](const QVariant &v) { SetDefaultTextSpecs(v.toString().trimmed()); });
    {
        auto [get, set]
            = folder(GetDownloadMediaFolder, [](const QString &f) { SetDownloadMediaFolder(f); });
        values.Value("EditMediaFolder", get, set);
    }
    // The hook is copied so the setter lambda holds it by value and does not depend on `hooks`
    // staying alive.
    auto userFolderChanged = hooks.userFolderChanged;
    values.Value(
        "EditUserFolder", [] { return QVariant(LongForm(GetUserReadWriteFolder())); },
        [userFolderChanged](const QVariant &v) {
            // The old folder is read before the new one is stored. The hook runs only for an
            // accepted folder that differs from the old one once both are cleaned, so changing
            // "/home/u/vb/" to "/home/u/vb" stores the new text but calls no hook.
            const QString old = GetUserReadWriteFolder();
            const QString now = QDir::cleanPath(v.toString().trimmed());
            if (!AcceptFolder(now))
                return;
            SetUserReadWriteFolder(now);
            if (userFolderChanged && QDir::cleanPath(old) != now)
                userFolderChanged(old, now);
        });
}

// Entry m names the edit box bound to markers[m] in the loop of LanguagesTable.
const char *const kMarkerControls[kTextMarkerCount]
    = { "MemoEndOfSentence", "MemoStartOfSentence", "MemoStartOfHeading", "MemoEndOfHeading",
          "MemoStartOfParagraph", "MemoEndOfParagraph", "MemoStartOfSection", "MemoEndOfSection" };

void LanguagesTable(TSettingsPage &p)
{
    using T = TTextSettingsRec;
    auto &rows = p.table().Rows(GetTextSettings, SetTextSettings);
    // Allow-at-start and allow-at-end are stored as 1 or 0. The hyphens box is inverted: it is
    // checked when hyphen_breaks_word is 0.
    rows.Row(
            "EditWordCharacters",
            [](const T &r) { return QVariant(FromFixed(r.lang.extra_symbols)); },
            [](T &r, const QVariant &v) { CopyToFixed(r.lang.extra_symbols, v.toString()); })
        .Row(
            "CheckAllowAtStart",
            [](const T &r) { return QVariant(r.lang.allow_symbols_at_start != 0); },
            [](T &r, const QVariant &v) { r.lang.allow_symbols_at_start = v.toBool() ? 1 : 0; })
        .Row(
            "CheckAllowAtEnd",
            [](const T &r) { return QVariant(r.lang.allow_symbols_at_end != 0); },
            [](T &r, const QVariant &v) { r.lang.allow_symbols_at_end = v.toBool() ? 1 : 0; })
        .Row(
            "CheckHyphens", [](const T &r) { return QVariant(r.lang.hyphen_breaks_word == 0); },
            [](T &r, const QVariant &v) { r.lang.hyphen_breaks_word = v.toBool() ? 0 : 1; })
        .Field("CheckNumbers", &T::numbers_included)
        .Field("CheckSINumbers", &T::si_numbers)
        .Row(
            "ComboFont", [](const T &r) { return QVariant(FromFixed(r.lang.font_name)); },
            [](T &r, const QVariant &v) { CopyToFixed(r.lang.font_name, v.toString()); })
        .Row(
            "SpinFontSize", [](const T &r) { return QVariant(int(r.lang.font_size)); },
            [](T &r, const QVariant &v) {
                // The size is narrowed to a byte. The range given for the spin is 8 to 50.
                r.lang.font_size = static_cast<std::uint8_t>(v.toInt());
            },
            TRange { 8, 50, 1 });
    for (int m = 0; m < kTextMarkerCount; ++m) {
        rows.Row(
            kMarkerControls[m],
            [m](const T &r) {
                // While automatic sentence detection is on, both sentence marker boxes show
                // "auto", whatever marker text is stored.
                if ((m == kEndOfSentence || m == kStartOfSentence) && r.auto_sentence_detection)
                    return QVariant(QStringLiteral("auto"));
                return QVariant(ReadableMarker(FromFixed(r.markers[m])));
            },
            [m](T &r, const QVariant &v) {
                // The typed text is turned back into stored form. "auto" in any letter case, with
                // or without surrounding spaces, counts as automatic.
                const QString text = StoredMarker(v.toString());
                const bool automatic
                    = text.trimmed().compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0;
                if (m == kEndOfSentence || m == kStartOfSentence) {
                    // For a sentence marker, "auto" turns detection on and stores the literal text
                    // "auto". Any other text clears the flag only from the end-of-sentence box, so
                    // other text in the start-of-sentence box alone leaves detection as it was.
                    if (automatic) {
                        r.auto_sentence_detection = true;
                        CopyToFixed(r.markers[m], QStringLiteral("auto"));
                        return;
                    }
                    if (m == kEndOfSentence)
                        r.auto_sentence_detection = false;
                }
                CopyToFixed(r.markers[m], text);
            });
    }
    QWidget *form = p.form();
    auto *fonts = Child<QComboBox>(form, "ComboFont");
    // The font combo is editable and is filled with the installed font families once, when the
    // page is built. Its value is bound by text.
    fonts->setEditable(true);
    fonts->addItems(QFontDatabase::families());
    auto *languages = Child<QComboBox>(form, "ComboLanguage");
    p.afterLoad = [form, languages] {
        // The signal blocker keeps the rebuild quiet: clearing, adding and choosing items emit no
        // change signals. The current item is the program's current language number.
        const QSignalBlocker block(languages);
        languages->clear();
        auto &table = auxiliary::ProgramLanguages();
        for (int i = 0; i < table.Count(); ++i)
            languages->addItem(auxiliary::LanguageName(table.Record(i)));
        languages->setCurrentIndex(table.CurrentLangNum);
        auto *sample = Child<QLabel>(form, "LabelFontSample");
        const auto text = GetTextSettings();
        QFont f(FromFixed(text.lang.font_name));
        // The sample label shows the stored font at the stored size, but never smaller than 8
        // points.
        f.setPointSize(qMax(8, int(text.lang.font_size)));
        sample->setFont(f);
    };
}

void ContexaTable(TSettingsPage &p)
{
    using C = TConcSaveRec;
    auto &rows = p.table().Rows(GetConcSaveRec, SetConcSaveRec);
    // Each Bit row ties one check box to one bit mask of collocate_statistics (1, 2, 4, 8). For
    // example, checking delta P and log odds ratio corresponds to the value 5.
    rows.Field("SpinHorizonLeft", &C::collocate_horizon_left, { 0, 25, 1 })
        .Field("SpinHorizonRight", &C::collocate_horizon_right, { 0, 25, 1 })
        .Field("ComboBoxIndexStopAt", &C::collocates_stop_at)
        .Field("SpinCollocateMinFrequency", &C::min_collocate_frequency, { 1, 2147483647, 1 })
        .Field("SpinCollocateMinLength", &C::min_collocate_length, { 1, 50, 1 })
        .Field("SpinCollocateMinTexts", &C::min_collocate_texts, { 1, 500, 1 })
        .Field("CheckCollocatesCaseSensitive", &C::collocates_case_sensitive)
        .Field("CheckSeparateSearchWords", &C::separate_search_words)
        .Field("SpinCharactersToSave", &C::characters_to_save, { 500, 32000, 10 })
        .Field("SpinMaxTagGap", &C::max_tag_gap, { 10, 32000, 50 })
        .Field("CheckShowCollocateZeroFrequencies", &C::show_collocate_zero_frequencies)
        .Field("CheckPlotFilesBeforeSearchWords", &C::plot_files_before_search_words)
        .Field("CheckHideUndefinedTags", &C::hide_undefined_tags)
        .Field("CheckHideTagFileTags", &C::hide_tag_file_tags)
        .Field("CheckHideWords", &C::hide_words)
        .Field("CheckShowSentenceOnly", &C::show_sentence_only)
        .Field("CheckHideSearchWord", &C::hide_search_word)
        .Field("CheckShowFullFilename", &C::show_filename_with_path)
        .Field("CheckShowPercentages", &C::show_percentages)
        .Field("CheckPadSearchWord", &C::pad_search_word)
        .Bit("CheckCollDeltaP", &C::collocate_statistics, 1u)
        .Bit("CheckCollMI2", &C::collocate_statistics, 2u)
        .Bit("CheckCollLogOddsRatio", &C::collocate_statistics, 4u)
        .Bit("CheckCollMinSensitivity", &C::collocate_statistics, 8u);
    for (int k = 0; k < 3; ++k) {
        static const char *const names[] = { "ComboSort1", "ComboSort2", "ComboSort3" };
        // The sort combos map index k to sort_keys[k]. A combo with no selection gives -1, which
        // is stored as 0.
        rows.Row(
            names[k], [k](const C &r) { return QVariant(int(r.sort_keys[k])); },
            [k](C &r, const QVariant &v) {
                r.sort_keys[k] = static_cast<std::uint8_t>(qMax(0, v.toInt()));
            });
    }
    p.table()
        .Values()
        .Value(
            "CheckMinimalProcessing",
            [] { return QVariant(GetFastMinimalProcessing(tool_contexa)); },
            [](const QVariant &v) { SetFastMinimalProcessing(tool_contexa, v.toBool()); })
        .Value(
            "CheckShowPercentages", [] { return QVariant(GetDisplayWordsPerMillion() != 0); },
            [](const QVariant &v) { SetDisplayWordsPerMillion(v.toBool() ? 2 : 0); })
        .Value(
            "EditSearchWordMarker", [] { return QVariant(GetConc_SW_TXT_Marker()); },
            [](const QVariant &v) { SetConc_SW_TXT_Marker(v.toString()); })
        .Value(
            "EditContextWordMarker", [] { return QVariant(GetConc_Context_W_TXT_Marker()); },
            [](const QVariant &v) { SetConc_Context_W_TXT_Marker(v.toString()); });
    // The stop-at combo gets seven items: index 0 for no limits, indexes 1 to 5 for the break
    // entries, and index 6 for end of text. The selected index is stored in collocates_stop_at.
    auto *stopAt = Child<QComboBox>(p.form(), "ComboBoxIndexStopAt");
    stopAt->addItem(Msg(Text::VBNoLimits));
    for (int i = 0; i < 5; ++i)
        stopAt->addItem(Msg(Text::VBStopAtXBreak));
    stopAt->addItem(Msg(Text::VBStopAtEndOfText));
}

void SalientTable(TSettingsPage &p, const TSettingsPageHooks &hooks)
{
    using K = TKeywordsSettingsRec;
    using D = TKeywordsDatabaseSettingsRec;
    p.table()
        .Rows(GetKeywordsSettings, SetKeywordsSettings)
        .Field("EditReferenceCorpus", &K::reference_corpus)
        .Row(
            "ComboPValue", [](const K &r) { return QVariant(QString::number(r.max_p, 'g', 6)); },
            [](K &r, const QVariant &v) {
                bool ok = false;
                // The trimmed text must parse as a number with 0 < p <= 1. Text such as "0.05" is
                // stored, while "5", "0" or "abc" leave max_p unchanged.
                const double p = v.toString().trimmed().toDouble(&ok);
                if (ok && p > 0 && p <= 1)
                    r.max_p = p;
            })
        .Field("ComboKeynessStatistic", &K::keyness_statistic)
        .Field("SpinMaxWanted", &K::max_keywords, { 1, 20000000, 100 })
        .Field("SpinKwMinFrequency", &K::min_frequency, { 1, 2147483647, 1 })
        .Field("SpinMinPercentOfTexts", &K::min_percent_of_texts, { 0, 100, 0.1 })
        .Field("SpinMinLogRatio", &K::min_log_ratio, { 0, 100, 0.1 })
        .Field("SpinMinBIC", &K::min_bic, { 0, 100, 0.1 })
        .Field("CheckExcludeNegative", &K::exclude_negative)
        .Field("CheckFullLemmaProcessing", &K::full_lemma_processing)
        .Field("CheckBICInPlots", &K::bic_for_plot_keyness)
        .Field("CheckTextDispersion", &K::text_dispersion_keyness)
        .Field("SpinMaxLinkFrequency", &K::max_compute_link_frequency)
        .Field("SpinMinClusterFrequency", &K::min_cluster_frequency)
        .Field("SpinMinLinkedTypes", &K::min_link_type_frequency)
        .Field("SpinLinkSpanFrom", &K::min_link_distance, { 1, 25, 1 })
        .Field("SpinLinkSpanTo", &K::max_link_distance, { 1, 25, 1 })
        .Field("SpinMinLinkStrength", &K::min_link_strength)
        .Bit("CheckKwLogRatioCI", &K::extra_statistics, 1u)
        .Bit("CheckKwOddsRatio", &K::extra_statistics, 2u)
        .Bit("CheckKwYates", &K::extra_statistics, 4u)
        .Bit("CheckKwFisher", &K::extra_statistics, 8u)
        .Bit("CheckKwELL", &K::extra_statistics, 16u)
        .Bit("CheckKwSimpleMaths", &K::extra_statistics, 32u)
        .Field("SpinSimpleMathsK", &K::simple_maths_k, { 0.001, 1000000, 1 })
        .Field("ComboPCorrection", &K::p_correction);
    // The database settings are a second record with its own getter and setter on the same page.
    p.table()
        .Rows(GetKeywordsDatabaseSettings, SetKeywordsDatabaseSettings)
        .Field("SpinDbMinFrequency", &D::min_frequency)
        .Field("SpinDbMinKwsPerText", &D::min_kws_per_text)
        .Field("ComboAssociatesStatistic", &D::associates_statistic)
        .Field("SpinDbMinTexts", &D::min_associates_texts)
        .Field("SpinDbMinStrength", &D::min_strength, { 0, 100, 1 })
        .Field("SpinDbMaxAssociates", &D::max_associates_per_entry)
        .Field("SpinDbClumpMatch", &D::min_clump_match_percent, { 0, 100, 1 })
        .Field("SpinDbMaxFollowups", &D::max_followups)
        .Field("CheckComputeFollowups", &D::compute_followup_scores);
    p.table().Values().Value(
        "CheckKwMinimalProcessing", [] { return QVariant(GetFastMinimalProcessing(tool_salient)); },
        [](const QVariant &v) { SetFastMinimalProcessing(tool_salient, v.toBool()); });
    // The link span: "from" above 1 only when the user confirms it; "to" never below "from".
    QWidget *form = p.form();
    auto confirm = hooks.confirm;
    // Both spins have their signals blocked, so the corrections made here send no change
    // notifications. A "from" value above 1 that differs from the stored min_link_distance is
    // reset to 1 unless the confirm hook exists and returns true, so a value above 1 that is
    // already stored is kept without asking. After that, "to" is raised to at least "from". For
    // example, with 1 stored, a from of 3 and a to of 2: declining gives 1 and 2, and confirming
    // gives 3 and 3.
    p.beforeStore = [form, confirm] {
        auto *from = Child<QSpinBox>(form, "SpinLinkSpanFrom");
        auto *to = Child<QSpinBox>(form, "SpinLinkSpanTo");
        const QSignalBlocker blockFrom(from);
        const QSignalBlocker blockTo(to);
        if (from->value() > 1 && from->value() != GetKeywordsSettings().min_link_distance
            && !(confirm && confirm(Msg(Text::VBSetMinimumLinkSpanAbove1), 2340)))
            from->setValue(1);
        if (to->value() < from->value())
            to->setValue(from->value());
    };
}

void TallierTable(TSettingsPage &p)
{
    using W = TWordlistSettingsRec;
    p.table()
        .Rows(GetWordlistSettings, SetWordlistSettings)
        .Field("SpinMinFrequency", &W::min_frequency, { 1, 1000000, 1 })
        .Field("SpinMaxFrequency", &W::max_frequency, { 1, 100000000, 1 })
        .Field("SpinMinTexts", &W::min_texts, { 1, 1000000, 1 })
        .Row(
            "ComboWordLengthFrom",
            [](const W &r) { return QVariant(qBound(0, r.min_word_length - 1, 19)); },
            [](W &r, const QVariant &v) { r.min_word_length = v.toInt() + 1; })
        .Row(
            "ComboWordLengthTo",
            [](const W &r) { return QVariant(qBound(0, r.max_word_length - 1, 49)); },
            [](W &r, const QVariant &v) { r.max_word_length = v.toInt() + 1; })
        .Row(
            "ComboTypeTokenBasis",
            [](const W &r) { return QVariant(QString::number(r.type_token_basis)); },
            [](W &r, const QVariant &v) {
                bool ok = false;
                // The trimmed text must parse as a positive integer, otherwise the basis becomes
                // 1000. So "500" is stored as 500, while "0" or "abc" store 1000.
                const int basis = v.toString().trimmed().toInt(&ok);
                r.type_token_basis = ok && basis > 0 ? basis : 1000;
            })
        .Field("CheckCaseSensitive", &W::case_sensitive)
        .Field("SpinConsistencyMinFrequency", &W::consistency_min_frequency, { 1, 1000000, 1 })
        .Field("SpinConsistencyMinTexts", &W::consistency_min_texts, { 1, 1000000, 1 })
        .Field("CheckHeadwordFrequencyOnly", &W::lemma_headword_frequency_only)
        .Field("CheckOmitHeadword", &W::omit_headword_from_lemma_column)
        .Bit("CheckWlDP", &W::extra_statistics, 1u)
        .Bit("CheckWlARF", &W::extra_statistics, 2u);
    // These are single values outside the word list record. The dispersion divisions never go
    // below 0.
    p.table()
        .Values()
        .Value(
            "SpinMaxTexts", [] { return QVariant(GetTextSettings().max_texts); },
            [](const QVariant &v) { SetTextSettingsMaxTexts(v.toInt()); }, { 1, 100000000, 1 })
        .Value(
            "CheckAbbreviate", [] { return QVariant(GetExactWordLength()); },
            [](const QVariant &v) { SetExactWordLength(v.toBool()); })
        .Value(
            "SpinDispersionDivisions", [] { return QVariant(GetTallierDispersionDivisions()); },
            [](const QVariant &v) { SetTallierDispersionDivisions(qMax(0, v.toInt())); })
        .Value(
            "EditClusterTag", [] { return QVariant(GetTallierClusterTag()); },
            [](const QVariant &v) { SetTallierClusterTag(v.toString()); });
}

void ConcgramsTable(TSettingsPage &p)
{
    using G = TConcgramSettingsRec;
    using M = TConcgramMutualChecksRec;
    p.table()
        .Rows(GetConcgramSettings, SetConcgramSettings)
        .Field("SpinCgMinFrequency", &G::min_frequency, { 1, 1000000, 1 })
        .Field("SpinCgMinTexts", &G::min_texts, { 1, 10000, 1 })
        .Field("SpinCgSpan", &G::span, { 1, 8, 1 })
        .Field("SpinCgMaxFrequencyPercent", &G::max_frequency_percent, { 0, 100, 1 })
        .Field("CheckShowAsTree", &G::show_as_tree)
        .Field("CheckSortByFrequency", &G::sort_by_frequency)
        .Row(
            "RadioSeparateTabs",
            [](const G &r) { return QVariant(FromFixed(r.separator) != QLatin1String(",")); },
            [](G &r, const QVariant &v) {
                // The tabs button stores the two characters backslash and t, not a tab character;
                // unchecked, it stores a comma. On load, any separator other than exactly ","
                // shows as tabs.
                CopyToFixed(r.separator, v.toBool() ? QStringLiteral("\\t") : QStringLiteral(","));
            })
        .Row(
            "RadioSeparateCommas",
            [](const G &r) { return QVariant(FromFixed(r.separator) == QLatin1String(",")); },
            [](G &, const QVariant &) {})
        .Field("EditRequiredWords", &G::required_words)
        .Row(
            "RadioTestAny", [](const G &r) { return QVariant(r.test_any); },
            [](G &r, const QVariant &v) { r.test_any = v.toBool(); })
        .Row(
            "RadioTestAll", [](const G &r) { return QVariant(!r.test_any); },
            [](G &, const QVariant &) {})
        .Field("CheckThorough", &G::thorough);
    // For each relation i, a check box sets used[i] and a spin sets threshold[i], which is stored
    // as a float. The two name arrays must stay in relation order.
    auto &checks = p.table().Rows(GetConcgramMutualChecks, SetConcgramMutualChecks);
    static const char *const used[kConcgramRelationCount] = { "CheckSpecificMI", "CheckMI3",
        "CheckLogLikelihood", "CheckTScore", "CheckZScore", "CheckDice" };
    static const char *const threshold[kConcgramRelationCount] = { "SpinSpecificMI", "SpinMI3",
        "SpinLogLikelihood", "SpinTScore", "SpinZScore", "SpinDice" };
    for (int i = 0; i < kConcgramRelationCount; ++i) {
        checks.Row(
            used[i], [i](const M &r) { return QVariant(r.used[i]); },
            [i](M &r, const QVariant &v) { r.used[i] = v.toBool(); });
        checks.Row(
            threshold[i], [i](const M &r) { return QVariant(double(r.threshold[i])); },
            [i](M &r, const QVariant &v) { r.threshold[i] = static_cast<float>(v.toDouble()); },
            { 0, 100, 0.1 });
    }
    // "show if frequency at least" is also the index's minimum to show.
    p.table().Values().Value(
        "SpinCgMinFrequency", [] { return QVariant(GetWordlistIndexSettings().min_to_show); },
        [](const QVariant &v) {
            // The index record is read, changed and written back whole, so only min_to_show
            // changes. The same spin is also bound to the concgram record's min_frequency above.
            auto index = GetWordlistIndexSettings();
            index.min_to_show = v.toInt();
            SetWordlistIndexSettings(index);
        });
}

void ChargramsTable(TSettingsPage &p)
{
    using G = TCharGramSettingsRec;
    // All chargram controls are plain record fields; the character counts start at 2.
    p.table()
        .Rows(GetCharGramSettings, SetCharGramSettings)
        .Field("AdvSpinEditChargramMinFreq", &G::min_freq, { 1, 1000000, 1 })
        .Field("AdvSpinEditChargramMaxFreq", &G::max_freq, { 1, 10000000, 1 })
        .Field("AdvSpinEditChargramMinTexts", &G::min_texts, { 1, 1000000, 1 })
        .Field("AdvSpinEditChargramMaxTexts", &G::max_texts, { 1, 1000000, 1 })
        .Field("AdvSpinEditChargramMinChars", &G::min_characters, { 2, 1000, 1 })
        .Field("AdvSpinEditChargramMaxChars", &G::max_characters, { 2, 1000, 1 })
        .Field("AdvSpinEditChargramMinContextFreq", &G::min_context_occurrences, { 1, 1000000, 1 })
        .Field("AdvSpinEditChargramMaxContextTypes", &G::max_context_words, { 1, 1000000, 1 })
        .Field("AdvSpinEditChargramMinPatternFreq", &G::min_pattern_frequency, { 1, 1000000, 1 })
        .Field("CheckWordInitial", &G::word_initial)
        .Field("CheckWordMedial", &G::word_medial)
        .Field("CheckWordFinal", &G::word_final)
        .Field("CheckOmitFewContexts", &G::omit_few_contexts)
        .Field("CheckIgnoreWordPosition", &G::ignore_word_positions)
        .Field("CheckIncludePunctuation", &G::include_punctuation)
        .Field("CheckIncludeDigits", &G::include_digits);
}

// The colours page: the style chooser, the coloured features and the editor of the chosen one.
class ColoursPage
{
public:
    // The colour editor writes to the settings as soon as the user acts, rather than through the
    // page's table. The colour combo gets one item per named colour, each with a 16 by 16 swatch.
    // The text button starts checked, so the editor first shows foreground colours.
    ColoursPage(QWidget *form, const TSettingsPageHooks &hooks)
        : m_form(form)
        , m_hooks(hooks)
        , m_features(Child<QListWidget>(form, "ListFeatures"))
        , m_colour(Child<QComboBox>(form, "ComboColour"))
        , m_text(Child<QRadioButton>(form, "RadioText"))
        , m_styles { Child<QAbstractButton>(form, "ButtonBold"),
            Child<QAbstractButton>(form, "ButtonItalics"),
            Child<QAbstractButton>(form, "ButtonUnderline"),
            Child<QAbstractButton>(form, "ButtonStrikeout") }
    {
        for (const QString &name : runtime::NamedColourNames()) {
            QPixmap swatch(16, 16);
            swatch.fill(ColourToQColor(NameToWebColour(name)));
            m_colour->addItem(QIcon(swatch), name);
        }
        m_text->setChecked(true);
        auto *style = Child<QComboBox>(form, "ComboStyle");
        style->clear();
        style->addItems(settings::ColourStyleNames());
        // activated fires only on a user's choice, so the setCurrentIndex call in Load does not
        // reach this handler. Choosing a style sets it, resets the colours to that style's
        // defaults, reloads the list and tells the tools.
        QObject::connect(style, &QComboBox::activated, form, [this](int index) {
            SetCurrentTMSStyle(index);
            ResetToDefaultColours();
            Load();
            Tell(cmd_colour_style_changed);
        });
        // Changing the row, or switching between text and background, refreshes the editor.
        // Choosing a colour or clicking a style button stores the entry at once.
        QObject::connect(
            m_features, &QListWidget::currentRowChanged, form, [this] { ShowEntry(); });
        QObject::connect(m_text, &QAbstractButton::toggled, form, [this] { ShowEntry(); });
        QObject::connect(m_colour, &QComboBox::activated, form, [this] { StoreEntry(); });
        for (QAbstractButton *b : m_styles)
            QObject::connect(b, &QAbstractButton::clicked, form, [this] { StoreEntry(); });
    }

    void Load()
    {
        // The current row is kept across the rebuild, using the first row when none is current.
        // Signals are blocked while the list and the style combo are refilled, so ShowEntry runs
        // once at the end instead of once for every intermediate row.
        const int row = qMax(0, m_features->currentRow());
        const QSignalBlocker block(m_features);
        m_features->clear();
        const QStringList names = settings::WordHandlingNames();
        for (int e = 0; e < kWordHandlingCount; ++e) {
            auto *item = new QListWidgetItem(names.value(e), m_features);
            Paint(item, e);
        }
        m_features->setCurrentRow(row);
        const QSignalBlocker blockStyle(Child<QComboBox>(m_form, "ComboStyle"));
        Child<QComboBox>(m_form, "ComboStyle")->setCurrentIndex(GetCurrentTMSStyle());
        ShowEntry();
    }

private:
    static void Paint(QListWidgetItem *item, int entry)
    {
        // colours[0] sets the item's foreground and colours[1] its background, each only when set.
        // Bold, italics, underline and strikeout come from the bits of typeface[0].
        const TWordHandling4Rec rec = GetWordHandling4ColourRecAndTypeface(entry);
        if (rec.colours[0] != kColourUnset)
            item->setForeground(ColourToQColor(rec.colours[0]));
        if (rec.colours[1] != kColourUnset)
            item->setBackground(ColourToQColor(rec.colours[1]));
        QFont f = item->font();
        f.setBold(rec.typeface[0] & kBold);
        f.setItalic(rec.typeface[0] & kItalics);
        f.setUnderline(rec.typeface[0] & kUnderline);
        f.setStrikeOut(rec.typeface[0] & kStrikeout);
        item->setFont(f);
    }
    // The result indexes colours[]: 0 for text while the text button is checked, 1 for background
    // otherwise.
    int Which() const { return m_text->isChecked() ? 0 : 1; }

    void ShowEntry()
    {
        // With no current row, nothing is shown. A colour whose name is not in the combo is added
        // to it so that it can be shown. The combo's signals are blocked, so showing a colour does
        // not store it back. setChecked emits no clicked signal, so the style buttons do not
        // trigger StoreEntry either.
        const int entry = m_features->currentRow();
        if (entry < 0)
            return;
        const TWordHandling4Rec rec = GetWordHandling4ColourRecAndTypeface(entry);
        const QSignalBlocker block(m_colour);
        const QString name = ColourToName(rec.colours[Which()]);
        if (m_colour->findText(name) < 0)
            m_colour->addItem(name);
        m_colour->setCurrentText(name);
        const std::uint8_t bits[] = { kBold, kItalics, kUnderline, kStrikeout };
        for (int i = 0; i < 4; ++i)
            m_styles[static_cast<std::size_t>(i)]->setChecked(rec.typeface[0] & bits[i]);
    }

    void StoreEntry()
    {
        const int entry = m_features->currentRow();
        if (entry < 0)
            return;
        // The stored record is read fresh and only the colour side being edited changes. The
        // typeface is rebuilt from zero out of the four buttons. A text colour is also written
        // through SetWordHandling1Colour. The row is then repainted and the tools are told the
        // settings changed.
        TWordHandling4Rec rec = GetWordHandling4ColourRecAndTypeface(entry);
        const TColor colour = NameToWebColour(m_colour->currentText(), rec.colours[Which()]);
        rec.colours[Which()] = colour;
        const std::uint8_t bits[] = { kBold, kItalics, kUnderline, kStrikeout };
        rec.typeface[0] = 0;
        for (int i = 0; i < 4; ++i)
            if (m_styles[static_cast<std::size_t>(i)]->isChecked())
                rec.typeface[0] |= bits[i];
        SetWordHandling4ColourRecAndTypeface(entry, rec);
        if (Which() == 0)
            SetWordHandling1Colour(entry, colour);
        Paint(m_features->item(entry), entry);
        Tell(cmd_settings_changed);
    }

    void Tell(std::uint16_t command)
    {
        // Without a tellTools hook, nothing is sent.
        if (m_hooks.tellTools)
            m_hooks.tellTools(command);
    }

    QWidget *m_form;
    TSettingsPageHooks m_hooks;
    QListWidget *m_features;
    QComboBox *m_colour;
    QRadioButton *m_text;
    std::array<QAbstractButton *, 4> m_styles;
};

void ColoursPageSetUp(TSettingsPage &p, const TSettingsPageHooks &hooks)
{
    // The afterLoad lambda holds the only shared pointer to the ColoursPage, so the editor lives
    // as long as that hook does.
    auto page = std::make_shared<ColoursPage>(p.form(), hooks);
    p.afterLoad = [page] { page->Load(); };
}

QString Megabytes(unsigned long long bytes)
{
    // Integer division rounds down, so 3,221,225,471 bytes show as "3071 MB".
    return QStringLiteral("%1 MB").arg(bytes / (1024ull * 1024ull));
}

void AboutPage(TSettingsPage &p)
{
    QWidget *form = p.form();
    // The labels are refreshed on every load, so the memory figures are current each time the page
    // is shown.
    p.afterLoad = [form] {
        Child<QLabel>(form, "LabelToolName")->setText(VerbariumControllerCaption());
        Child<QLabel>(form, "LabelUserName")
            ->setText(QStringLiteral("user: %1").arg(qEnvironmentVariable("USER")));
        Child<QLabel>(form, "LabelVersion")
            ->setText(QStringLiteral("version %1").arg(QLatin1String(kControllerVersion)));
        struct sysinfo info {
        };
        QString memory;
        if (::sysinfo(&info) == 0) {
            // sysinfo gives sizes in blocks of mem_unit bytes, and widening the unit to 64 bits
            // makes each product 64-bit. Free counts free plus buffer memory, and used is total
            // minus that. For example, 8192 MB total with 2048 MB free and 1024 MB of buffers
            // shows free 3072 and used 5120. If sysinfo fails, the label is left empty.
            const auto unit = static_cast<unsigned long long>(info.mem_unit);
            const auto total = info.totalram * unit;
            const auto free = (info.freeram + info.bufferram) * unit;
            memory = QStringLiteral("memory: total %1, free %2, used %3")
                         .arg(Megabytes(total), Megabytes(free), Megabytes(total - free));
        }
        Child<QLabel>(form, "LabelMemory")->setText(memory);
        Child<QLabel>(form, "LabelInstallation")
            ->setText(settings::NetworkInstallation() ? QStringLiteral("network installation")
                                                      : QStringLiteral("local installation, in %1")
                                                            .arg(platform::ExecutableFolder()));
    };
}

} // namespace

std::unique_ptr<TSettingsPage> MakeSettingsPage(
    MainPage page, QWidget *parent, const TSettingsPageHooks &hooks)
{
    // The first switch builds the form. An unknown page returns null before any page object
    // exists.
    QWidget *form = nullptr;
    switch (page) {
    case MainPage::MainSettings:
        form = SetUp<Ui::PageMainSettings>(parent);
        break;
    case MainPage::Printing:
        form = SetUp<Ui::PagePrinting>(parent);
        break;
    case MainPage::Colours:
        form = SetUp<Ui::PageColours>(parent);
        break;
    case MainPage::Folders:
        form = SetUp<Ui::PageFolders>(parent);
        break;
    case MainPage::Languages:
        form = SetUp<Ui::PageLanguages>(parent);
        break;
    case MainPage::Contexa:
        form = SetUp<Ui::PageContexa>(parent);
        break;
    case MainPage::Salient:
        form = SetUp<Ui::PageSalient>(parent);
        break;
    case MainPage::Tallier:
        form = SetUp<Ui::PageTallier>(parent);
        break;
    case MainPage::Concgrams:
        form = SetUp<Ui::PageConcgrams>(parent);
        break;
    case MainPage::Chargrams:
        form = SetUp<Ui::PageChargrams>(parent);
        break;
    case MainPage::About:
        form = SetUp<Ui::PageAbout>(parent);
        break;
    default:
        return nullptr;
    }
    // Qt owns the form through `parent`. The page gets only a pointer to it.
    auto p = std::make_unique<TSettingsPage>(page, form);
    // The second switch attaches bindings and hooks. Only the colours, folders and Salient pages
    // use `hooks`.
    switch (page) {
    case MainPage::MainSettings:
        MainSettingsTable(*p);
        break;
    case MainPage::Printing:
        PrintingTable(*p);
        break;
    case MainPage::Colours:
        ColoursPageSetUp(*p, hooks);
        break;
    case MainPage::Folders:
        FoldersTable(*p, hooks);
        break;
    case MainPage::Languages:
        LanguagesTable(*p);
        break;
    case MainPage::Contexa:
        ContexaTable(*p);
        break;
    case MainPage::Salient:
        SalientTable(*p, hooks);
        break;
    case MainPage::Tallier:
        TallierTable(*p);
        break;
    case MainPage::Concgrams:
        ConcgramsTable(*p);
        break;
    case MainPage::Chargrams:
        ChargramsTable(*p);
        break;
    case MainPage::About:
        AboutPage(*p);
        break;
    default:
        break;
    }
    return p;
}

} // namespace vb::controller
