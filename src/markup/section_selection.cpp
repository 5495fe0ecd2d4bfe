/*
 * Turns the select-between and select-within dialog boxes into fixed-size selection records and
 * back, through a SelectionStore that either passes them to the shared settings buffer or keeps
 * them in memory. Slot numbers start at 1, and the number alone decides a slot's set for
 * select-between or its keep or cut, start or end kind for select-within. The OK functions write
 * every slot, empty ones included, and then set the on/off flags from what was filled. The ini
 * helpers read and write the dialogs' window placement, and the media-marker functions convert
 * that record to and from an editable view.
 */
#include "markup/section_selection.h"

#include "runtime/texts.h"
#include "vbbuf/vbbuf.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

namespace vb::markup
{

// Boxes 1 to 3 belong to set 1, 4 to 6 to set 2, 7 to 12 to set 3 and 13 to 15 to set 4, so set 3
// has six alternatives and the others three; any other number gives 0.
uint8_t SelectAtAllTypeFromNumber(int number)
{
    if (number >= 1 && number <= 3)
        return 1;
    if (number >= 4 && number <= 6)
        return 2;
    if (number >= 7 && number <= 12)
        return 3;
    if (number >= 13 && number <= 15)
        return 4;
    return 0;
}

// Odd numbers are starts and even numbers ends, so slots pair as (1,2), (3,4) and so on; up to 14
// they keep text, above 14 they cut, e.g. an odd number above 14 is a cut start.
uint8_t SelectWithinTypeFromNumber(int number)
{
    if (number < 1 || number > kSelectSlots)
        return swk_none;
    const bool start = number % 2 == 1;
    if (number <= 14)
        return start ? swk_keep_start : swk_keep_end;
    return start ? swk_cut_start : swk_cut_end;
}

TSelectTextFile_RecW StringToTSelectTextFile_RecW(const QString &text, uint8_t kind)
{
    TSelectTextFile_RecW rec {};
    // Longer text is cut to kSelectRecTextChars UTF-16 units before it is copied into the fixed
    // buffer.
    QString cut = text.left(kSelectRecTextChars);
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1); // never keep half a character
    vbbuf::CopyToFixed(rec.text, cut);
    rec.kind = kind;
    return rec;
}

QString TSelectTextFile_RecWToString(const TSelectTextFile_RecW &rec)
{
    return vbbuf::FromFixed(rec.text);
}

// Chosen by the box's set; numbers outside 1 to 15 get an empty hint.
QString SelectBetweenHint(int number)
{
    switch (SelectAtAllTypeFromNumber(number)) {
    case 1:
        return QStringLiteral("| set 1 case-sensitive, allows wildcards");
    case 2:
        return QStringLiteral("| set 2 (as well as any in set 1)");
    case 3:
        return QStringLiteral("| set 3 (as well as any in set 2 && 1)");
    case 4:
        return QStringLiteral("| set 4 (to be excluded)");
    default:
        return QString();
    }
}

// --- stores -------------------------------------------------------------------------------------

TSelectTextFile_RecW SettingsBufferSelectionStore::GetTextSelectAtAllString(int slot)
{
    // Each settings-buffer call goes straight to the shared vbbuf buffer; nothing is cached in
    // this object.
    return vbbuf::GetTextSelectAtAllString(slot);
}
void SettingsBufferSelectionStore::SetTextSelectAtAllString(
    int slot, const TSelectTextFile_RecW &rec)
{
    vbbuf::SetTextSelectAtAllString(slot, rec);
}
TSelectTextFile_RecW SettingsBufferSelectionStore::GetTextSelectWithinContext(int slot)
{
    return vbbuf::GetTextSelectWithinContext(slot);
}
void SettingsBufferSelectionStore::SetTextSelectWithinContext(
    int slot, const TSelectTextFile_RecW &rec)
{
    vbbuf::SetTextSelectWithinContext(slot, rec);
}
void SettingsBufferSelectionStore::SetTextSelectingAtAll(bool on)
{
    vbbuf::SetTextSelectingAtAll(on);
}
bool SettingsBufferSelectionStore::GetTextSelectingAtAll()
{
    return vbbuf::GetTextSelectingAtAll();
}
void SettingsBufferSelectionStore::SetTextSelectingWithin(bool on)
{
    vbbuf::SetTextSelectingWithin(on);
}
bool SettingsBufferSelectionStore::GetTextSelectingWithin()
{
    return vbbuf::GetTextSelectingWithin();
}
void SettingsBufferSelectionStore::SetCutStartOfTextLine(int n)
{
    vbbuf::SetCutStartOfTextLine(n);
}
int SettingsBufferSelectionStore::GetCutStartOfTextLine()
{
    return vbbuf::GetCutStartOfTextLine();
}

namespace
{
// Slots are 1-based; the memory store keeps slot n at array index n - 1.
bool ValidSlot(int slot)
{
    return slot >= 1 && slot <= kSelectSlots;
}
} // namespace

TSelectTextFile_RecW MemorySelectionStore::GetTextSelectAtAllString(int slot)
{
    // Reading a slot out of range gives an empty record; writing one does nothing.
    return ValidSlot(slot) ? atAllSlots[size_t(slot - 1)] : TSelectTextFile_RecW {};
}
void MemorySelectionStore::SetTextSelectAtAllString(int slot, const TSelectTextFile_RecW &rec)
{
    if (ValidSlot(slot))
        atAllSlots[size_t(slot - 1)] = rec;
}
TSelectTextFile_RecW MemorySelectionStore::GetTextSelectWithinContext(int slot)
{
    return ValidSlot(slot) ? withinSlots[size_t(slot - 1)] : TSelectTextFile_RecW {};
}
void MemorySelectionStore::SetTextSelectWithinContext(int slot, const TSelectTextFile_RecW &rec)
{
    if (ValidSlot(slot))
        withinSlots[size_t(slot - 1)] = rec;
}

// --- select-between -----------------------------------------------------------------------------

SelectBetweenBoxes SelectBetweenShow(SelectionStore &store)
{
    SelectBetweenBoxes boxes;
    for (int slot = 1; slot <= kSelectSlots; ++slot) {
        const TSelectTextFile_RecW rec = store.GetTextSelectAtAllString(slot);
        const QString text = TSelectTextFile_RecWToString(rec);
        if (text.isEmpty())
            continue;
        // The first box of the slot's kind that is still empty takes it, so that the
        // alternatives of one set each keep their own box.
        for (int box = 1; box <= kSelectBetweenBoxes; ++box) {
            // A record whose kind matches no box's set, or whose set's boxes are all taken, is not
            // shown.
            if (SelectAtAllTypeFromNumber(box) == rec.kind && boxes[size_t(box - 1)].isEmpty()) {
                boxes[size_t(box - 1)] = text;
                break;
            }
        }
    }
    return boxes;
}

void SelectBetweenOK(SelectionStore &store, const SelectBetweenBoxes &boxes)
{
    bool any = false;
    for (int box = 1; box <= kSelectBetweenBoxes; ++box) {
        const uint8_t kind = SelectAtAllTypeFromNumber(box);
        // Every box is written, an empty one as an empty record carrying the box's set, so slots
        // cleared in the dialog are cleared in the store.
        TSelectTextFile_RecW rec = StringToTSelectTextFile_RecW(QString(), kind);
        const QString &text = boxes[size_t(box - 1)];
        if (!text.isEmpty()) {
            rec = StringToTSelectTextFile_RecW(text, kind);
            any = true;
        }
        store.SetTextSelectAtAllString(box, rec);
    }
    // Selecting at all is on exactly when at least one box had text.
    store.SetTextSelectingAtAll(any);
}

// --- select-within ------------------------------------------------------------------------------

SelectWithinBoxes SelectWithinShow(SelectionStore &store)
{
    // Boxes take the slots by number, with no check of the record's kind.
    SelectWithinBoxes boxes;
    for (int slot = 1; slot <= kSelectSlots; ++slot)
        boxes[size_t(slot - 1)]
            = TSelectTextFile_RecWToString(store.GetTextSelectWithinContext(slot));
    return boxes;
}

SelectWithinOutcome SelectWithinOK(SelectionStore &store, const SelectWithinBoxes &boxes,
    int cutStartOfLine, bool ignoreTextsWithoutChoices, const std::function<bool(int)> &confirmCut)
{
    SelectWithinOutcome out;
    // The cut is reset first and set again only when confirmCut exists and agrees, so declining or
    // passing no callback leaves it at 0.
    store.SetCutStartOfTextLine(0);
    if (cutStartOfLine != 0 && confirmCut && confirmCut(cutStartOfLine))
        store.SetCutStartOfTextLine(cutStartOfLine);

    // Counts the non-empty boxes; an odd count means some start or end has no partner.
    for (const QString &text : boxes)
        if (!text.isEmpty())
            ++out.filled;
    for (int box = 1; box <= kSelectSlots; ++box) {
        const QString &text = boxes[size_t(box - 1)];
        // An empty box writes a zeroed record, clearing the slot.
        TSelectTextFile_RecW rec {};
        if (!text.isEmpty()) {
            rec = StringToTSelectTextFile_RecW(text, SelectWithinTypeFromNumber(box));
            // An end (even box) whose start slot, box - 1, is empty flags endWithoutStart; that
            // slot was written in the loop's previous pass, so the check sees the new contents.
            if (box % 2 == 0
                && TSelectTextFile_RecWToString(store.GetTextSelectWithinContext(box - 1))
                       .isEmpty())
                out.endWithoutStart = true;
        }
        store.SetTextSelectWithinContext(box, rec);
    }
    const bool evenCount = out.filled % 2 == 0;
    // On for a non-zero even count or for a cut at the line start; e.g. three filled boxes and no
    // cut leave it off.
    store.SetTextSelectingWithin(
        (out.filled > 0 && evenCount) || store.GetCutStartOfTextLine() != 0);
    // Accepted only with an even count and every end having its start.
    out.accepted = !out.endWithoutStart && evenCount;
    // Each non-empty keep-start record is also copied, with its select-within kind unchanged, into
    // the first empty select-between slot, switching selecting at all on; when no slot is empty it
    // is not copied.
    if (out.accepted && ignoreTextsWithoutChoices) {
        for (int slot = 1; slot <= kSelectSlots; ++slot) {
            const TSelectTextFile_RecW rec = store.GetTextSelectWithinContext(slot);
            if (rec.kind != swk_keep_start || TSelectTextFile_RecWToString(rec).isEmpty())
                continue;
            for (int target = 1; target <= kSelectSlots; ++target) {
                if (TSelectTextFile_RecWToString(store.GetTextSelectAtAllString(target))
                        .isEmpty()) {
                    store.SetTextSelectAtAllString(target, rec);
                    store.SetTextSelectingAtAll(true);
                    break;
                }
            }
        }
    }
    return out;
}

QString SelectWithinWarning()
{
    return runtime::Msg(runtime::Text::VBSwitchOnNeedsSwitchOff);
}

// --- the dialogs' own settings files -----------------------------------------------------------

namespace
{
constexpr int kMaxPlacementSize = 20000; // larger than any screen, smaller than any overflow
} // namespace

QString SelectionDialogIniName(SelectionDialog dialog)
{
    return dialog == SelectionDialog::Between ? QStringLiteral("select_between.ini")
                                              : QStringLiteral("select_within.ini");
}

QString SelectionDialogIniFile(SelectionDialog dialog, const QString &userFolder)
{
    return QDir(userFolder).filePath(SelectionDialogIniName(dialog));
}

std::optional<QRect> ReadDialogPlacement(const QString &iniFile)
{
    const QFileInfo info(iniFile);
    // Anything but a regular file of at most kMaxDialogIniBytes is ignored before QSettings reads
    // it.
    if (!info.isFile() || info.size() > kMaxDialogIniBytes)
        return std::nullopt;
    QSettings ini(iniFile, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        return std::nullopt;
    // All four keys must be present and parse as whole numbers within plus or minus
    // kMaxPlacementSize; a missing key reads as an empty string and fails, so a partial file
    // yields no placement.
    ini.beginGroup(QStringLiteral("Window"));
    int values[4] = {};
    const char *const keys[4] = { "Left", "Top", "Width", "Height" };
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = ini.value(QLatin1String(keys[i])).toString().trimmed().toInt(&ok);
        if (!ok || values[i] < -kMaxPlacementSize || values[i] > kMaxPlacementSize)
            return std::nullopt;
    }
    // Width and height must be at least 1, so Width=0 rejects the whole placement.
    if (values[2] < 1 || values[3] < 1)
        return std::nullopt;
    return QRect(values[0], values[1], values[2], values[3]);
}

bool WriteDialogPlacement(const QString &iniFile, const QRect &geometry)
{
    // An existing path that is a folder or another non-file is left alone.
    if (QFileInfo::exists(iniFile) && !QFileInfo(iniFile).isFile())
        return false;
    // The file holds the place alone, so it is written whole (a damaged earlier file, which the
    // settings writer would refuse to replace, does not keep the place from being saved).
    QSaveFile file(iniFile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The four numbers are written in decimal under [Window], with the same keys
    // ReadDialogPlacement reads.
    file.write(QStringLiteral("[Window]\nLeft=%1\nTop=%2\nWidth=%3\nHeight=%4\n")
                   .arg(geometry.x())
                   .arg(geometry.y())
                   .arg(geometry.width())
                   .arg(geometry.height())
                   .toLatin1());
    return file.commit();
}

// --- media markers ------------------------------------------------------------------------------

MediaMarkersView MediaMarkersToView(const TMediaMarkersRec &rec)
{
    MediaMarkersView v;
    for (int i = 0; i < 5; ++i)
        v.extensions[size_t(i)] = vbbuf::FromFixed(rec.extensions[i]);
    v.locationMethod = rec.location_method;
    v.lookupTableFile = vbbuf::FromFixed(rec.lookup_table_file);
    v.mediaFolder = vbbuf::FromFixed(rec.media_folder);
    v.filenameStart = vbbuf::FromFixed(rec.filename_start);
    v.durationMarker = vbbuf::FromFixed(rec.duration_marker);
    v.startMarker = vbbuf::FromFixed(rec.start_marker);
    v.defaultDuration = rec.default_duration;
    v.growShrink = rec.grow_shrink;
    return v;
}

TMediaMarkersRec MediaMarkersFromView(const MediaMarkersView &view, std::array<QString, 5> *shown)
{
    TMediaMarkersRec rec {};
    for (int i = 0; i < 5; ++i) {
        // One leading asterisk is dropped and spaces trimmed, so "*.MP3 " becomes ".MP3"; `shown`
        // receives that form and the record its lower-case form ".mp3".
        QString ext = view.extensions[size_t(i)];
        if (ext.startsWith(QLatin1Char('*')))
            ext.remove(0, 1);
        ext = ext.trimmed();
        if (shown)
            (*shown)[size_t(i)] = ext;
        vbbuf::CopyToFixed(rec.extensions[i], ext.toLower());
    }
    // Any value other than 0 or 1, e.g. 5 or -1, becomes 2.
    rec.location_method
        = uint8_t(view.locationMethod == 0 ? 0 : (view.locationMethod == 1 ? 1 : 2));
    rec.default_duration = view.defaultDuration;
    // These strings are copied as entered, without trimming or case change.
    vbbuf::CopyToFixed(rec.filename_start, view.filenameStart);
    vbbuf::CopyToFixed(rec.duration_marker, view.durationMarker);
    vbbuf::CopyToFixed(rec.start_marker, view.startMarker);
    vbbuf::CopyToFixed(rec.lookup_table_file, view.lookupTableFile);
    vbbuf::CopyToFixed(rec.media_folder, view.mediaFolder);
    rec.grow_shrink = view.growShrink;
    return rec;
}

} // namespace vb::markup
