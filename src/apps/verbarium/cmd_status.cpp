// verbarium status: the state of the session's shared settings buffer.
#include "commands.h"

#include "platform/session.h"
#include "vbbuf/status.h"
#include "vbbuf/vbbuf.h"

#include <CLI/CLI.hpp>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <memory>

namespace vb::cli
{

// Exit 1 when the session has no buffer and 0 when it has one; --json switches either answer to a
// JSON object.
void AddStatusCommand(CLI::App &app, int &exitCode)
{
    auto *cmd = app.add_subcommand("status",
        "Show whether a Controller runs in this session, its open tools, the request "
        "text and the chosen texts of each tool");
    // The flag's target lives in a shared_ptr so it outlives this function until the callback
    // runs.
    auto json = std::make_shared<bool>(false);
    cmd->add_flag("--json", *json, "print one JSON object");
    cmd->callback([&exitCode, json] {
        const QString session = QString::fromStdString(vb::platform::SessionName());
        // Only look: a status query never creates a session's buffer.
        if (!vb::vbbuf::AttachExistingVbbuf()) {
            // Without a buffer, the JSON has only the session name and exists false, on one
            // compact line.
            if (*json) {
                QJsonObject o;
                o.insert(QStringLiteral("session"), session);
                o.insert(QStringLiteral("exists"), false);
                std::printf("%s\n", QJsonDocument(o).toJson(QJsonDocument::Compact).constData());
            } else {
                std::printf("No Verbarium Tools session \"%s\" exists.\n", qPrintable(session));
            }
            exitCode = 1;
            return;
        }
        if (*json) {
            // With a buffer, the object from StatusJson gains exists true and is printed indented.
            QJsonObject o = vb::vbbuf::StatusJson();
            o.insert(QStringLiteral("exists"), true);
            std::printf("%s", QJsonDocument(o).toJson(QJsonDocument::Indented).constData());
        } else {
            std::printf("%s", vb::vbbuf::StatusText().toUtf8().constData());
        }
        exitCode = 0;
    });
}

} // namespace vb::cli
