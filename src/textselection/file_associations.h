#pragma once

// File associations of the suite's own file kinds, per user: the registry hive's class keys
// (extension -> class "<EXT>_file" -> icon and open command), and the desktop's side, so that a
// suite file double-clicked in a file manager opens in the Controller, which passes it to its
// tool:
//   - a shared-mime-info package with the chosen kinds ($XDG_DATA_HOME/mime/packages/
//     verbarium7-associations.xml; the types are named as in the installed package:
//     application/x-verbarium7-<description>), then update-mime-database;
//   - a desktop entry for the Controller listing those types ($XDG_DATA_HOME/applications/
//     verbarium7-files.desktop, not shown in menus);
//   - that entry as the default application of each type (xdg-mime default).
// Clearing removes exactly what setting added: the kinds from the package and the entry (both
// files go with their last kind), and the default-application lines naming the entry.
#include "platform/registry.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace vb::textselection
{

struct AssociationEnvironment {
    QString data_home; // $XDG_DATA_HOME, else ~/.local/share
    QString config_home; // $XDG_CONFIG_HOME, else ~/.config
    QString controller_program; // the Controller's full path
    // The registry hive's file (empty: the user's own).
    QString hive_file;
    // Runs a program with arguments to its end; true when it exited with 0.
    std::function<bool(const QString &program, const QStringList &arguments)> run;
    static AssociationEnvironment Default();
};

inline constexpr const char *kAssociationsDesktopId = "verbarium7-files.desktop";

// "lst" -> "application/x-verbarium7-word-list"; empty for an extension that is not one of the
// suite's own kinds.
QString MimeTypeOfExtension(const QString &ext);
// The suite's own extensions (without dots), in list order.
QStringList SuiteFileExtensions();

struct AssociationOutcome {
    bool ok = false;
    QStringList extensions; // those handled
};

// Registers (set) or unregisters (clear) the extensions.
AssociationOutcome SetFileAssociations(const QStringList &extensions,
    const AssociationEnvironment &env = AssociationEnvironment::Default());
AssociationOutcome ClearFileAssociations(const QStringList &extensions,
    const AssociationEnvironment &env = AssociationEnvironment::Default());

} // namespace vb::textselection
