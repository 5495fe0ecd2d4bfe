#pragma once

// The settings file: reading it into the shared settings buffer at start and writing it
// from the buffer when the user saves all settings.

#include "settings/mem_ini_file.h"
#include "settings/settings_walk.h"

#include <QString>

#include <functional>

namespace vb::settings {

// Reports the settings file that cannot be found (the Controller shows FailedToFindIni).
void SetFailedToFindIniHandler(std::function<void(const QString &)> handler);

// The settings file's name: the executable's file name with extension ".ini".
QString IniFileBaseName();
// IniFileBaseName() in `folder`.
QString IniFileName(const QString &folder);

// Whether this program runs as a network installation; tests may replace the answer.
bool NetworkInstallation();
void SetNetworkInstallationForTesting(int answer); // -1 back to the system's answer

// Builds the settings file's path in `folder`, hands the folder to the buffer, makes the
// "interfaces" sub-folder and (re)opens `ini` on the file when it exists. Returns the path.
QString OpenSettingsFile(TMyMemIniFile &ini, const QString &fileName, const QString &folder);

// Reads the file into the buffer (reading = true) or writes the buffer to the file. False
// when reading a file that does not exist (the buffer is left as it was) or when the file
// cannot be written.
bool ReadWriteIni(const QString &fileName, bool reading);

// The same two directions over a snapshot instead of the live buffer.
bool ReadSettingsFileIntoImage(const QString &fileName, SettingsImage &image,
                               const WalkOptions &options, std::vector<WalkIssue> *issues = nullptr);
bool WriteSettingsFileFromImage(const QString &fileName, const SettingsImage &image,
                                const WalkOptions &options);

} // namespace vb::settings
