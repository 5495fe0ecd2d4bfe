/*
 * Lets subcommands read a settings file the way the Controller does without touching a running
 * suite. PrivateSettingsBuffer switches VERBARIUM_SESSION to a name of this process and fills a
 * buffer there with defaults. ReadOverDefaults checks the file, takes a factory image from such a
 * buffer, then lays the file's settings over it. Destroying the buffer unlinks it and restores the
 * previous session variable.
 */
#include "settings_over_defaults.h"

#include "settings/settings_file.h"
#include "settings/settings_persistence.h"
#include "vbbuf/vbbuf.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

namespace vb::cli {

PrivateSettingsBuffer::PrivateSettingsBuffer(const settings::SettingsImage *image)
    : m_oldSession(qgetenv("VERBARIUM_SESSION"))
    , m_hadSession(qEnvironmentVariableIsSet("VERBARIUM_SESSION"))
{
    // Sharing is detached before the variable changes and set up again under the new name, such as
    // "private-4321" for process 4321.
    vbbuf::DetachVbbufSharing();
    qputenv("VERBARIUM_SESSION", "private-" + QByteArray::number(getpid()));
    vbbuf::SetupVbbufSharing();
    vbbuf::SetAllDefaults();
    if (image)
        settings::ImageToBuffer(*image);
}

PrivateSettingsBuffer::~PrivateSettingsBuffer()
{
    vbbuf::UnlinkVbbuf();
    vbbuf::DetachVbbufSharing();
    // A variable that was set but empty is restored as such; one that was absent is removed again.
    if (m_hadSession)
        qputenv("VERBARIUM_SESSION", m_oldSession);
    else
        qunsetenv("VERBARIUM_SESSION");
}

settings::SettingsImage FactoryImage()
{
    // The private buffer lives only until the image has been taken from it.
    PrivateSettingsBuffer defaults;
    return settings::ImageFromBuffer();
}

QString UserFolder()
{
    const QString recorded = settings::Get_Ini_Folder();
    if (!recorded.isEmpty() && QFileInfo(recorded).isDir())
        return recorded;
    return vbbuf::GetMyDocumentsVerbarFolder();
}

settings::WalkOptions OptionsFor(const QString &file)
{
    settings::WalkOptions opt;
    opt.user_folder = QFileInfo(file).absolutePath();
    return opt;
}

bool ReadOverDefaults(const char *command, const QString &file, settings::SettingsImage &image,
                      std::vector<settings::WalkIssue> *issues, QByteArray *fileBytes)
{
    if (!QFileInfo(file).isFile()) {
        std::fprintf(stderr, "verbarium %s: cannot find the settings file \"%s\"\n", command,
                     qPrintable(file));
        return false;
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "verbarium %s: cannot read the settings file \"%s\": %s\n", command,
                     qPrintable(file), qPrintable(f.errorString()));
        return false;
    }
    // At most kMaxBytes are read. The bytes are checked before defaults are built, so `image` and
    // `fileBytes` change only on success.
    const QByteArray bytes = f.read(settings::TMyMemIniFile::kMaxBytes);
    if (f.error() != QFileDevice::NoError) {
        std::fprintf(stderr, "verbarium %s: cannot read the settings file \"%s\": %s\n", command,
                     qPrintable(file), qPrintable(f.errorString()));
        return false;
    }
    const settings::WalkOptions options = OptionsFor(file);
    const QString problem = settings::SettingsFileProblem(bytes, options);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "verbarium %s: the settings file \"%s\" %s\n", command,
                     qPrintable(file), qPrintable(problem));
        return false;
    }
    image = FactoryImage();
    settings::TMyMemIniFile ini;
    ini.LoadFromBytes(bytes);
    settings::ReadImageFromIni(ini, image, options, issues);
    if (fileBytes)
        *fileBytes = bytes;
    return true;
}

} // namespace vb::cli
