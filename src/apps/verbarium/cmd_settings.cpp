// verbarium settings: the settings file and the language-choices file, read through the same
// walk the Controller uses, without touching the settings of a running suite.
#include "commands.h"
#include "settings_over_defaults.h"

#include "auxiliary/languages.h"
#include "settings/settings_file.h"
#include "settings/settings_persistence.h"
#include "settings/settings_walk.h"
#include "vbbuf/vbbuf.h"

#include <CLI/CLI.hpp>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace vb::cli {

namespace {

// What a file holds, fit for a terminal: control characters would act on it.
QString Printable(QString text)
{
    // Each control character (such as ESC or a newline) becomes '?', so the text cannot move the
    // cursor or recolour the terminal; the copy passed by value is changed and returned.
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    return text;
}

} // namespace

// Each of the four subcommands sets exitCode to 0 on success and 1 on failure; their arguments
// live in shared_ptrs because CLI11 runs the callbacks after this function returns.
void AddSettingsCommand(CLI::App &app, int &exitCode)
{
    auto *cmd = app.add_subcommand("settings", "Read, check and normalise the settings file "
                                               "and the language-choices file");
    cmd->require_subcommand(1);

    auto showFile = std::make_shared<std::string>();
    auto *show = cmd->add_subcommand("show", "Print every setting after reading FILE "
                                             "(default: your settings file), in file order");
    show->add_option("FILE", *showFile, "a settings file");
    show->callback([&exitCode, showFile] {
        // Without FILE, show reads the settings file in the user folder.
        const QString file = showFile->empty() ? settings::IniFileName(UserFolder())
                                               : QString::fromStdString(*showFile);
        settings::SettingsImage image;
        // A file that cannot be used gives exit 1 and prints nothing here.
        if (!ReadOverDefaults("settings", file, image)) {
            exitCode = 1;
            return;
        }
        // Lines come from the image after the file was read over the defaults, so settings the
        // file lacks show their default values.
        for (const QString &line : settings::ShowImage(image, OptionsFor(file)))
            std::printf("%s\n", qPrintable(line));
        exitCode = 0;
    });

    auto in = std::make_shared<std::string>();
    auto out = std::make_shared<std::string>();
    auto *normalise = cmd->add_subcommand("normalise", "Write to OUT what \"save all settings\" "
                                                       "would write after reading IN");
    normalise->add_option("IN", *in, "the settings file to read")->required();
    normalise->add_option("OUT", *out, "the file to write")->required();
    normalise->callback([&exitCode, in, out] {
        const QString source = QString::fromStdString(*in);
        const QString target = QString::fromStdString(*out);
        settings::SettingsImage image;
        if (!ReadOverDefaults("settings", source, image)) {
            exitCode = 1;
            return;
        }
        // The walk options come from IN, not OUT, so the written file is shaped by where it was
        // read from.
        settings::WalkOptions opt = OptionsFor(source);
        if (!settings::WriteSettingsFileFromImage(target, image, opt)) {
            std::fprintf(stderr, "verbarium settings: cannot write \"%s\"\n", qPrintable(target));
            exitCode = 1;
            return;
        }
        exitCode = 0;
    });

    auto checkFile = std::make_shared<std::string>();
    auto *check = cmd->add_subcommand("check", "List unknown keys and values that were clamped "
                                               "or refused, with their line numbers");
    check->add_option("FILE", *checkFile, "a settings file")->required();
    check->callback([&exitCode, checkFile] {
        const QString file = QString::fromStdString(*checkFile);
        std::vector<settings::WalkIssue> issues;
        settings::SettingsImage image;
        QByteArray bytes;
        // Here ReadOverDefaults also collects the walk's issues and returns the file's raw bytes;
        // AddUnknownKeys then scans those bytes and appends unknown keys to the same list, so one
        // loop prints both kinds.
        if (!ReadOverDefaults("settings", file, image, &issues, &bytes)) {
            exitCode = 1;
            return;
        }
        settings::AddUnknownKeys(bytes, OptionsFor(file), issues);
        // Printed as file:line: [section] key=value: cause, with section, key and value made
        // printable and the value cut to its first 200 characters.
        for (const settings::WalkIssue &i : issues)
            std::printf("%s:%d: [%s] %s=%s: %s\n", qPrintable(file), i.line,
                        qPrintable(Printable(i.section)), qPrintable(Printable(i.key)),
                        qPrintable(Printable(i.value.left(200))), qPrintable(i.what));
        if (issues.empty())
            std::printf("%s: no problems\n", qPrintable(file));
        // Any issue at all gives exit 1, so a script can test a file by the exit code alone.
        exitCode = issues.empty() ? 0 : 1;
    });

    auto langFile = std::make_shared<std::string>();
    auto *languages = cmd->add_subcommand("languages", "Print the language table of a "
                                                       "language-choices file, current one marked *");
    languages->add_option("FILE", *langFile, "a language-choices file (default: yours)");
    languages->callback([&exitCode, langFile] {
        // Without FILE, the language-choices file of the user folder is read.
        const QString file = langFile->empty() ? auxiliary::LanguageChoicesPath(UserFolder())
                                               : QString::fromStdString(*langFile);
        auxiliary::TLinguaVerbar table;
        if (!table.LoadedFromFile(file)) {
            std::fprintf(stderr, "verbarium settings: cannot read \"%s\"\n", qPrintable(file));
            exitCode = 1;
            return;
        }
        // The current number is set from the preferred language before printing, so the * marks
        // that row.
        table.SetCurrentNumToPreferred();
        // The header widths match the row format below, whose last column holds the font name
        // followed by its size.
        std::printf("  %-24s %-11s %-32s %-7s %-5s %s\n", "language", "sort as in", "preference",
                    "Windows", "Dos", "font");
        for (int i = 0; i < table.Count(); ++i) {
            const auto r = table.Record(i);
            std::printf("%c %-24s %-11u %-32s %-7u %-5u %s %u\n", i == table.CurrentLangNum ? '*' : ' ',
                        qPrintable(auxiliary::LanguageName(r)), r.sort_as_in,
                        qPrintable(auxiliary::PreferenceWord(r.preference)),
                        unsigned(r.windows_codepage), unsigned(r.dos_codepage),
                        qPrintable(vbbuf::FromFixed(r.font_name)), unsigned(r.font_size));
        }
        exitCode = 0;
    });
}

} // namespace vb::cli
