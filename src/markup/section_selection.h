#pragma once

// The settings behind the section-selection and media-tag dialogs: selection string records
// and their slots, the select-between and select-within rules, and the media markers.

#include "vbbuf/records_selection.h"

#include <QRect>
#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace vb::markup
{

using vbbuf::TMediaMarkersRec;
using vbbuf::TSelectTextFile_RecW;

constexpr int kSelectSlots = 28; // slots 1..28 of each kind of selection
constexpr int kSelectBetweenBoxes = 15; // boxes 1..15 of the select-between dialog
constexpr int kSelectRecTextChars = 245; // text of a record, without its terminating zero

// Select-within kinds; slot 2k is the end of the section started by slot 2k-1.
enum SelectWithinKind : uint8_t {
    swk_none = 0,
    swk_keep_start = 1,
    swk_keep_end = 2,
    swk_cut_start = 3,
    swk_cut_end = 4,
};

// Select-between kinds are the set numbers 1..4 (set 4: texts to exclude); 0 for no set.
uint8_t SelectAtAllTypeFromNumber(int number);
// Slots 1..14 keep sections, 15..28 cut them; odd numbers start, even numbers end a section.
uint8_t SelectWithinTypeFromNumber(int number);

// A record holding `text` (cut to the record's length) and `kind`.
TSelectTextFile_RecW StringToTSelectTextFile_RecW(const QString &text, uint8_t kind = 0);
QString TSelectTextFile_RecWToString(const TSelectTextFile_RecW &rec);

// The hint of select-between box `number` (1..15).
QString SelectBetweenHint(int number);

// Where the selection settings live (the settings buffer, or memory in tests and tools).
class SelectionStore
{
public:
    virtual ~SelectionStore() = default;
    virtual TSelectTextFile_RecW GetTextSelectAtAllString(int slot) = 0;
    virtual void SetTextSelectAtAllString(int slot, const TSelectTextFile_RecW &rec) = 0;
    virtual TSelectTextFile_RecW GetTextSelectWithinContext(int slot) = 0;
    virtual void SetTextSelectWithinContext(int slot, const TSelectTextFile_RecW &rec) = 0;
    virtual void SetTextSelectingAtAll(bool on) = 0;
    virtual bool GetTextSelectingAtAll() = 0;
    virtual void SetTextSelectingWithin(bool on) = 0;
    virtual bool GetTextSelectingWithin() = 0;
    virtual void SetCutStartOfTextLine(int characters) = 0;
    virtual int GetCutStartOfTextLine() = 0;
};

class SettingsBufferSelectionStore : public SelectionStore
{
public:
    TSelectTextFile_RecW GetTextSelectAtAllString(int slot) override;
    void SetTextSelectAtAllString(int slot, const TSelectTextFile_RecW &rec) override;
    TSelectTextFile_RecW GetTextSelectWithinContext(int slot) override;
    void SetTextSelectWithinContext(int slot, const TSelectTextFile_RecW &rec) override;
    void SetTextSelectingAtAll(bool on) override;
    bool GetTextSelectingAtAll() override;
    void SetTextSelectingWithin(bool on) override;
    bool GetTextSelectingWithin() override;
    void SetCutStartOfTextLine(int characters) override;
    int GetCutStartOfTextLine() override;
};

class MemorySelectionStore : public SelectionStore
{
public:
    TSelectTextFile_RecW GetTextSelectAtAllString(int slot) override;
    void SetTextSelectAtAllString(int slot, const TSelectTextFile_RecW &rec) override;
    TSelectTextFile_RecW GetTextSelectWithinContext(int slot) override;
    void SetTextSelectWithinContext(int slot, const TSelectTextFile_RecW &rec) override;
    void SetTextSelectingAtAll(bool on) override { atAll = on; }
    bool GetTextSelectingAtAll() override { return atAll; }
    void SetTextSelectingWithin(bool on) override { within = on; }
    bool GetTextSelectingWithin() override { return within; }
    void SetCutStartOfTextLine(int characters) override { cutStart = characters; }
    int GetCutStartOfTextLine() override { return cutStart; }

    std::array<TSelectTextFile_RecW, kSelectSlots> atAllSlots {};
    std::array<TSelectTextFile_RecW, kSelectSlots> withinSlots {};
    bool atAll = false, within = false;
    int cutStart = 0;
};

// --- select-between ---------------------------------------------------------------------------

using SelectBetweenBoxes = std::array<QString, kSelectBetweenBoxes>; // box n at [n-1]

// What the boxes show: each stored string goes to the first still-empty box of its kind.
SelectBetweenBoxes SelectBetweenShow(SelectionStore &store);
// Stores every box in the slot of its number and sets the flag when any box was filled.
void SelectBetweenOK(SelectionStore &store, const SelectBetweenBoxes &boxes);

// --- select-within ----------------------------------------------------------------------------

using SelectWithinBoxes = std::array<QString, kSelectSlots>; // box n at [n-1]

struct SelectWithinOutcome {
    bool accepted = false; // false: the warning is shown and the dialog stays open
    int filled = 0;
    bool endWithoutStart = false;
};

// What the boxes show: the text of each stored slot in the box of its number.
SelectWithinBoxes SelectWithinShow(SelectionStore &store);
// The OK button. `confirmCut` asks whether to cut the given number of characters at the
// start of every line (no callback: No). The records are stored whether or not accepted.
SelectWithinOutcome SelectWithinOK(SelectionStore &store, const SelectWithinBoxes &boxes,
    int cutStartOfLine, bool ignoreTextsWithoutChoices, const std::function<bool(int)> &confirmCut);
// The warning shown when the entries are not accepted.
QString SelectWithinWarning();
constexpr int kSelectWithinHelpContext = 4620;
constexpr int kSelectBetweenHelpContext = 4610;

// --- the dialogs' own settings files -----------------------------------------------------------

// Each selection dialog keeps its window's place and size in a small settings file of its
// own in the user's folder ("select_between.ini", "select_within.ini"):
//   [Window]
//   Left=..  Top=..  Width=..  Height=..
enum class SelectionDialog { Between, Within };
QString SelectionDialogIniName(SelectionDialog dialog);
QString SelectionDialogIniFile(SelectionDialog dialog, const QString &userFolder);
// The kept place and size; nothing when the file is missing, too large, damaged or holds a
// size no window can have.
std::optional<QRect> ReadDialogPlacement(const QString &iniFile);
// Writes the place and size, replacing the file; false when it cannot be written.
bool WriteDialogPlacement(const QString &iniFile, const QRect &geometry);
constexpr qint64 kMaxDialogIniBytes = 64 * 1024;

// --- media markers ----------------------------------------------------------------------------

// What the media-tags dialog shows and edits.
struct MediaMarkersView {
    std::array<QString, 5> extensions;
    int locationMethod = 0; // 0 in the mark-up, 1 matches the text's name, 2 a lookup table
    QString lookupTableFile;
    QString mediaFolder;
    QString filenameStart;
    QString durationMarker;
    QString startMarker;
    int defaultDuration = 0;
    float growShrink = 0;
};

MediaMarkersView MediaMarkersToView(const TMediaMarkersRec &rec);
// The record to store; `shown` receives the extensions as the boxes then show them (one
// leading "*" removed and trimmed, in the case typed).
TMediaMarkersRec MediaMarkersFromView(
    const MediaMarkersView &view, std::array<QString, 5> *shown = nullptr);

} // namespace vb::markup
