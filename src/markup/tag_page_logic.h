#pragma once

// The logic under the tag groups of the tags page: the Load/Clear buttons of the three tag
// lists (reading a user file, writing its swap file, telling the settings buffer and the
// tools, the loading report) and applying a custom tag set. The page supplies what it shows
// and whom it tells through TagPageEnvironment, so all of it runs without a display.

#include "markup/colour_string_list.h"
#include "markup/custom_tags.h"
#include "markup/tag_swap_lists.h"

#include <QString>
#include <functional>
#include <memory>

namespace vb::markup
{

enum class TagListKind { Keep = 0, Exclude = 1, Entities = 2 };

// The message-dialogue content of a loading report.
struct TagLoadReport {
    QString message;
    TColourWideStringList lines;
    int helpContext = 1850;
};

struct TagPageEnvironment {
    uint32_t localeId = 0; // the text settings' locale identifier
    uint16_t keptValue = 0; // a second value of the text settings the lists keep
    QString tempFolder; // where the swap files go
    TagColourStyle colourStyle;
    TagListHooks hooks; // questions and warnings while reading

    // Settings buffer.
    std::function<bool(TagListKind, bool)> setModified;
    std::function<bool(TagListKind, const QString &)> setFilename;
    std::function<bool(TagListKind, int)> setWanted;
    // Command 233 to every open tool window.
    std::function<void()> tellTools;
    // The message dialogue with the loading report.
    std::function<void(const TagLoadReport &)> showReport;
    // A log line (called only while logging is on).
    std::function<void(const QString &)> log;
    // After the keep list was loaded: set the word-list tag-inclusion choice from the text
    // settings.
    std::function<void()> afterKeepListLoaded;
    // Pending messages are processed when a load finishes.
    std::function<void()> processMessages;

    // Applying a custom tag set.
    std::function<void(TagListKind, const QString &)> showFilename; // the group's file edit
    std::function<void(const QString &)> showIgnoreString; // "Mark-up to ignore"
    std::function<void(const QString &)> showHeaderString; // "Document header ends:"
    std::function<void()> postCustomTagsApplied; // notification 562
    std::function<void()> storeTagsPage;
};

// An environment bound to the shared settings buffer: locale, colour style, the buffer's
// tag settings and the suite's temporary folder. Telling the tools, showing and logging are
// left for the caller to add.
TagPageEnvironment SettingsBufferTagPageEnvironment();

class TTagsPageLogic
{
public:
    explicit TTagsPageLogic(TagPageEnvironment env);
    ~TTagsPageLogic();

    // A click on the group's Load/Clear button; `fileName` is the text of the group's file
    // edit.
    void LoadButtonClick(TagListKind kind, const QString &fileName);
    // The button's caption: the load caption, or "(count) " and the clear caption.
    QString Caption(TagListKind kind) const { return m_captions[int(kind)]; }
    bool ShowsCount(TagListKind kind) const;
    // The list of a group, or null when none is loaded.
    TBaseSwapList *List(TagListKind kind) const { return m_lists[int(kind)].get(); }

    // Applies a custom tag set: loads its entity, include and exclude files from `userFolder`
    // with the reports suppressed, shows its ignore and header strings, posts 562 and stores
    // the page.
    void ApplyCustomTagSet(const TCustomTagArray &set, const QString &userFolder);

    // Set while a custom tag set loads its files: no loading reports are shown.
    bool AutoLoadingCustomTagFiles = false;

    TagPageEnvironment &environment() { return m_env; }

    // The loading report of a list (message and coloured lines).
    static TagLoadReport BuildReport(TagListKind kind, const TBaseSwapList &list);

private:
    TagPageEnvironment m_env;
    std::unique_ptr<TBaseSwapList> m_lists[3];
    QString m_captions[3];
};

// The custom settings box: the names of the sets with a name, and for each item the index
// of its set in the list (so that sets without a name never shift the others).
struct CustomTagComboItems {
    QStringList names;
    std::vector<int> listIndex;
    // The item showing the list's set `index`, or -1.
    int ItemOf(int index) const;
};
CustomTagComboItems CustomTagComboContent(const TCustomTagList &list);

} // namespace vb::markup
