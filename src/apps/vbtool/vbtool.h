#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace vb::vbtool
{

struct Options {
    int tool = 0;
    std::vector<std::uint16_t> sends; // --send CODE, in order
    std::optional<QString> file; // --file NAME
    double exitAfter = -1; // --exit-after SECONDS (< 0: never); VBTOOL_EXIT_AFTER as a default
    bool exitAfterGiven = false; // on the command line
    bool noAnnounce = false; // --no-announce
    QString log; // --log FILE (or VBTOOL_LOG)
    double reportProgress = -1; // --report-progress SECONDS (< 0: no task)
    QStringList parameters; // everything else: the request the tool was started with
    QString error; // a usage error
};

// `programName` is argv[0]: its file name chooses the tool unless --tool says otherwise.
Options ParseOptions(const QString &programName, const QStringList &arguments);

int Run(int argc, char **argv);

} // namespace vb::vbtool
