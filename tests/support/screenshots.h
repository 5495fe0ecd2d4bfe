#pragma once

// Pictures of windows for people to look at (`make screenshots`): written only when
// VB_SCREENSHOT_DIR names the folder to write to.

#include <QDir>
#include <QString>
#include <QWidget>

namespace vb::test
{

inline QString screenshotDir()
{
    return qEnvironmentVariable("VB_SCREENSHOT_DIR");
}

// Saves a picture of `w` as `name` (a PNG file name) in the screenshot folder.
inline bool save(QWidget &w, const QString &name)
{
    QDir().mkpath(screenshotDir());
    return w.grab().save(screenshotDir() + QLatin1Char('/') + name);
}

} // namespace vb::test
