#pragma once
// Reading a settings file the way the Controller does at start (over the buffer's defaults),
// for the subcommands that take one, without touching the settings of a running suite.
#include "settings/settings_image.h"
#include "settings/settings_walk.h"

#include <QString>
#include <vector>

namespace vb::cli {

// The buffer's defaults, taken from a private buffer of this process's own.
settings::SettingsImage FactoryImage();

// The user's folder: the one recorded by the Controller, else the documents folder.
QString UserFolder();

settings::WalkOptions OptionsFor(const QString &file);

// Reads `file` over the defaults; false (with a message naming `command` and what was wrong)
// when it cannot be read, is empty or holds no setting at all. `fileBytes` receives the
// bytes read.
bool ReadOverDefaults(const char *command, const QString &file, settings::SettingsImage &image,
                      std::vector<settings::WalkIssue> *issues = nullptr,
                      QByteArray *fileBytes = nullptr);

// For its lifetime this process uses a settings buffer of its own, holding the defaults and
// then `image` when given; the shared buffer of a running suite is left alone.
class PrivateSettingsBuffer {
public:
    explicit PrivateSettingsBuffer(const settings::SettingsImage *image = nullptr);
    ~PrivateSettingsBuffer();
    PrivateSettingsBuffer(const PrivateSettingsBuffer &) = delete;
    PrivateSettingsBuffer &operator=(const PrivateSettingsBuffer &) = delete;

private:
    QByteArray m_oldSession;
    bool m_hadSession;
};

} // namespace vb::cli
