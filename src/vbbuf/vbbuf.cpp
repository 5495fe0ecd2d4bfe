// The Get/Set operations of the settings buffer: each takes the buffer's lock, copies one
// value out or in, and releases it.

#include "vbbuf/vbbuf.h"

#include "platform/window_messages.h"
#include "runtime/messages.h"
#include "vbbuf/buffer_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <unistd.h>

namespace vb::vbbuf
{

using detail::Lock;
using detail::Settings;
using detail::VbbufData;

namespace
{

// Holds the buffer lock for exactly as long as f runs and returns f's result by value. Whatever f
// reads is copied out before the lock is released, and whatever it writes is done under the lock.
// Every getter and setter below goes through here, so none of them keeps a reference into the
// buffer after returning.
template <class F> auto With(F f)
{
    Lock lock;
    return f(lock.data());
}

// Compares and copies bytes: a field-wise comparison of the large records costs several
// times the copy. A record whose padding bytes alone differ counts as changed, which only
// means one notification more.
template <class T> bool Assign(T &dst, const T &src)
{
    static_assert(std::is_trivially_copyable_v<T>);
    // Equal bytes mean no write and a false return. A setter therefore reports true only when the
    // stored bytes really change; e.g. storing 2 into a tools_open entry that already holds 2
    // returns false.
    if (std::memcmp(&dst, &src, sizeof(T)) == 0)
        return false;
    std::memcpy(&dst, &src, sizeof(T));
    return true;
}

// Builds the new fixed-length value in a local array first, then compares it with the stored one
// over all N characters and writes only on a difference. The change flag therefore means the same
// as Assign's does for plain values.
template <std::size_t N> bool AssignText(char16_t (&dst)[N], const QString &text)
{
    char16_t tmp[N];
    CopyToFixed(tmp, text);
    if (std::memcmp(dst, tmp, sizeof(tmp)) == 0)
        return false;
    std::memcpy(dst, tmp, sizeof(tmp));
    return true;
}

// List kinds are 0-based, from 0 to kListKindCount - 1.
bool ValidKind(int kind)
{
    return kind >= 0 && kind < kListKindCount;
}

bool ValidTag(int tag)
{
    return tag >= 0 && tag < kMenuTagCount;
}

// Selection slots are 1-based: slot 1 is index 0 and kSelectionSlotCount is the last index. Slot 0
// is rejected.
bool ValidSlot(int slot)
{
    return slot >= 1 && slot <= kSelectionSlotCount;
}

bool ValidEntry(int entry)
{
    // Word-handling entries are 0-based, below kWordHandlingCount. They index both word_handling1
    // and word_handling4.
    return entry >= 0 && entry < kWordHandlingCount;
}

} // namespace

// One whole record or one value of the settings, by member.
#define VB_SETTING(Type, Getter, Setter, member)                                                   \
    Type Getter()                                                                                  \
    {                                                                                              \
        return With([](VbbufData &d) { return d.settings.member; });                               \
    }                                                                                              \
    bool Setter(const Type &value)                                                                 \
    {                                                                                              \
        return With([&](VbbufData &d) { return Assign(d.settings.member, value); });               \
    }

// The same pair as VB_SETTING, but the setter takes its value by copy, for scalars. The getter
// returns a copy made under the lock.
#define VB_VALUE(Type, Getter, Setter, member)                                                     \
    Type Getter()                                                                                  \
    {                                                                                              \
        return With([](VbbufData &d) { return d.settings.member; });                               \
    }                                                                                              \
    bool Setter(Type value)                                                                        \
    {                                                                                              \
        return With([&](VbbufData &d) { return Assign(d.settings.member, value); });               \
    }

// The getter turns the fixed array into a QString with FromFixed while the lock is held. The
// setter returns AssignText's change flag.
#define VB_TEXT(Getter, Setter, member)                                                            \
    QString Getter()                                                                               \
    {                                                                                              \
        return With([](VbbufData &d) { return FromFixed(d.settings.member); });                    \
    }                                                                                              \
    bool Setter(const QString &value)                                                              \
    {                                                                                              \
        return With([&](VbbufData &d) { return AssignText(d.settings.member, value); });           \
    }

// A value per tool.
#define VB_TOOL_VALUE(Type, Getter, Setter, member)                                                \
    Type Getter(int tool)                                                                          \
    {                                                                                              \
        if (!ValidTool(tool))                                                                      \
            return Type {};                                                                        \
        return With([&](VbbufData &d) { return d.settings.member[tool]; });                        \
    }                                                                                              \
    bool Setter(int tool, Type value)                                                              \
    {                                                                                              \
        if (!ValidTool(tool))                                                                      \
            return false;                                                                          \
        return With([&](VbbufData &d) { return Assign(d.settings.member[tool], value); });         \
    }

// An out-of-range tool gives a value-initialised record, and the setter returns false; neither
// takes the lock.
#define VB_TOOL_RECORD(Type, Getter, Setter, member)                                               \
    Type Getter(int tool)                                                                          \
    {                                                                                              \
        if (!ValidTool(tool))                                                                      \
            return Type {};                                                                        \
        return With([&](VbbufData &d) { return d.settings.member[tool]; });                        \
    }                                                                                              \
    bool Setter(int tool, const Type &value)                                                       \
    {                                                                                              \
        if (!ValidTool(tool))                                                                      \
            return false;                                                                          \
        return With([&](VbbufData &d) { return Assign(d.settings.member[tool], value); });         \
    }

// An out-of-range tool reads as an empty QString, and the setter writes nothing and returns false.
#define VB_TOOL_TEXT(Getter, Setter, member)                                                       \
    QString Getter(int tool)                                                                       \
    {                                                                                              \
        if (!ValidTool(tool))                                                                      \
            return QString();                                                                      \
        return With([&](VbbufData &d) { return FromFixed(d.settings.member[tool]); });             \
    }                                                                                              \
    bool Setter(int tool, const QString &value)                                                    \
    {                                                                                              \
        if (!ValidTool(tool))                                                                      \
            return false;                                                                          \
        return With([&](VbbufData &d) { return AssignText(d.settings.member[tool], value); });     \
    }

// ---- Sharing ---------------------------------------------------------------------------

void SetAllDefaults()
{
    // Built outside the lock: the defaults need the user folder and the documents folder.
    const QString userFolder = GetUserReadWriteFolder();
    // The fresh Settings is filled on the heap before the lock is taken, so the lock covers only
    // the one copy. The folder is read before With because GetUserReadWriteFolder itself goes
    // through With.
    auto fresh = std::make_unique<Settings>();
    detail::FillDefaults(*fresh, userFolder);
    With([&](VbbufData &d) {
        // Replaces the whole settings block at once and returns nothing about changes. The
        // run-time state in d.run is left as it is.
        std::memcpy(&d.settings, fresh.get(), sizeof(Settings));
        return 0;
    });
}

// ---- Shell identity --------------------------------------------------------------------

WindowId GetShellWnd()
{
    // Zero means no shell is registered. The senders and PostToShell treat zero as nothing to post
    // to.
    return With([](VbbufData &d) { return d.run.shell_window; });
}

bool SetShellWnd(WindowId window)
{
    // Registering a window also records this process's id, and clearing with 0 records 0.
    // SetMyTempFilename later compares this id to tell whether the shell lives in the calling
    // process. The result reflects only the window: a change of id alone returns false.
    const std::int32_t pid = window ? static_cast<std::int32_t>(::getpid()) : 0;
    return With([&](VbbufData &d) {
        d.run.shell_pid = pid;
        return Assign(d.run.shell_window, window);
    });
}

// Returns whether SetVShellInitialised last stored true; StatusJson and StatusText report it.
bool GetVShellInitialised()
{
    return With([](VbbufData &d) { return d.run.shell_initialised; });
}

bool SetVShellInitialised(bool initialised)
{
    return With([&](VbbufData &d) { return Assign(d.run.shell_initialised, initialised); });
}

bool SetActiveMainToolWindow(int tool, WindowId window)
{
    if (!ValidTool(tool))
        return false;
    // Each tool has its own slot in active_main, indexed by tool number after the range check.
    return With([&](VbbufData &d) { return Assign(d.run.active_main[tool], window); });
}

WindowId GetActiveMainToolWindow(int tool)
{
    if (!ValidTool(tool))
        return 0;
    // An unknown tool reads as window 0, the same as a tool with no active main window.
    return With([&](VbbufData &d) { return d.run.active_main[tool]; });
}

bool SetActiveChildToolWindow(int tool, WindowId window)
{
    if (!ValidTool(tool))
        return false;
    // Kept separately from the main window; UnSetWnd clears either slot that holds a given window.
    return With([&](VbbufData &d) { return Assign(d.run.active_child[tool], window); });
}

WindowId GetActiveChildToolWindow(int tool)
{
    if (!ValidTool(tool))
        return 0;
    return With([&](VbbufData &d) { return d.run.active_child[tool]; });
}

// Clears a slot only while it still holds this window. A window that closes after another became
// active therefore leaves the newer one in place. A zero window is ignored, since it would match
// every empty slot.
void UnSetWnd(int tool, WindowId window)
{
    if (!ValidTool(tool) || window == 0)
        return;
    With([&](VbbufData &d) {
        if (d.run.active_main[tool] == window)
            d.run.active_main[tool] = 0;
        if (d.run.active_child[tool] == window)
            d.run.active_child[tool] = 0;
        return 0;
    });
}

// One progress window for the whole buffer, not one per tool.
bool SetProgressWnd(WindowId window)
{
    return With([&](VbbufData &d) { return Assign(d.run.progress_window, window); });
}

WindowId GetProgressWnd()
{
    return With([](VbbufData &d) { return d.run.progress_window; });
}

WindowId NewWindowId()
{
    return vb::platform::AllocateWindowId();
}

// The shell is read under the lock, but the post happens after the lock is released. A zero shell
// returns false without posting.
bool PostToShell(std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam)
{
    const WindowId shell = GetShellWnd();
    if (shell == 0)
        return false;
    return vb::platform::PostWindowMessage(shell, msg, wParam, lParam);
}

// ---- Open tools ------------------------------------------------------------------------

bool SetToolsOpen(int tool, int count)
{
    if (!ValidTool(tool))
        return false;
    // Negative counts are stored as 0; e.g. -1 becomes 0.
    const std::int32_t n = std::max(count, 0);
    return With([&](VbbufData &d) { return Assign(d.run.tools_open[tool], n); });
}

int GetToolsOpen(int tool)
{
    if (!ValidTool(tool))
        return 0;
    // StatusJson and StatusText read these counts; StatusText lists only tools whose count is
    // above 0.
    return With([&](VbbufData &d) { return d.run.tools_open[tool]; });
}

bool SetSettingsAlteredByTool(int tool, bool altered)
{
    if (!ValidTool(tool))
        return false;
    // One altered flag per tool, set and read independently of the other tools.
    return With([&](VbbufData &d) { return Assign(d.run.settings_altered[tool], altered); });
}

bool GetSettingsAlteredByTool(int tool)
{
    if (!ValidTool(tool))
        return false;
    return With([&](VbbufData &d) { return d.run.settings_altered[tool]; });
}

// ---- Chosen texts ----------------------------------------------------------------------

bool SetChosenTextsFile(int tool, const QString &fileName, int count)
{
    if (!ValidTool(tool))
        return false;
    // A negative count is stored as 0, as in SetToolsOpen.
    const std::int32_t n = std::max(count, 0);
    return With([&](VbbufData &d) {
        bool changed = AssignText(d.run.chosen_file[tool], fileName);
        // Assign stands left of `||`, so the count is always written even when the file name
        // already changed. The result is true if either part changed.
        changed = Assign(d.run.chosen_count[tool], n) || changed;
        return changed;
    });
}

QString GetChosenTextsFile(int tool)
{
    if (!ValidTool(tool))
        return QString();
    // An unset entry reads as whatever FromFixed makes of the stored array. StatusText treats an
    // empty result as "(no file)".
    return With([&](VbbufData &d) { return FromFixed(d.run.chosen_file[tool]); });
}

int GetChosenTextsCount(int tool)
{
    if (!ValidTool(tool))
        return 0;
    return With([&](VbbufData &d) { return d.run.chosen_count[tool]; });
}

// ---- Folders and names -----------------------------------------------------------------

VB_TEXT(GetUserReadWriteFolder, SetUserReadWriteFolder, user_folder)
VB_TEXT(GetTempZipFolder, SetTempZipFolder, temp_zip_folder)
VB_TEXT(GetHelpfilename, SetHelpfilename, help_file)
VB_TEXT(GetInstructionsFolder, SetInstructionsFolder, instructions_folder)
VB_TEXT(GetDownloadMediaFolder, SetDownloadMediaFolder, download_media_folder)
VB_TEXT(GetTheLogFileName, SetTheLogFileName, log_file)
VB_VALUE(bool, GetLogging, SetLogging, logging)
VB_TOOL_TEXT(GetLastMainToolFileName, SetLastMainToolFileName, last_main_tool_file)
VB_TOOL_TEXT(GetDefaultFolder, SetDefaultFolder, default_folder)
VB_TEXT(GetDefaultTextFolder, SetDefaultTextFolder, default_text_folder)
VB_TEXT(GetDefaultTextSpecs, SetDefaultTextSpecs, default_text_specs)
VB_TEXT(GetUserDLLFileName, SetUserDLLFileName, user_dll)
VB_TEXT(GetNamesOfFavouriteLanguages, SetNamesOfFavouriteLanguages, favourite_languages)
VB_TEXT(GetVersionInfo, SetVersionInfo, version_info)
VB_TEXT(GetSplitterEOTMarker, SetSplitterEOTMarker, splitter_eot)

bool SetMyTempFilename(const QString &request, bool tellShell)
{
    std::int32_t shellPid = 0;
    WindowId shell = 0;
    // The shell window and its process id are read in the same locked step as the write, so the
    // decision below uses a pair that belongs together.
    const bool changed = With([&](VbbufData &d) {
        shell = d.run.shell_window;
        shellPid = d.run.shell_pid;
        return AssignText(d.run.request, request);
    });
    // A request handed over by another process reaches the Controller; a tool storing its
    // saved results (reported by command 615) and the Controller clearing the request post
    // nothing.
    if (tellShell && shell != 0 && shellPid != static_cast<std::int32_t>(::getpid()))
        vb::platform::PostWindowMessage(shell, vb::runtime::msg_external_request, 0, 0);
    // Reports only whether the stored request changed. The notice to the shell does not depend on
    // it and is posted even when the request is unchanged.
    return changed;
}

QString GetMyTempFilename()
{
    return With([](VbbufData &d) { return FromFixed(d.run.request); });
}

bool SetLastUsedFile(int kind, const QString &fileName)
{
    // Bounded by kListTypeCount, a different limit from the kListKindCount that ValidKind uses for
    // list files.
    if (kind < 0 || kind >= kListTypeCount)
        return false;
    return With([&](VbbufData &d) { return AssignText(d.settings.last_used[kind], fileName); });
}

QString GetLastUsedFile(int kind)
{
    if (kind < 0 || kind >= kListTypeCount)
        return QString();
    return With([&](VbbufData &d) { return FromFixed(d.settings.last_used[kind]); });
}

// ---- Text settings ---------------------------------------------------------------------

VB_SETTING(TTextSettingsRec, GetTextSettings, SetTextSettings, text)
VB_SETTING(TLangDetailsRec, GetLangDetails, SetLangDetails, text.lang)
VB_VALUE(std::int32_t, GetTextSettingsMaxTextsValue, SetTextSettingsMaxTextsValue, text.max_texts)
VB_VALUE(bool, GetNumbersIncluded, SetTextSettingsNumbersIncluded, text.numbers_included)
VB_VALUE(
    bool, GetPrecomposed, SetTextSettingsRequirePrecomposedCharacters, text.require_precomposed)
VB_TEXT(GetIgnoreTags, SetIgnoreTags, text.ignore_tags)
VB_VALUE(bool, GetClearingDefaultMarkup, SetClearingDefaultMarkup, text.clearing_default_markup)
VB_TEXT(GetEndOfTextHeader, SetEndOfTextHeaderText, text.end_of_header)
VB_VALUE(bool, GetCutEndOfTextHeader, SetCutEndOfTextHeader, text.cut_header)

bool SetTextSettingsMaxTexts(int maxTexts)
{
    // Forwards to the macro-made setter, which stores the int as std::int32_t with no range check.
    return SetTextSettingsMaxTextsValue(maxTexts);
}

bool SetStandardTextMarkers(int marker, const QString &text)
{
    if (marker < 0 || marker >= kTextMarkerCount)
        return false;
    // Only the two sentence markers accept "auto". It is matched after trimming, in any case, and
    // stored exactly as "auto". E.g. " AUTO " for kEndOfSentence stores "auto", while "auto" for
    // kStartOfHeading is stored as given.
    const bool sentence = marker == kEndOfSentence || marker == kStartOfSentence;
    const bool isAuto = sentence && text.trimmed().compare(u"auto", Qt::CaseInsensitive) == 0;
    const QString stored = isAuto ? QStringLiteral("auto") : text;
    return With([&](VbbufData &d) {
        TTextSettingsRec &t = d.settings.text;
        bool changed = AssignText(t.markers[marker], stored);
        auto autoIn
            = [&](int m) { return FixedView(t.markers[m]) == std::u16string_view(u"auto"); };
        // Detection is recomputed from both sentence markers after every write, so it stays on
        // while either one holds "auto". E.g. setting the end-of-sentence marker to "." leaves
        // detection on if the start-of-sentence marker is still "auto".
        const bool detection = autoIn(kEndOfSentence) || autoIn(kStartOfSentence);
        // A change of the detection flag alone also counts as a change, e.g. when an "auto" marker
        // is replaced.
        changed = Assign(t.auto_sentence_detection, detection) || changed;
        return changed;
    });
}

QString GetStandardTextMarker(int marker)
{
    if (marker < 0 || marker >= kTextMarkerCount)
        return QString();
    // Returns the stored marker text; a sentence marker set to "auto" in any spelling reads back
    // as "auto".
    return With([&](VbbufData &d) { return FromFixed(d.settings.text.markers[marker]); });
}

bool SetTagTreatment(int treatment)
{
    // Clamped to 0..3 before the cast; e.g. 7 becomes 3 and -1 becomes 0.
    const auto v = static_cast<std::uint8_t>(std::clamp(treatment, 0, 3));
    return With([&](VbbufData &d) { return Assign(d.settings.text.tag_treatment, v); });
}

bool SetTagVisibility(int visibility)
{
    // Clamped to the byte range so the cast cannot wrap; e.g. 300 is stored as 255, not 44.
    const auto v = static_cast<std::uint8_t>(std::clamp(visibility, 0, 255));
    return With([&](VbbufData &d) { return Assign(d.settings.text.tag_visibility, v); });
}

bool SetIgnoreTagsSpan(int span)
{
    // Stored as given, with no range check; negative spans are kept too.
    return With([&](VbbufData &d) { return Assign(d.settings.text.ignore_tags_span, span); });
}

int GetIgnoreTagsSpan()
{
    return With([](VbbufData &d) { return d.settings.text.ignore_tags_span; });
}

bool SetEndOfTextHeader(const QString &endMark, bool cutHeader)
{
    // Both parts are always written, and the result is true if either changed.
    return With([&](VbbufData &d) {
        bool changed = AssignText(d.settings.text.end_of_header, endMark);
        changed = Assign(d.settings.text.cut_header, cutHeader) || changed;
        return changed;
    });
}

// ---- Tags ------------------------------------------------------------------------------

VB_SETTING(TTagSettingsRec, GetTagSettings, SetTagSettings, tags)
VB_TEXT(GetTagsToIncludeFilename, SetTagsToIncludeFilename, tags.include_filename)
VB_TEXT(GetTagsToExcludeFilename, SetTagsToExcludeFilename, tags.exclude_filename)
VB_TEXT(GetTagsToTranslateFilename, SetTagsToTranslateFilename, tags.translate_filename)
VB_VALUE(bool, GetTagModified, SetTagModified, tags.include_modified)
VB_VALUE(bool, GetTagsExcludeModified, SetTagsExcludeModified, tags.exclude_modified)
VB_VALUE(bool, GetTagTranslateModified, SetTagTranslateModified, tags.translate_modified)
VB_VALUE(int, GetTagsWanted, SetTagsWanted, tags.include_wanted)
VB_VALUE(int, GetTagsExcludeWanted, SetTagsExcludeWanted, tags.exclude_wanted)
VB_VALUE(int, GetTagsTranslateWanted, SetTagsTranslateWanted, tags.translate_wanted)
VB_SETTING(TTagPreferencesRec, GetTagPreferences, SetTagPreferences, tag_prefs)
VB_VALUE(
    bool, GetCustomLanguageTagsLoaded, SetCustomLanguageTagsLoaded, custom_language_tags_loaded)

// ---- Lists -----------------------------------------------------------------------------

VB_TOOL_RECORD(TStopListSettingsRec, GetStopListSettings, SetStopListSettings, stop)
VB_TOOL_RECORD(TLemmaListSettingsRec, GetLemmaListSettings, SetLemmaListSettings, lemma)
VB_TOOL_RECORD(TMatchListSettingsRec, GetMatchListSettings, SetMatchListSettings, match)

bool SetMatchListBasis(int tool, int basis)
{
    if (!ValidTool(tool))
        return false;
    // Any basis other than 1 is stored as 0; e.g. 2 becomes 0.
    const auto v = static_cast<std::uint8_t>(basis == 1 ? 1 : 0);
    return With([&](VbbufData &d) { return Assign(d.settings.match[tool].basis, v); });
}

bool SetLemmaMatchStopFilename(int tool, int kind, const QString &fileName)
{
    // Both tool and kind must be in range; list_files is indexed [tool][kind].
    if (!ValidTool(tool) || !ValidKind(kind))
        return false;
    return With(
        [&](VbbufData &d) { return AssignText(d.settings.list_files[tool][kind], fileName); });
}

QString GetLemmaMatchStopFilename(int tool, int kind)
{
    if (!ValidTool(tool) || !ValidKind(kind))
        return QString();
    return With([&](VbbufData &d) { return FromFixed(d.settings.list_files[tool][kind]); });
}

bool SetLemmaMatchStopWanted(int tool, int kind, bool wanted)
{
    if (!ValidTool(tool) || !ValidKind(kind))
        return false;
    // Uses the same [tool][kind] indexing and range checks as the file names, in the separate
    // list_wanted table.
    return With([&](VbbufData &d) { return Assign(d.settings.list_wanted[tool][kind], wanted); });
}

bool GetLemmaMatchStopWanted(int tool, int kind)
{
    if (!ValidTool(tool) || !ValidKind(kind))
        return false;
    return With([&](VbbufData &d) { return d.settings.list_wanted[tool][kind]; });
}

// ---- Section selection and media -------------------------------------------------------

TSelectTextFile_RecW GetTextSelectAtAllString(int slot)
{
    if (!ValidSlot(slot))
        return TSelectTextFile_RecW {};
    // Converts the 1-based slot to the 0-based array index.
    return With([&](VbbufData &d) { return d.settings.at_all[slot - 1]; });
}

bool SetTextSelectAtAllString(int slot, const TSelectTextFile_RecW &rec)
{
    if (!ValidSlot(slot))
        return false;
    return With([&](VbbufData &d) { return Assign(d.settings.at_all[slot - 1], rec); });
}

TSelectTextFile_RecW GetTextSelectWithinContext(int slot)
{
    if (!ValidSlot(slot))
        return TSelectTextFile_RecW {};
    // The within-context table uses the same 1-based slots as the at-all table; an invalid slot
    // gives a value-initialised record.
    return With([&](VbbufData &d) { return d.settings.within[slot - 1]; });
}

bool SetTextSelectWithinContext(int slot, const TSelectTextFile_RecW &rec)
{
    if (!ValidSlot(slot))
        return false;
    return With([&](VbbufData &d) { return Assign(d.settings.within[slot - 1], rec); });
}

VB_VALUE(bool, GetTextSelectingAtAll, SetTextSelectingAtAll, selecting_at_all)
VB_VALUE(bool, GetTextSelectingWithin, SetTextSelectingWithin, selecting_within)
VB_VALUE(int, GetCutStartOfTextLine, SetCutStartOfTextLine, cut_start_of_line)
VB_SETTING(TMediaMarkersRec, GetMediaMarkers, SetMediaMarkers, media)

// ---- Progress --------------------------------------------------------------------------

tProgressParams GetProgressParams()
{
    // Progress lives in the run-time state, not in the settings, so SetAllDefaults leaves it
    // alone. The whole record is copied.
    return With([](VbbufData &d) { return d.run.progress; });
}

bool SetProgressParams(const tProgressParams &params)
{
    return With([&](VbbufData &d) { return Assign(d.run.progress, params); });
}

// ---- Dazazevance -----------------------------------------------------------------------

VB_SETTING(TConcSaveRec, GetConcSaveRec, SetConcSaveRec, conc)

namespace
{

// Generic setter through a member pointer. The value is converted to the field's type before the
// lock is taken, and callers clamp first where that conversion could wrap, as the MinFreq and
// StopAt setters do.
template <class T, class V> bool SetConcField(T TConcSaveRec::*field, V value)
{
    const T v = static_cast<T>(value);
    return With([&](VbbufData &d) { return Assign(d.settings.conc.*field, v); });
}

} // namespace

bool SetConcSaveRecAvoidHitsWithin(int words)
{
    return SetConcField(&TConcSaveRec::avoid_hits_within, words);
}
bool SetConcSaveRecClusterNMax(int n)
{
    return SetConcField(&TConcSaveRec::cluster_n_max, n);
}
bool SetConcSaveRecClusterNMIn(int n)
{
    return SetConcField(&TConcSaveRec::cluster_n_min, n);
}
bool SetConcSaveRecClusterSettingsMinFreq(int freq)
{
    // Clamped to 0..32767; e.g. 40000 becomes 32767 and -5 becomes 0.
    return SetConcField(&TConcSaveRec::cluster_min_freq, std::clamp(freq, 0, 32767));
}
bool SetConcSaveRecClusterSettingsToLeft(int words)
{
    return SetConcField(&TConcSaveRec::cluster_to_left, words);
}
bool SetConcSaveRecClusterSettingsToRight(int words)
{
    return SetConcField(&TConcSaveRec::cluster_to_right, words);
}
bool SetConcSaveRecCollocatesCaseSensitive(bool on)
{
    return SetConcField(&TConcSaveRec::collocates_case_sensitive, on);
}
bool SetConcSaveRecCollocatesStopAt(int index)
{
    // Clamped to 0..255; e.g. 300 becomes 255.
    return SetConcField(&TConcSaveRec::collocates_stop_at, std::clamp(index, 0, 255));
}
bool SetConcSaveRecEntriesWantedPerSw(int entries)
{
    return SetConcField(&TConcSaveRec::entries_per_search_word, entries);
}
bool SetConcSaveRecCollocateStatistics(std::uint32_t bits)
{
    // The bits are stored as given, with no mask. GetConcSaveRecCollocateStatistics returns them
    // unchanged.
    return SetConcField(&TConcSaveRec::collocate_statistics, bits);
}
std::uint32_t GetConcSaveRecCollocateStatistics()
{
    return With([](VbbufData &d) { return d.settings.conc.collocate_statistics; });
}
bool SetConcSaveRecIgnoreConcTextStats(bool ignore)
{
    return SetConcField(&TConcSaveRec::ignore_conc_text_stats, ignore);
}
bool SetConcSaveRecSkipPunctuation(bool skip)
{
    return SetConcField(&TConcSaveRec::skip_punctuation, skip);
}
bool SetRandomising(bool on)
{
    return SetConcField(&TConcSaveRec::randomising, on);
}
bool SetRandomRange(int oneIn)
{
    // Stored without a range check, after the cast to the field's type.
    return SetConcField(&TConcSaveRec::random_range, oneIn);
}

// One flag per tool. An unknown tool reads false and is never written.
VB_TOOL_VALUE(
    bool, GetRemoveDuplicatesAutomatically, SetRemoveDuplicatesAutomatically, remove_duplicates)
VB_TEXT(GetConc_SW_TXT_Marker, SetConc_SW_TXT_Marker, conc_sw_marker)
VB_TEXT(GetConc_Context_W_TXT_Marker, SetConc_Context_W_TXT_Marker, conc_context_marker)
VB_VALUE(int, GetConcCharactersForTextOnly, SetConcCharactersForTextOnly, conc_chars_text_only)

// ---- Per-tool single values ------------------------------------------------------------

VB_TOOL_VALUE(int, GetBaseHeadingsWidth, SetBaseHeadingsWidth, headings_width)
VB_TOOL_VALUE(bool, GetFastMinimalProcessing, SetFastMinimalProcessing, fast_minimal)
VB_TOOL_VALUE(bool, GetZipAllResults, SetZipAllResults, zip_all)
VB_TOOL_VALUE(bool, GetUseUserFilter, SetUseUserFilter, use_user_filter)

bool SetDefaultColumnVisible(int tool, int column, bool visible)
{
    // The column must be below kColumnCount as well as the tool being valid; the table is indexed
    // [tool][column].
    if (!ValidTool(tool) || column < 0 || column >= kColumnCount)
        return false;
    return With(
        [&](VbbufData &d) { return Assign(d.settings.column_visible[tool][column], visible); });
}

bool GetDefaultColumnVisible(int tool, int column)
{
    if (!ValidTool(tool) || column < 0 || column >= kColumnCount)
        return false;
    return With([&](VbbufData &d) { return d.settings.column_visible[tool][column]; });
}

// ---- Word lists and friends ------------------------------------------------------------

VB_SETTING(TWordlistSettingsRec, GetWordlistSettings, SetWordlistSettings, wordlist)
VB_TEXT(GetTallierClusterTag, SetTallierClusterTag, cluster_tag)
VB_VALUE(bool, GetCutLowCase, SetCutLowCase, cut_low_case)
VB_VALUE(bool, GetExactWordLength, SetExactWordLength, exact_word_length)
VB_SETTING(TWordlistIndexSettingsRec, GetWordlistIndexSettings, SetWordlistIndexSettings, index)
VB_SETTING(TCollocateScriptSettingsRec, GetCollocateScriptSettings, SetCollocateScriptSettings,
    collocate_script)
VB_SETTING(TConcgramSettingsRec, GetConcgramSettings, SetConcgramSettings, concgram)
VB_SETTING(
    TConcgramMutualChecksRec, GetConcgramMutualChecks, SetConcgramMutualChecks, concgram_checks)
VB_SETTING(TCharGramSettingsRec, GetCharGramSettings, SetCharGramSettings, chargram)

bool SetTallierDispersionDivisions(int divisions)
{
    // Negative division counts are stored as 0.
    const int v = std::max(divisions, 0);
    return With([&](VbbufData &d) { return Assign(d.settings.dispersion_divisions, v); });
}

int GetTallierDispersionDivisions()
{
    return With([](VbbufData &d) { return d.settings.dispersion_divisions; });
}

bool SetWordlistExtraStatistics(std::uint32_t bits)
{
    // Stored unmasked in the word-list record, after all its other fields.
    return With([&](VbbufData &d) { return Assign(d.settings.wordlist.extra_statistics, bits); });
}

std::uint32_t GetWordlistExtraStatistics()
{
    return With([](VbbufData &d) { return d.settings.wordlist.extra_statistics; });
}

bool SetWordsStartEndChars(char16_t start, char16_t end)
{
    return With([&](VbbufData &d) {
        // Index 0 holds the start character and index 1 the end character; both are written every
        // time.
        bool changed = Assign(d.settings.words_start_end[0], start);
        changed = Assign(d.settings.words_start_end[1], end) || changed;
        return changed;
    });
}

std::pair<char16_t, char16_t> GetWordsStartEndChars()
{
    return With([](VbbufData &d) {
        // Both characters are read under one lock, so the pair never mixes an old start with a new
        // end.
        return std::pair<char16_t, char16_t>(
            d.settings.words_start_end[0], d.settings.words_start_end[1]);
    });
}

// ---- Key words -------------------------------------------------------------------------

VB_SETTING(TKeywordsSettingsRec, GetKeywordsSettings, SetKeywordsSettings, keywords)
VB_SETTING(TKeywordsDatabaseSettingsRec, GetKeywordsDatabaseSettings, SetKeywordsDatabaseSettings,
    keywords_db)

bool SetKeywordsExtraStatistics(std::uint32_t bits)
{
    return With([&](VbbufData &d) { return Assign(d.settings.keywords.extra_statistics, bits); });
}

std::uint32_t GetKeywordsExtraStatistics()
{
    return With([](VbbufData &d) { return d.settings.keywords.extra_statistics; });
}

bool SetKeywordsPCorrection(int method)
{
    // Out-of-range methods are rejected without a write rather than clamped, unlike
    // SetTagTreatment.
    if (method < 0 || method > 2)
        return false;
    const auto v = static_cast<std::uint8_t>(method);
    return With([&](VbbufData &d) { return Assign(d.settings.keywords.p_correction, v); });
}

int GetKeywordsPCorrection()
{
    return With([](VbbufData &d) { return int(d.settings.keywords.p_correction); });
}

bool SetKeywordsSimpleMathsConstant(double k)
{
    // Rejects zero, negative, NaN and infinite constants. NaN fails `k > 0`, so it never reaches
    // isfinite. E.g. 0.0 and NaN both return false, while 1.5 is stored.
    if (!(k > 0) || !std::isfinite(k))
        return false;
    return With([&](VbbufData &d) { return Assign(d.settings.keywords.simple_maths_k, k); });
}

double GetKeywordsSimpleMathsConstant()
{
    return With([](VbbufData &d) { return d.settings.keywords.simple_maths_k; });
}

// ---- Display ---------------------------------------------------------------------------

VB_SETTING(TPlotSettingsRec, GetPlotSettings, SetPlotSettings, plot)
VB_SETTING(
    TMovingWindowSettingsRec, GetMovingWindowSettings, SetMovingWindowSettings, moving_window)
VB_SETTING(TClipboardSettingsRec, GetClipboardSettings, SetClipboardSettings, clipboard)
VB_SETTING(TPrinterRec, GetPrinterRec, SetPrinterRec, printer)
VB_SETTING(TPrinterPrefsRec, GetPrinterPrefs, SetPrinterPrefs, printer.prefs)
VB_VALUE(bool, GetPrintConfirmation, SetPrintConfirmation, print_confirmation)
VB_SETTING(TProxySettingsRec, GetProxySettings, SetProxySettings, proxy)
VB_SETTING(TStartupOptionsRec, GetStartupOptions, SetStartupOptions, startup)

// ---- Colours ---------------------------------------------------------------------------

VB_SETTING(TColourSettingsRec, GetColourSettings, SetColourSettings, colours)
VB_SETTING(TRulerPlotWordCloudFeaturesRec, GetRulerPlotWordCloudFeatures,
    SetRulerPlotWordCloudFeatures, colours.features)
VB_SETTING(TPercentColourRangesRec, GetPercentColourRanges, SetPercentColourRanges, colours.percent)
VB_VALUE(int, GetCurrentTMSStyle, SetCurrentTMSStyle, colours.style)

void ResetToDefaultColours()
{
    With([](VbbufData &d) {
        // Rebuilds the colour settings under the lock and passes in the current style, so a reset
        // keeps the style that was chosen.
        DefaultColours(d.settings.colours, d.settings.colours.style);
        return 0;
    });
}

bool SetWordHandling1Colour(int entry, Colour colour)
{
    if (!ValidEntry(entry))
        return false;
    return With(
        [&](VbbufData &d) { return Assign(d.settings.colours.word_handling1[entry], colour); });
}

Colour GetWordHandling1Colour(int entry)
{
    // An invalid entry reads as kColourUnset, not as a real colour.
    if (!ValidEntry(entry))
        return kColourUnset;
    return With([&](VbbufData &d) { return d.settings.colours.word_handling1[entry]; });
}

bool SetWordHandling4Colour(int entry, int which, Colour colour)
{
    // Each word_handling4 entry has four colour positions (0..3) but only two typeface positions
    // (0..1); see the typeface setter.
    if (!ValidEntry(entry) || which < 0 || which > 3)
        return false;
    return With([&](VbbufData &d) {
        return Assign(d.settings.colours.word_handling4[entry].colours[which], colour);
    });
}

Colour GetWordHandling4Colour(int entry, int which)
{
    if (!ValidEntry(entry) || which < 0 || which > 3)
        return kColourUnset;
    return With(
        [&](VbbufData &d) { return d.settings.colours.word_handling4[entry].colours[which]; });
}

bool SetWordHandling4Typeface(int entry, int which, std::uint8_t styles)
{
    // Only typeface positions 0 and 1 exist; 2 and 3, which are valid for colours, are rejected
    // here.
    if (!ValidEntry(entry) || which < 0 || which > 1)
        return false;
    return With([&](VbbufData &d) {
        return Assign(d.settings.colours.word_handling4[entry].typeface[which], styles);
    });
}

std::uint8_t GetWordHandling4Typeface(int entry, int which)
{
    if (!ValidEntry(entry) || which < 0 || which > 1)
        return 0;
    return With(
        [&](VbbufData &d) { return d.settings.colours.word_handling4[entry].typeface[which]; });
}

bool SetWordHandling4ColourRecAndTypeface(int entry, const TWordHandling4Rec &rec)
{
    if (!ValidEntry(entry))
        return false;
    // Replaces all colours and typefaces of one entry in a single locked step.
    return With(
        [&](VbbufData &d) { return Assign(d.settings.colours.word_handling4[entry], rec); });
}

TWordHandling4Rec GetWordHandling4ColourRecAndTypeface(int entry)
{
    if (!ValidEntry(entry))
        return TWordHandling4Rec {};
    return With([&](VbbufData &d) { return d.settings.colours.word_handling4[entry]; });
}

Colour GetAPercentageColour(int percent)
{
    // Bands by percentage: 0..33 gives band 0, 34..67 band 1, 68..85 band 2, and anything above 85
    // band 3. Values below 0 fall into band 0. E.g. 50 gives band 1 and 90 gives band 3.
    const int band = percent <= 33 ? 0 : percent <= 67 ? 1 : percent <= 85 ? 2 : 3;
    const Colour c = With([&](VbbufData &d) { return d.settings.colours.percent.band[band]; });
    // An unset band falls back to its default colour; the fallback is looked up after the lock is
    // released.
    return c == kColourUnset ? DefaultPercentBandColour(band) : c;
}

// ---- General single values -------------------------------------------------------------

VB_VALUE(bool, GetMaySaveVBBufferFile, SetMaySaveVBBufferFile, may_save_vbbuffer)
VB_VALUE(int, GetChosenLanguageInterface, SetChosenLanguageInterface, interface_language)
VB_VALUE(int, GetVBHelpAccessMode, SetVBHelpAccessMode, help_mode)
VB_VALUE(bool, GetSettingsSimple, SetSettingsSimple, settings_simple)
VB_VALUE(int, GetUpdateCheckFrequency, SetUpdateCheckFrequency, update_frequency)
VB_VALUE(int, GetOpenAndSaveDialogOption, SetOpenAndSaveDialogOption, open_save_option)
VB_VALUE(int, GetDisplayWordsPerMillion, SetDisplayWordsPerMillion, words_per_million)
VB_VALUE(int, GetStringLoadingSafetyLimit, SetStringLoadingSafetyLimit, string_loading_limit)
VB_VALUE(bool, GetUNCNetworkFilesChecking, SetUNCNetworkFilesChecking, unc_checking)
VB_VALUE(bool, GetAskWhetherToSaveRunConcData, SetAskWhetherToSaveRunConcData, ask_run_conc)
VB_VALUE(bool, GetAskWhetherToSaveModifiedData, SetAskWhetherToSaveModifiedData, ask_modified)
VB_VALUE(bool, GetPostProcessSaveFilenames, SetPostProcessSaveFilenames, post_process_save)
VB_VALUE(bool, GetAutoSave, SetAutoSave, auto_save)
VB_VALUE(int, GetAutoSaveMinutes, SetAutoSaveMinutes, auto_save_minutes)
VB_VALUE(bool, GetTimeLinePlotBaseRounding, SetTimeLinePlotBaseRounding, timeline_rounding)
VB_VALUE(int, GetTimeLinePlotBase, SetTimeLinePlotBase, timeline_base)
VB_VALUE(std::uint8_t, GetConvertTextFileOptions, SetConvertTextFileOptions, convert_options)
VB_VALUE(bool, GetDeadKeyListCustomised, SetDeadKeyListCustomised, deadkeys_customised)
VB_VALUE(bool, GetUserHasUsedVerbar, SetUserHasUsedVerbar, user_has_used)
VB_VALUE(bool, GetRestrictTo3LetterExtensions, SetRestrictTo3LetterExtensions, restrict_3_letter)
VB_VALUE(int, GetFileChooseListStyle, SetFileChooseListStyle, file_choose_style)

bool SetKeyboardChoice(std::uint32_t keyboard, bool always)
{
    return With([&](VbbufData &d) {
        // Both values are always written, and the result is true if either changed.
        bool changed = Assign(d.settings.keyboard, keyboard);
        changed = Assign(d.settings.keyboard_always, always) || changed;
        return changed;
    });
}

std::uint32_t GetKeyboardChoice()
{
    return With([](VbbufData &d) { return d.settings.keyboard; });
}

bool GetKeyboardChoiceAlways()
{
    return With([](VbbufData &d) { return d.settings.keyboard_always; });
}

bool SetCarryoutProcedureTagBoolean(int flag, bool on)
{
    // Flags are 0-based, below kProcedureFlagCount; out-of-range flags are rejected here and read
    // as false.
    if (flag < 0 || flag >= kProcedureFlagCount)
        return false;
    return With([&](VbbufData &d) { return Assign(d.settings.procedure_flags[flag], on); });
}

bool GetCarryoutProcedureTagBoolean(int flag)
{
    if (flag < 0 || flag >= kProcedureFlagCount)
        return false;
    return With([&](VbbufData &d) { return d.settings.procedure_flags[flag]; });
}

// ---- Menus -----------------------------------------------------------------------------

MenuShortcuts GetMenuCurrentShortcuts()
{
    // Copies the whole shortcut table under one lock, so the caller never sees it half-updated by
    // a concurrent SetMenuShortcut.
    MenuShortcuts out {};
    With([&](VbbufData &d) {
        std::memcpy(out.data(), d.settings.shortcuts, sizeof(d.settings.shortcuts));
        return 0;
    });
    return out;
}

std::uint16_t GetMenuShortcut(int tag)
{
    if (!ValidTag(tag))
        return 0;
    return With([&](VbbufData &d) { return d.settings.shortcuts[tag]; });
}

bool SetMenuShortcut(int tag, std::uint16_t shortcut)
{
    if (!ValidTag(tag))
        return false;
    return With([&](VbbufData &d) { return Assign(d.settings.shortcuts[tag], shortcut); });
}

void SetMenuCurrentShortcutsToDefaultValues()
{
    // The defaults are built before the lock is taken; the copy then replaces every shortcut at
    // once and reports no change flag.
    const MenuShortcuts defaults = DefaultMenuShortcuts();
    With([&](VbbufData &d) {
        std::memcpy(d.settings.shortcuts, defaults.data(), sizeof(d.settings.shortcuts));
        return 0;
    });
}

bool SetPopupMenuTagInUse(int tag, bool inUse)
{
    if (!ValidTag(tag))
        return false;
    return With([&](VbbufData &d) { return Assign(d.settings.popup_in_use[tag], inUse); });
}

bool GetPopupMenuTagInUse(int tag)
{
    if (!ValidTag(tag))
        return false;
    return With([&](VbbufData &d) { return d.settings.popup_in_use[tag]; });
}

void ClearPopupMenuTagsInUse()
{
    With([](VbbufData &d) {
        // Clears every popup flag in one locked step. Callers get no change flag.
        std::fill(std::begin(d.settings.popup_in_use), std::end(d.settings.popup_in_use), false);
        return 0;
    });
}

bool SetMenuItemChecked(int tag, bool checked)
{
    if (!ValidTag(tag))
        return false;
    return With([&](VbbufData &d) { return Assign(d.settings.menu_checked[tag], checked); });
}

bool GetMenuItemChecked(int tag)
{
    if (!ValidTag(tag))
        return false;
    return With([&](VbbufData &d) { return d.settings.menu_checked[tag]; });
}

// ---- Scratch ---------------------------------------------------------------------------

bool SetATempString(int n, const QString &text)
{
    if (n < 0 || n >= kTempStringCount)
        return false;
    // Temp strings live in the run-time state; n is 0-based, below kTempStringCount.
    return With([&](VbbufData &d) { return AssignText(d.run.temp_strings[n], text); });
}

QString GetATempString(int n)
{
    if (n < 0 || n >= kTempStringCount)
        return QString();
    return With([&](VbbufData &d) { return FromFixed(d.run.temp_strings[n]); });
}

bool SetTempOne32char(std::uint32_t code)
{
    return With([&](VbbufData &d) { return Assign(d.run.temp_one32char, code); });
}

std::uint32_t GetTempOne32char()
{
    return With([](VbbufData &d) { return d.run.temp_one32char; });
}

bool SetTemp2Longint(std::int32_t first, std::int32_t second)
{
    return With([&](VbbufData &d) {
        // Both numbers are always written; the pair is read back under one lock by
        // GetTemp2Longint.
        bool changed = Assign(d.run.temp2[0], first);
        changed = Assign(d.run.temp2[1], second) || changed;
        return changed;
    });
}

std::pair<std::int32_t, std::int32_t> GetTemp2Longint()
{
    return With([](VbbufData &d) {
        return std::pair<std::int32_t, std::int32_t>(d.run.temp2[0], d.run.temp2[1]);
    });
}

} // namespace vb::vbbuf
