// verbarium tags: prepares the tools' mark-up settings from a script. "compile" reads a user
// tag file and writes its swap file exactly as the tags page's Load button does (settings
// buffer included); "show" prints a swap file; "custom" reads the custom tag sets.
#include "commands.h"

#include "markup/custom_tags.h"
#include "markup/entities.h"
#include "markup/tag_page_logic.h"
#include "runtime/byte_stream.h"
#include "runtime/file_contents.h"
#include "runtime/globals.h"
#include "runtime/messages.h"
#include "vbbuf/vbbuf.h"

#include <CLI/CLI.hpp>
#include <QFileInfo>
#include <cstdio>

namespace vb::cli
{

namespace
{

using namespace vb::markup;

// Converts to the local 8-bit encoding and ends the line; the tags subcommands send their normal
// output through it.
void Print(const QString &line)
{
    std::printf("%s\n", line.toLocal8Bit().constData());
}

// One struct serves every tags subcommand: compile fills kind, file and yes; show fills swapFile
// and showKind; custom fills setName and folder.
struct TagsOptions {
    std::string kind;
    std::string file;
    std::string showKind;
    std::string swapFile;
    std::string setName;
    std::string folder;
    bool yes = false;
};

// Runs the tags page's Load logic with no window, sending its questions and warnings to stderr;
// returns 1 when the tag file cannot be read, no list comes back, a question was answered no or
// the swap file was not written, else 0 after naming the written file.
int Compile(const TagsOptions &o)
{
    // "keep" keeps the Keep default; the option's IsMember check lets only the three names
    // through.
    TagListKind kind = TagListKind::Keep;
    if (o.kind == "exclude")
        kind = TagListKind::Exclude;
    else if (o.kind == "entities")
        kind = TagListKind::Entities;
    // The path is made absolute before both the probe and the load, so both use the same file
    // whatever the working directory.
    const QString file = QFileInfo(QString::fromStdString(o.file)).absoluteFilePath();
    {
        // The real cause when the list cannot be read: missing, not a regular file (a FIFO is
        // never waited on), or not readable by this user.
        QFile probe;
        const runtime::FileReadStatus status = runtime::OpenRegularFile(file, probe);
        if (status != runtime::FileReadStatus::Ok) {
            std::fprintf(
                stderr, "verbarium tags: %s\n", qPrintable(runtime::FileReadProblem(file, status)));
            return 1;
        }
    }
    // Starts from the environment bound to the settings buffer and replaces only the hooks below.
    TagPageEnvironment env = SettingsBufferTagPageEnvironment();
    env.hooks.silent = false;
    const bool yes = o.yes;
    // Every question is printed with the answer given and answered from --yes: without it, a
    // question prints "... no (use --yes)" and gets false.
    env.hooks.askYesNo = [yes](const QString &, const QString &text, int) {
        std::fprintf(stderr, "%s %s\n", qPrintable(text), yes ? "yes" : "no (use --yes)");
        return yes;
    };
    env.hooks.warn = [](const QString &caption, const QString &text) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
    };
    // The report's message comes first, then each of its lines in order.
    env.showReport = [](const TagLoadReport &report) {
        Print(report.message);
        for (int i = 0; i < report.lines.Count(); ++i)
            Print(report.lines.Strings(i));
    };
    // An open Controller passes the change on to every open tool (command 233).
    env.tellTools
        = [] { vbbuf::PostToShell(runtime::msg_relay, runtime::cmd_settings_changed, 0); };
    // No message-processing hook is set.
    env.processMessages = nullptr;
    TTagsPageLogic page(env);
    // After Load, the page hands back the list of that kind; without one the command ends with 1.
    page.LoadButtonClick(kind, file);
    TBaseSwapList *list = page.List(kind);
    if (!list)
        return 1;
    // The list is new in this process: a save it did not make was not made now.
    if (list->ReadingDeclined()) {
        std::fprintf(stderr, "verbarium tags: answered no: %s left as it was\n",
            qPrintable(list->TempFilename()));
        return 1;
    }
    // When the save was not written, the list's own error is shown if it has one; otherwise the
    // cause given is that the tag file could not be read.
    if (!list->LastSaveWritten()) {
        const QString why = list->LastSaveError().isEmpty()
            ? QStringLiteral("cannot read %1").arg(file)
            : list->LastSaveError();
        std::fprintf(stderr, "verbarium tags: could not write %s: %s\n",
            qPrintable(list->TempFilename()), qPrintable(why));
        return 1;
    }
    Print(QStringLiteral("written %1").arg(list->TempFilename()));
    return 0;
}

// Names the four tag types; any other value is printed as its number.
QString KindName(TTag_OnOffUnique t)
{
    switch (t) {
    case unique_tag:
        return QStringLiteral("unique");
    case on_tag:
        return QStringLiteral("on");
    case off_tag:
        return QStringLiteral("off");
    case on_middle_and_off_again_tag:
        return QStringLiteral("on-middle-off");
    }
    return QString::number(int(t));
}

// Reads at most 1 GiB (1 << 30 bytes); returns 1 when the file cannot be read or its entries end
// in damage, else 0.
int Show(const TagsOptions &o)
{
    const QString name = QString::fromStdString(o.swapFile);
    QByteArray bytes;
    const runtime::FileReadStatus status = runtime::ReadRegularFile(name, bytes, qint64(1) << 30);
    if (status != runtime::FileReadStatus::Ok) {
        std::fprintf(
            stderr, "verbarium tags: %s\n", qPrintable(runtime::FileReadProblem(name, status)));
        return 1;
    }
    // --kind decides; without it, only a file named exactly entity_tags.dat is read as entities,
    // and every other name as a tag list.
    const bool entities = o.showKind.empty()
        ? QFileInfo(name).fileName() == QLatin1String("entity_tags.dat")
        : o.showKind == "entities";
    // An empty list of the chosen type is built and then filled from the stream.
    std::unique_ptr<TBaseSwapList> list;
    if (entities)
        list = std::make_unique<TTagsToTranslateList>(0, 0, QString());
    else
        list = std::make_unique<TTagsToKeepList>(0, 0, QString());
    runtime::ByteReader reader(bytes);
    // The load result is kept for later: entries read before a failure are still printed, and the
    // damage is reported after them.
    const bool ok = list->LoadFromStream(reader);
    Print(QStringLiteral("version %1, %2 entries").arg(list->swap_version).arg(list->Count()));
    for (int i = 0; i < list->Count(); ++i) {
        if (entities) {
            const TTranslateTagRec r = static_cast<TTagsToTranslateList &>(*list).Rec(i);
            // Index, long form = the character, its code and the C1 value as 4 lowercase hex
            // digits; short_form 0xE9 prints as U+00e9.
            Print(QStringLiteral("%1\t%2 = %3\tU+%4\tC1 %5")
                      .arg(i)
                      .arg(r.long_form, QString(QChar(r.short_form)))
                      .arg(uint(r.short_form), 4, 16, QLatin1Char('0'))
                      .arg(r.short_C1, 4, 16, QLatin1Char('0')));
            continue;
        }
        // Every non-entity list is read through TTagRecList's record type.
        const TStoredTagRec r = static_cast<TTagRecList &>(*list).Rec(i);
        // The colours print as 6 zero-padded hex digits, foreground first, then background.
        QString line = QStringLiteral("%1\t%2\t%3\tpartner %4\tcolour %5 on %6")
                           .arg(i)
                           .arg(r.tag, KindName(r.tag_type))
                           .arg(r.partner)
                           .arg(uint32_t(r.foreground_colour), 6, 16, QLatin1Char('0'))
                           .arg(uint32_t(r.background_colour), 6, 16, QLatin1Char('0'));
        if (r.isMediaTag)
            line += QStringLiteral("\tplay media");
        if (r.added.isTagForTagStringOnlyDisplay)
            line += QStringLiteral("\ttagstring_only");
        if (!r.description.isEmpty())
            line += QStringLiteral("\t\"%1\"").arg(r.description);
        Print(line);
    }
    // The count is how many entries were read before the damage.
    if (!ok) {
        std::fprintf(stderr, "verbarium tags: %s is damaged after entry %d\n", qPrintable(name),
            list->Count());
        return 1;
    }
    return 0;
}

// showOne false lists every set's name; true prints the fields of the set named setName and
// returns 1 when no set has that name.
int Custom(const TagsOptions &o, bool showOne)
{
    const QString folder
        = o.folder.empty() ? vbbuf::GetUserReadWriteFolder() : QString::fromStdString(o.folder);
    TCustomTagList list(folder);
    list.onReadFailure
        = [](const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); };
    // The program's entity list is filled with its defaults when empty, before the sets are
    // loaded.
    if (ProgramEntityList().Count() == 0)
        ProgramEntityList().LoadUpDefaults();
    const int defaultIndex = list.DefaultOfNLoadedCustomTagSets();
    // The file is checked after DefaultOfNLoadedCustomTagSets, so that call has run even when the
    // command then fails with 1.
    if (!QFileInfo(list.FileName()).isFile()) {
        std::fprintf(
            stderr, "verbarium tags: no custom tag sets in %s\n", qPrintable(list.FileName()));
        return 1;
    }
    if (!showOne) {
        for (int i = 0; i < list.Count(); ++i)
            Print(list.Set(i)[tct_name]
                + (i == defaultIndex ? QStringLiteral("\t(default)") : QString()));
        return 0;
    }
    const QString wanted = QString::fromStdString(o.setName);
    // The first set whose name matches exactly (case-sensitive) prints every field with its label;
    // later sets with the same name are never shown.
    for (int i = 0; i < list.Count(); ++i) {
        const TCustomTagArray set = list.Set(i);
        if (set[tct_name] != wanted)
            continue;
        for (int f = 0; f < kCustomTagFieldCount; ++f)
            Print(CustomTagFieldLabel(TCustomtagtype(f)) + QStringLiteral(": ") + set[size_t(f)]);
        return 0;
    }
    std::fprintf(stderr, "verbarium tags: no custom tag set named %s\n", qPrintable(wanted));
    return 1;
}

} // namespace

void AddTagsCommand(CLI::App &app, int &exitCode)
{
    auto *cmd = app.add_subcommand("tags", "Tag lists, their swap files and custom tag sets");
    cmd->require_subcommand(1);
    // All subcommands share one options object, and each callback captures its own copy of the
    // pointer.
    auto o = std::make_shared<TagsOptions>();

    auto *compile = cmd->add_subcommand(
        "compile", "Read a user tag file and write the swap file the tools load, as Load does");
    // IsMember refuses any kind but the three, so Compile never sees another value.
    compile->add_option("kind", o->kind, "keep, exclude or entities")
        ->required()
        ->check(CLI::IsMember({ "keep", "exclude", "entities" }));
    compile->add_option("file", o->file, "the user tag file (.tag)")->required();
    compile->add_flag(
        "--yes", o->yes, "answer yes to questions (continue after a zero byte, keep odd entries)");
    compile->callback([o, &exitCode] { exitCode = Compile(*o); });

    auto *show = cmd->add_subcommand("show", "Print a swap file");
    show->add_option(
            "swapfile", o->swapFile, "tags_to_keep.dat, tags_to_exclude.dat or entity_tags.dat")
        ->required();
    // Without --kind, Show decides from the file name.
    show->add_option("--kind", o->showKind, "tags or entities (default: from the file name)")
        ->check(CLI::IsMember({ "tags", "entities" }));
    show->callback([o, &exitCode] { exitCode = Show(*o); });

    auto *custom = cmd->add_subcommand("custom", "Read the custom tag sets");
    // custom needs list or show; both fill the same folder field through their own --folder
    // option.
    custom->require_subcommand(1);
    auto *list = custom->add_subcommand("list", "The names of the sets; the default is marked");
    list->add_option("--folder", o->folder, "the user folder (default: the settings buffer's)");
    list->callback([o, &exitCode] { exitCode = Custom(*o, false); });
    auto *showSet = custom->add_subcommand("show", "The fields of one set");
    showSet->add_option("name", o->setName, "the set's name")->required();
    showSet->add_option("--folder", o->folder, "the user folder (default: the settings buffer's)");
    showSet->callback([o, &exitCode] { exitCode = Custom(*o, true); });
}

} // namespace vb::cli
