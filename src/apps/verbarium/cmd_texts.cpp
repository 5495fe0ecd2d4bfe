// verbarium texts: scripted work on chosen-texts sets (favourites files) and text lists.
#include "commands.h"

#include "textselection/chosen_file_rec.h"
#include "textselection/file_listing.h"
#include "textselection/vb_file_details.h"

#include "platform/window_messages.h"
#include "runtime/file_contents.h"
#include "runtime/messages.h"
#include "runtime/tools.h"
#include "runtime/zip_utils.h"
#include "vbbuf/vbbuf.h"

#include <CLI/CLI.hpp>
#include <QFileInfo>
#include <QSet>
#include <cstdio>
#include <memory>
#include <optional>

namespace vb::cli
{

namespace
{

using namespace vb::textselection;

// Error lines go to standard error with the `verbarium texts:` prefix, while results go to
// standard output through Out.
void Err(const QString &s)
{
    std::fprintf(stderr, "verbarium texts: %s\n", qPrintable(s));
}
// Writes one result line to standard output in the local 8-bit encoding.
void Out(const QString &s)
{
    std::printf("%s\n", s.toLocal8Bit().constData());
}

// Loads a favourites file; `may_be_missing` lets `add` start a new one.
std::unique_ptr<TVBFileDetails> LoadSet(const std::string &file, bool may_be_missing)
{
    const QString name = QString::fromLocal8Bit(file.c_str());
    auto set = std::make_unique<TVBFileDetails>(false, 1);
    // A missing file gives `add` an empty new set; every other caller gets null after the message.
    if (!QFileInfo::exists(name)) {
        if (may_be_missing)
            return set;
        Err(QStringLiteral("%1: no such file").arg(name));
        return nullptr;
    }
    const int got = set->ReadChosenFromFile(name);
    if (got == 0 && set->LastReadStatus() != runtime::FileReadStatus::Ok) {
        // Unreadable (permissions, a FIFO or device, too large): the real cause.
        Err(runtime::FileReadProblem(name, set->LastReadStatus()));
        return nullptr;
    }
    // Compares the 26 characters from index 17 of the header with the suite's signature.
    const bool is_stream = set->stream_header.mid(17, 26) == "VERBARIUM_CHOSEN_TEXTS_(7)";
    // A zero result is always refused. A result of 1 is refused only when the header lacks the
    // signature, and 2 or more passes whatever the header holds.
    if (got == 0 || (got == 1 && !is_stream)) {
        Err(QStringLiteral("%1: not a chosen-texts file of this suite").arg(name));
        return nullptr;
    }
    return set;
}

// Writes the whole set over `file` and reports a failed write; callers turn false into exit code
// 1.
bool SaveSet(TVBFileDetails &set, const std::string &file)
{
    const QString name = QString::fromLocal8Bit(file.c_str());
    if (!set.SaveAllChosenToFile(name)) {
        Err(QStringLiteral("could not write %1").arg(name));
        return false;
    }
    return true;
}

// Each path is classified in turn as a folder, a zip archive, another regular file, a non-regular
// file or a missing path. Failures are counted but do not stop the loop, and the set is saved even
// when some paths failed, with exit code 1 then.
int AddPaths(const std::string &set_file, const std::vector<std::string> &paths,
    const std::string &specs_s, bool subfolders, bool zips)
{
    auto set = LoadSet(set_file, true);
    if (!set)
        return 1;
    const QString specs = QString::fromStdString(specs_s);
    // The mask is used only for archives named directly; folders get the raw specs in
    // AddedFolderContents.
    const runtime::TMaskSet mask = FileSpecsMask(specs);
    const int before = set->Count();
    int failures = 0;
    // Damaged archives met while adding are reported through this callback and counted as
    // failures. It captures this call's local `failures` by reference.
    set->on_damaged_archive = [&failures](const QString &archive) {
        Err(QStringLiteral("%1: the archive cannot be read (damaged, or not a zip archive)")
                .arg(archive));
        ++failures;
    };
    for (const std::string &p : paths) {
        // Relative paths are made absolute against the current directory, so the set records full
        // folders.
        const QString path = QFileInfo(QString::fromLocal8Bit(p.c_str())).absoluteFilePath();
        const QFileInfo fi(path);
        if (fi.isDir()) {
            const int n = set->AddedFolderContents(path, specs, subfolders, zips);
            Out(QStringLiteral("%1: %2 files").arg(path).arg(n));
        } else if (fi.isFile() && runtime::IsAZipFile(path)) {
            TVBUnzipper unzipper;
            // A zip whose tree cannot be built is reported with the unzipper's error text and
            // skipped, and the loop goes on to the next path.
            if (!unzipper.BuildZipTree(path)) {
                Err(unzipper.ErrorText());
                ++failures;
                continue;
            }
            // The selection names the archive by file name only; its folder goes separately as the
            // first argument of AddZipMembers.
            TFileItemPlusLevel sel;
            sel.item.ZipRec.ParentFile = fi.fileName();
            const int n = AddZipMembers(*set, fi.absolutePath(), sel, unzipper, &mask);
            Out(QStringLiteral("%1: %2 members").arg(path).arg(n));
        } else if (fi.isFile()) {
            // A file already in the set is not a failure: ToolAddAFile may refuse it, but
            // FileIndex then finds it by size, folder and name.
            if (!set->ToolAddAFile(path)
                && set->FileIndex(fi.size(), fi.absolutePath(), fi.fileName()) < 0) {
                Err(QStringLiteral("%1: not added (empty, or an extension that is not taken)")
                        .arg(path));
                ++failures;
            }
        } else if (fi.exists()) {
            // Something that exists but is neither a folder nor a regular file, such as a device,
            // is reported as not a regular file.
            Err(runtime::FileReadProblem(path, runtime::FileReadStatus::NotARegularFile));
            ++failures;
        } else {
            Err(QStringLiteral("%1: no such file or folder").arg(path));
            ++failures;
        }
    }
    // A failed save returns 1 before the summary is printed.
    if (!SaveSet(*set, set_file))
        return 1;
    // With 3 entries before and 8 after, this prints "5 added, 8 in the set".
    Out(QStringLiteral("%1 added, %2 in the set").arg(set->Count() - before).arg(set->Count()));
    return failures ? 1 : 0;
}

// Prints a tab-separated table with a header row and one row per entry, then the folders, notes
// and totals. It returns 0 whenever the set has loaded.
int ListSet(const std::string &set_file)
{
    auto set = LoadSet(set_file, false);
    if (!set)
        return 1;
    Out(QStringLiteral("folder\tname\tsize\tdate\tkind\twanted\tzip"));
    for (int i = 0; i < set->Count(); ++i) {
        const auto &r = set->Entry(i);
        Out(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7")
                .arg(set->FolderName(i), r.filename, QString::number(r.byte_size),
                    TVBFileDetails::FormatJulianDateAsString(r.text_date, 11),
                    TVBFileDetails::KindAsString(r.contents_kind),
                    TVBFileDetails::WantedAsString(r.wanted_state), QString::number(r.zip_number)));
    }
    Out(QStringLiteral("folders: %1").arg(set->FolderCount()));
    for (const QString &f : set->Folders())
        Out(QStringLiteral("  ") + f);
    Out(QStringLiteral("notes: %1").arg(set->Notes().size()));
    for (const QString &n : set->Notes())
        Out(QStringLiteral("  ") + n);
    Out(QStringLiteral("entries: %1, total bytes added: %2")
            .arg(set->Count())
            .arg(set->TotalBytes()));
    return 0;
}

int CheckSet(const std::string &set_file, bool thorough, bool save)
{
    auto set = LoadSet(set_file, false);
    if (!set)
        return 1;
    const int before = set->Count();
    // Full names are taken before CheckFilesExist changes the set; afterwards the first `left`
    // entries are read as the ones kept.
    QStringList names;
    for (int i = 0; i < before; ++i)
        names << set->FullFilename(i);
    const int left = set->CheckFilesExist();
    QSet<QString> kept; // looked up once per entry: a list would make this quadratic
    kept.reserve(left);
    for (int i = 0; i < left; ++i)
        kept.insert(set->FullFilename(i));
    // Each name from the earlier list that is absent from the kept names is printed, in the set's
    // original order.
    for (const QString &n : names)
        if (!kept.contains(n))
            Out(QStringLiteral("missing: ") + n);
    // The --thorough flag is passed straight to the format test, which reports mixed kinds and any
    // UTF-8.
    const UnicodeCheckResult u = set->CheckForUnicode(thorough);
    // QMap keeps the kinds in key order, so the summary lists them alphabetically by their text.
    QMap<QString, int> kinds;
    for (int i = 0; i < set->Count(); ++i)
        kinds[TVBFileDetails::KindAsString(set->ContentsKind(i))]++;
    QStringList k;
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
        k << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    // For 5 entries with 4 present this begins "4 of 5 present; kinds: ", followed by each kind
    // with its count, then the mixed-kinds and UTF-8 notes when they apply.
    Out(QStringLiteral("%1 of %2 present; kinds: %3%4%5")
            .arg(left)
            .arg(before)
            .arg(k.join(QStringLiteral(", ")),
                u.mixed_kinds ? QStringLiteral("; mixed kinds") : QString(),
                u.any_utf8 ? QStringLiteral("; some UTF-8") : QString()));
    // With --save the pruned set is written back before the exit code is decided, so a saved check
    // still exits 1 when files were missing.
    if (save && !SaveSet(*set, set_file))
        return 1;
    return left == before ? 0 : 1;
}

int SortSet(const std::string &set_file, const std::string &by, bool descending,
    std::optional<uint64_t> seed)
{
    auto set = LoadSet(set_file, false);
    if (!set)
        return 1;
    // Each primary key is paired with a secondary key for ties. A `by` outside the five names sets
    // no keys and leaves those read from the file, though the CLI check admits only these five.
    if (by == "name")
        set->SetSortTo(sk_filename, sk_folder);
    else if (by == "size")
        set->SetSortTo(sk_size, sk_filename);
    else if (by == "date")
        set->SetSortTo(sk_date, sk_filename);
    else if (by == "random")
        set->SetSortTo(sk_random, sk_filename);
    else if (by == "folder")
        set->SetSortTo(sk_folder, sk_filename);
    // An empty seed is passed on as well. DoASort's argument is true for ascending order.
    set->SetRandomSeed(seed);
    set->DoASort(!descending);
    return SaveSet(*set, set_file) ? 0 : 1;
}

// A tool given by number (0..9) or by name ("contexa", "Contexa", "contexa7"); -1 when none.
int ToolFromText(const std::string &text)
{
    // " 7 " gives 7 after trimming, and "12" gives -1 without trying names. A non-number is
    // matched case-insensitively against each tool's name and short file name.
    const QString t = QString::fromStdString(text).trimmed();
    bool is_number = false;
    const int n = t.toInt(&is_number);
    if (is_number)
        return n >= 0 && n <= 9 ? n : -1;
    for (int tool = 0; tool <= 9; ++tool)
        if (t.compare(runtime::Tool_Name(tool), Qt::CaseInsensitive) == 0
            || t.compare(runtime::GetShortToolFilename(tool), Qt::CaseInsensitive) == 0)
            return tool;
    return -1;
}

// Hands a saved set to a tool of the running Controller as OK in the choose-texts window
// does: the tool's temporary chosen-texts file, the shared settings, then the Controller is
// told of the new choice (561) and the tool to read it (1241).
int ChooseForTool(const std::string &tool_text, const std::string &set_file)
{
    // An unknown tool is a usage error, so the exit code is 2 rather than 1.
    const int tool = ToolFromText(tool_text);
    if (tool < 0) {
        Err(QStringLiteral("%1: not a tool (a number 0 to 9 or a tool's name)")
                .arg(QString::fromStdString(tool_text)));
        return 2;
    }
    auto set = LoadSet(set_file, false);
    if (!set)
        return 1;
    // Without an existing shared buffer there is no Controller to reach, so the shell window is
    // taken as 0.
    const auto shell = vbbuf::AttachExistingVbbuf() ? vbbuf::GetShellWnd() : 0;
    if (shell == 0 || !platform::IsWindow(shell)) {
        Err(QStringLiteral("no Controller is running in this session"));
        return 1;
    }
    set->tool = uint8_t(tool);
    // The tool's record is cleared before the temporary file is written and filled only after the
    // write succeeds, so a failed write leaves the record empty instead of naming an older file.
    vbbuf::SetChosenTextsFile(tool, QString(), 0);
    if (!set->SavedToTempFile()) {
        Err(QStringLiteral("could not write %1").arg(set->TempFilename()));
        return 1;
    }
    vbbuf::SetChosenTextsFile(tool, set->TempFilename(), set->Count());
    platform::PostWindowMessage(shell, runtime::msg_command,
        runtime::MakeCommandWParam(runtime::cmd_new_choice_of_texts, uint8_t(tool)), 0);
    // The active child tool window is preferred; when it is absent or no longer a window, the main
    // tool window is tried.
    runtime::WindowId window = vbbuf::GetActiveChildToolWindow(tool);
    if (window == 0 || !platform::IsWindow(window))
        window = vbbuf::GetActiveMainToolWindow(tool);
    // `told` is false when neither window exists or the post fails. The command still succeeds,
    // and the message says the tool reads the choice when it opens.
    const bool told = window != 0 && platform::IsWindow(window)
        && platform::PostWindowMessage(window, runtime::msg_command,
            runtime::MakeCommandWParam(runtime::cmd_choose_texts_1241, runtime::tool_controller),
            runtime::tool_controller);
    Out(QStringLiteral("%1 texts chosen for %2%3")
            .arg(set->Count())
            .arg(runtime::Tool_Name(tool),
                told ? QString() : QStringLiteral(" (it reads them when it opens)")));
    return 0;
}

} // namespace

// Registers `texts` with nine subcommands whose callbacks run during parsing, after this function
// has returned. For that reason their state lives in `o`, and `exitCode` must outlive the parse.
void AddTextsCommand(CLI::App &app, int &exitCode)
{
    auto *texts
        = app.add_subcommand("texts", "chosen-texts sets (favourites files) and text lists");
    // Exactly one of the subcommands below must be given.
    texts->require_subcommand(1);

    struct Options {
        std::string set, list, specs = "*.*", by = "name", tool;
        std::vector<std::string> paths;
        bool subfolders = false, zips = false, descending = false, thorough = false, save = false,
             dates = false;
        int count = 0;
        std::optional<uint64_t> seed;
        std::string output;
    };
    // All subcommands share one Options, which works because only one of them runs. The callbacks
    // hold the shared pointer by value, so it stays alive until parsing has run them.
    auto o = std::make_shared<Options>();

    auto *add = texts->add_subcommand(
        "add", "add files, folders and zip archives to a set (created when missing)");
    add->add_option("SET", o->set, "favourites file (.dat)")->required();
    add->add_option("PATH", o->paths, "files, folders, archives")->required();
    add->add_option("--specs", o->specs, "file specifications, e.g. \"*.txt;*.htm\"");
    add->add_flag("--subfolders", o->subfolders, "include sub-folders");
    add->add_flag("--zips", o->zips, "include the members of zip archives found in folders");
    add->callback([o, &exitCode] {
        exitCode = AddPaths(o->set, o->paths, o->specs, o->subfolders, o->zips);
    });

    auto *choose = texts->add_subcommand(
        "choose", "give a saved set to a tool of the running Controller, as OK does");
    choose->add_option("TOOL", o->tool, "a tool number (0 to 9) or name")->required();
    choose->add_option("SET", o->set)->required();
    choose->callback([o, &exitCode] { exitCode = ChooseForTool(o->tool, o->set); });

    auto *list = texts->add_subcommand("list", "print a set's entries, folders and notes");
    list->add_option("SET", o->set)->required();
    list->callback([o, &exitCode] { exitCode = ListSet(o->set); });

    auto *imp = texts->add_subcommand("import", "read a text list into a set");
    imp->add_option("LIST", o->list)->required();
    imp->add_option("SET", o->set)->required();
    imp->callback([o, &exitCode] {
        // The set is built fresh here rather than loaded, so importing replaces whatever SET held.
        TVBFileDetails set(false, 1);
        const QString list = QString::fromLocal8Bit(o->list.c_str());
        const int n = set.ReadChosenFromPlainTextFile(list);
        // A zero count with a non-Ok status is a read failure; a zero count otherwise means the
        // list named no existing file.
        if (n == 0 && set.LastReadStatus() != runtime::FileReadStatus::Ok) {
            Err(runtime::FileReadProblem(list, set.LastReadStatus()));
            exitCode = 1;
            return;
        }
        if (n == 0) {
            Err(QStringLiteral("%1 names no existing file")
                    .arg(QString::fromLocal8Bit(o->list.c_str())));
            exitCode = 1;
            return;
        }
        exitCode = SaveSet(set, o->set) ? 0 : 1;
        if (exitCode == 0)
            Out(QStringLiteral("%1 entries").arg(set.Count()));
    });

    auto *exp = texts->add_subcommand("export", "write a set as a text list (UTF-16)");
    exp->add_option("SET", o->set)->required();
    exp->add_option("LIST", o->list)->required();
    exp->add_flag("--dates", o->dates, "add a tab and the text's date to each line");
    exp->callback([o, &exitCode] {
        auto set = LoadSet(o->set, false);
        if (!set) {
            exitCode = 1;
            return;
        }
        // The exit code is 0 only when the list was written; the error message is printed after
        // the code is set.
        exitCode = set->WriteAllChosenToFileAsPlainText(
                       QString::fromLocal8Bit(o->list.c_str()), o->dates)
            ? 0
            : 1;
        if (exitCode)
            Err(QStringLiteral("could not write %1").arg(QString::fromLocal8Bit(o->list.c_str())));
    });

    auto *check = texts->add_subcommand(
        "check", "report missing files and text formats (exit 1 when files are missing)");
    check->add_option("SET", o->set)->required();
    check->add_flag("--thorough", o->thorough, "read whole files for the format test");
    check->add_flag("--save", o->save, "write the set back without the missing files");
    check->callback([o, &exitCode] { exitCode = CheckSet(o->set, o->thorough, o->save); });

    auto *dedupe = texts->add_subcommand("dedupe", "remove entries naming the same file twice");
    dedupe->add_option("SET", o->set)->required();
    dedupe->callback([o, &exitCode] {
        auto set = LoadSet(o->set, false);
        if (!set) {
            exitCode = 1;
            return;
        }
        const int before = set->Count();
        // After duplicates are removed the set is re-sorted ascending by folder then file name, so
        // a deduplicated set is always saved in that order.
        set->RemoveDuplicates();
        set->SetSortTo(sk_folder, sk_filename);
        set->DoASort(true);
        Out(QStringLiteral("%1 removed, %2 left").arg(before - set->Count()).arg(set->Count()));
        exitCode = SaveSet(*set, o->set) ? 0 : 1;
    });

    auto *sort = texts->add_subcommand("sort", "sort a set");
    sort->add_option("SET", o->set)->required();
    sort->add_option("--by", o->by, "name, size, date, folder or random")
        ->check(CLI::IsMember({ "name", "size", "date", "folder", "random" }));
    sort->add_flag("--descending", o->descending);
    sort->add_option("--seed", o->seed, "seed of the random order (repeatable shuffles)");
    sort->callback([o, &exitCode] { exitCode = SortSet(o->set, o->by, o->descending, o->seed); });

    auto *sample = texts->add_subcommand("sample", "keep a random selection of N entries");
    sample->add_option("SET", o->set)->required();
    sample->add_option("N", o->count)->required();
    sample->add_option("--seed", o->seed, "seed of the random choice");
    sample->add_option("--output", o->output, "write the sample here instead of over SET");
    sample->callback([o, &exitCode] {
        auto set = LoadSet(o->set, false);
        if (!set) {
            exitCode = 1;
            return;
        }
        // N must leave at least one entry out: with 10 entries N may be 1 to 9, and N equal to the
        // count is refused.
        if (o->count < 1 || o->count >= set->Count()) {
            Err(QStringLiteral("N must be at least 1 and less than the %1 entries")
                    .arg(set->Count()));
            exitCode = 1;
            return;
        }
        // Only the primary key is swapped to random and then restored after truncating, so the
        // saved sample keeps the set's own primary key, and its secondary key is never changed.
        const uint8_t primary = set->sort_keys[0];
        set->sort_keys[0] = sk_random;
        set->SetRandomSeed(o->seed);
        set->DoASort(true);
        // After the random sort the first N entries are kept and the rest dropped.
        set->Truncate(o->count);
        set->sort_keys[0] = primary;
        // Without --output the sample overwrites SET.
        exitCode = SaveSet(*set, o->output.empty() ? o->set : o->output) ? 0 : 1;
        if (exitCode == 0)
            Out(QStringLiteral("%1 entries chosen at random").arg(set->Count()));
    });
}

} // namespace vb::cli
