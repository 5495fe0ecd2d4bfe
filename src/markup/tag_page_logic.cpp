/*
 * Each of the three tag groups holds an optional swap list and a button caption, and the caption
 * doubles as the group's state: ShowsCount treats a caption containing the clear caption as a
 * loaded list. LoadButtonClick either clears a loaded group or builds its list, reads the user
 * file, writes the swap file and passes the count to the settings buffer and the tools through the
 * environment, whose callbacks are each tested before they are called. ApplyCustomTagSet clears
 * the loaded groups, then loads a set's files with AutoLoadingCustomTagFiles suppressing the
 * reports. SettingsBufferTagPageEnvironment binds the environment to the settings buffer.
 */
#include "markup/tag_page_logic.h"

#include "runtime/globals.h"
#include "runtime/logging.h"
#include "runtime/text_format.h"
#include "runtime/texts.h"
#include "vbbuf/vbbuf.h"

#include <QDir>

namespace vb::markup
{

using runtime::Msg;
using runtime::Msgf;
using runtime::Text;

namespace
{

// BuildReport lists at most this many keep entries and then "..."; a keep list of 1500 entries
// gives 1001 lines and the "..." line.
constexpr int kKeepReportLines = 1001;
constexpr int kOtherReportLines = 201;

} // namespace

// Locale, colours and the three setters come from the settings buffer; tellTools, showReport and
// the custom-set callbacks stay empty.
TagPageEnvironment SettingsBufferTagPageEnvironment()
{
    TagPageEnvironment env;
    const vbbuf::TTextSettingsRec text = vbbuf::GetTextSettings();
    env.localeId = text.lang.sort_as_in;
    env.keptValue = text.lang.windows_codepage;
    env.tempFolder = runtime::my_temp_path();
    // An unset colour takes the fallback; any other keeps only its low 24 bits, dropping the high
    // byte.
    const auto colour = [](vbbuf::Colour c, int32_t fallback) {
        return c == vbbuf::kColourUnset ? fallback : int32_t(c & 0xFFFFFF);
    };
    env.colourStyle.tagText = colour(vbbuf::GetWordHandling4Colour(2, 0), 0x808080);
    env.colourStyle.tagBackground = colour(vbbuf::GetWordHandling4Colour(2, 1), 0xFFFFFF);
    env.colourStyle.background = colour(vbbuf::GetWordHandling4Colour(0, 1), 0xFFFFFF);
    // Each setter returns the buffer's result; the final return false covers a value outside the
    // three kinds.
    env.setModified = [](TagListKind kind, bool modified) {
        switch (kind) {
        case TagListKind::Keep:
            return vbbuf::SetTagModified(modified);
        case TagListKind::Exclude:
            return vbbuf::SetTagsExcludeModified(modified);
        case TagListKind::Entities:
            return vbbuf::SetTagTranslateModified(modified);
        }
        return false;
    };
    env.setFilename = [](TagListKind kind, const QString &name) {
        switch (kind) {
        case TagListKind::Keep:
            return vbbuf::SetTagsToIncludeFilename(name);
        case TagListKind::Exclude:
            return vbbuf::SetTagsToExcludeFilename(name);
        case TagListKind::Entities:
            return vbbuf::SetTagsToTranslateFilename(name);
        }
        return false;
    };
    env.setWanted = [](TagListKind kind, int count) {
        switch (kind) {
        case TagListKind::Keep:
            return vbbuf::SetTagsWanted(count);
        case TagListKind::Exclude:
            return vbbuf::SetTagsExcludeWanted(count);
        case TagListKind::Entities:
            return vbbuf::SetTagsTranslateWanted(count);
        }
        return false;
    };
    env.log = [](const QString &line) { runtime::AddToLogFile(line); };
    env.processMessages = [] { runtime::MyYieldProcess(); };
    return env;
}

// Every group starts with the load caption, so ShowsCount is false for all three.
TTagsPageLogic::TTagsPageLogic(TagPageEnvironment env)
    : m_env(std::move(env))
{
    for (QString &caption : m_captions)
        caption = Msg(Text::VBLoadCaption);
}

TTagsPageLogic::~TTagsPageLogic() = default;

bool TTagsPageLogic::ShowsCount(TagListKind kind) const
{
    return m_captions[int(kind)].contains(Msg(Text::VBClearCaption));
}

// The same button loads or clears, depending on whether the caption currently shows a count.
void TTagsPageLogic::LoadButtonClick(TagListKind kind, const QString &fileName)
{
    const int k = int(kind);
    // The group is marked modified first, even when the name turns out empty or missing and
    // nothing loads.
    if (m_env.setModified)
        m_env.setModified(kind, true);
    // Clearing frees the list and sets the wanted count to 0; the tools are told only when the
    // buffer setter returns true.
    if (ShowsCount(kind)) {
        m_captions[k] = Msg(Text::VBLoadCaption);
        m_lists[k].reset();
        if (m_env.setWanted && m_env.setWanted(kind, 0) && m_env.tellTools)
            m_env.tellTools();
        return;
    }
    // An empty, missing or folder name returns with the caption unchanged, so the button still
    // offers to load.
    if (fileName.isEmpty() || !runtime::DriveAndFileExist(fileName) || QFileInfo(fileName).isDir())
        return;

    // An entity list is always built afresh; a keep or exclude list already present is reused.
    if (kind == TagListKind::Entities || !m_lists[k]) {
        switch (kind) {
        case TagListKind::Keep: {
            auto keep = std::make_unique<TTagsToKeepList>(
                m_env.localeId, m_env.keptValue, m_env.tempFolder);
            keep->setColourStyle(m_env.colourStyle);
            m_lists[k] = std::move(keep);
            break;
        }
        case TagListKind::Exclude:
            m_lists[k] = std::make_unique<TTagsToDeleteList>(
                m_env.localeId, m_env.keptValue, m_env.tempFolder);
            break;
        case TagListKind::Entities:
            m_lists[k] = std::make_unique<TTagsToTranslateList>(
                m_env.localeId, m_env.keptValue, m_env.tempFolder);
            break;
        }
    }
    TBaseSwapList &list = *m_lists[k];
    list.setHooks(m_env.hooks);
    // The file name reaches the buffer only when both reading and writing the swap file succeed;
    // the count, caption and report below follow either way.
    if (list.ReadFromUserSpecifiedFile(fileName) && list.SavedToTempfile()) {
        if (m_env.setFilename)
            m_env.setFilename(kind, fileName);
        if (kind == TagListKind::Keep && runtime::global_keeping_log && m_env.log)
            m_env.log(QStringLiteral("loaded %1").arg(fileName));
    }
    if (!AutoLoadingCustomTagFiles && m_env.showReport)
        m_env.showReport(BuildReport(kind, list));
    if (m_env.setWanted && m_env.setWanted(kind, list.Count()) && m_env.tellTools)
        m_env.tellTools();
    // The caption becomes e.g. "(12) " followed by the clear caption, which turns ShowsCount true
    // even when reading failed and the count is 0.
    m_captions[k] = QStringLiteral("(") + runtime::IntToDecStr(list.Count()) + QStringLiteral(") ")
        + Msg(Text::VBClearCaption);
    if (kind == TagListKind::Keep && m_env.afterKeepListLoaded)
        m_env.afterKeepListLoaded();
    if (m_env.processMessages)
        m_env.processMessages();
}

TagLoadReport TTagsPageLogic::BuildReport(TagListKind kind, const TBaseSwapList &list)
{
    TagLoadReport report;
    report.message = Msg(kind == TagListKind::Entities ? Text::VBTagsToTranslate : Text::VBTagFile)
        + QStringLiteral(": ") + Msgf(Text::VBNmanyEntriesFound, list.Count());
    TColourWideStringList &lines = report.lines;
    if (list.unusual_count > 0)
        lines.Add(Msg(Text::VBUNusualLine) + QStringLiteral(": (%1)").arg(list.unusual_count), 0,
            0x00FFFF);
    const int limit = kind == TagListKind::Keep ? kKeepReportLines : kOtherReportLines;
    const int shown = std::min(list.Count(), limit);
    if (kind == TagListKind::Entities) {
        // The static casts depend on the list's class matching its kind, as LoadButtonClick builds
        // them: entity lists are TTagsToTranslateList, the others TTagRecList.
        const auto &ents = static_cast<const TTagsToTranslateList &>(list);
        for (int i = 0; i < shown; ++i) {
            const TTranslateTagRec rec = ents.Rec(i);
            lines.Add(rec.long_form + QStringLiteral(" = ") + QChar(rec.short_form), -1, -1);
        }
    } else {
        const auto &tags = static_cast<const TTagRecList &>(list);
        for (int i = 0; i < shown; ++i) {
            const TStoredTagRec rec = tags.Rec(i);
            if (kind == TagListKind::Exclude) {
                lines.Add(rec.tag, -1, -1);
                continue;
            }
            QString description = rec.description;
            // A record shown only in the tag string and lacking a description is labelled
            // "tagstring_only".
            if (description.isEmpty() && rec.added.isTagForTagStringOnlyDisplay)
                description = QStringLiteral("tagstring_only");
            QString line = QLatin1Char('"') + rec.tag + QStringLiteral("\"\t") + description
                + QLatin1Char(' ');
            if (rec.tag_type == on_tag)
                line += QStringLiteral("(on");
            else if (rec.tag_type == off_tag)
                line += QStringLiteral("(off");
            // The partner index names the matching on or off tag, whose text is looked up in the
            // same list.
            if (rec.partner != -1) {
                line += rec.tag_type == on_tag ? QStringLiteral("; off = ")
                                               : QStringLiteral("; on = ");
                line += tags.Rec(rec.partner).tag + QLatin1Char(')');
            }
            // Media tags get foreground -2 in place of their stored colour.
            lines.Add(line, rec.isMediaTag ? -2 : rec.foreground_colour, rec.background_colour);
        }
    }
    if (list.Count() > limit)
        lines.Add(QStringLiteral("..."), -1, -1);
    return report;
}

void TTagsPageLogic::ApplyCustomTagSet(const TCustomTagArray &set, const QString &userFolder)
{
    AutoLoadingCustomTagFiles = true;
    // Passing an empty name is enough here, since the clear path never looks at the name.
    for (const TagListKind kind :
        { TagListKind::Keep, TagListKind::Exclude, TagListKind::Entities })
        if (ShowsCount(kind))
            LoadButtonClick(kind, QString());
    // Entities load first, then the keep list, then the exclude list.
    const struct {
        TagListKind kind;
        TCustomtagtype field;
    } order[] = {
        { TagListKind::Entities, tct_translate_file },
        { TagListKind::Keep, tct_tag_file },
        { TagListKind::Exclude, tct_tag_exclude_file },
    };
    for (const auto &step : order) {
        const QString bare = set[step.field];
        // A set that names no file hands on no file (rather than the bare folder).
        const QString path = bare.isEmpty() ? QString() : QDir(userFolder).filePath(bare);
        // The name is stored and shown even when empty or missing, so a previous group's file is
        // not left behind.
        if (m_env.setFilename)
            m_env.setFilename(step.kind, path);
        if (m_env.showFilename)
            m_env.showFilename(step.kind, path);
        if (!path.isEmpty() && runtime::DriveAndFileExist(path))
            LoadButtonClick(step.kind, path);
    }
    if (m_env.showIgnoreString)
        m_env.showIgnoreString(set[tct_ignore_string]);
    if (m_env.showHeaderString)
        m_env.showHeaderString(set[tct_header_string]);
    if (m_env.postCustomTagsApplied)
        m_env.postCustomTagsApplied();
    // The flag drops before storing the page, so later manual loads show their reports again.
    AutoLoadingCustomTagFiles = false;
    if (m_env.storeTagsPage)
        m_env.storeTagsPage();
}

// Linear search from the front; an index belonging to an unnamed set has no item and gives -1.
int CustomTagComboItems::ItemOf(int index) const
{
    for (size_t i = 0; i < listIndex.size(); ++i)
        if (listIndex[i] == index)
            return int(i);
    return -1;
}

// Unnamed sets are skipped: names "A", "", "B" give items A and B with listIndex 0 and 2, so
// ItemOf(2) is 1.
CustomTagComboItems CustomTagComboContent(const TCustomTagList &list)
{
    CustomTagComboItems items;
    for (int i = 0; i < list.Count(); ++i) {
        const QString name = list.Set(i)[tct_name];
        if (name.isEmpty())
            continue;
        items.names << name;
        items.listIndex.push_back(i);
    }
    return items;
}

} // namespace vb::markup
