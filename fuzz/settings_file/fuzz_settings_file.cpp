// Any bytes as a settings file: read through the walk, checked, written back and read again.
#include "settings/settings_walk.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vb::settings;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    WalkOptions opt;
    opt.user_folder = QStringLiteral("/nonexistent/user");
    TMyMemIniFile ini;
    ini.LoadFromBytes(bytes);
    SettingsImage image;
    std::vector<WalkIssue> issues;
    ReadImageFromIni(ini, image, opt, &issues);
    AddUnknownKeys(bytes, opt, issues);
    TMyMemIniFile out;
    WriteImageToIni(out, image, opt);
    TMyMemIniFile again;
    again.LoadFromBytes(out.ToBytes());
    SettingsImage second;
    ReadImageFromIni(again, second, opt);
    return 0;
}
