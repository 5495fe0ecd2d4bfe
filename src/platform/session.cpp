/*
 * Builds the per-user, per-session names and the private session folder. SessionName cleans the
 * VERBARIUM_SESSION variable, and both SessionShmName and SessionDirOf build on it together with
 * the user id. SessionDirOf checks the suite folder under the runtime directory. When that folder
 * is refused, it switches to one under the user's cache location, then checks the session folder
 * inside. Any refusal yields an empty string.
 */
#include "platform/session.h"

#include "platform/folders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace vb::platform
{

namespace
{

// Session names go into file and shared-memory names: keep only harmless characters.
std::string Sanitised(const char *raw)
{
    std::string out;
    // Stops after 64 kept characters; a null pointer (variable unset) yields nothing, so "a b/c"
    // becomes "a_b_c".
    for (const char *p = raw; p && *p && out.size() < 64; ++p) {
        const char c = *p;
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '-' || c == '_';
        out += ok ? c : '_';
    }
    // Keeps the session name from ever being empty.
    return out.empty() ? std::string("default") : out;
}

} // namespace

std::string SessionName()
{
    return Sanitised(std::getenv("VERBARIUM_SESSION"));
}

std::string SessionShmName(const std::string &suffix)
{
    return "/verbarium7." + std::to_string(::getuid()) + "." + SessionName() + "." + suffix;
}

namespace
{

std::string SessionDirOf(bool create)
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string base = (runtime && *runtime) ? runtime : "/tmp";
    std::string suite = base + "/verbarium7-" + std::to_string(::getuid());
    struct stat st {
    };
    // Without create, a missing suite folder ends the lookup before any check or warning.
    if (!create && ::lstat(suite.c_str(), &st) != 0)
        return {}; // not made yet: no session folder either
    const std::string problem = PrivateFolderProblem(suite, create);
    if (!problem.empty()) {
        // The cache folder is the user's own, so every process of the user meets there.
        const QString cache
            = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        const std::string fallback = cache.isEmpty()
            ? std::string()
            : QFile::encodeName(cache + "/verbarium7").toStdString() + "/run-"
                + std::to_string(::getuid());
        const bool usable = !fallback.empty()
            && (!create || QDir().mkpath(QFile::decodeName(QByteArray::fromStdString(fallback))))
            && PrivateFolderProblem(fallback, create).empty();
        // Warns when creating, or when a lookup finds a usable fallback; a failed lookup stays
        // silent.
        if (create || usable)
            WarnOnce("Session folder " + suite + " " + problem + "; using "
                + (usable ? fallback : std::string("none")) + " instead.");
        if (!usable)
            return {};
        suite = fallback;
    }
    std::string session = suite + "/" + SessionName();
    // The session folder gets the same check but no fallback.
    if (!PrivateFolderProblem(session, create).empty())
        return {};
    // The trailing slash lets callers append file names directly.
    return session + "/";
}

} // namespace

std::string SessionDir()
{
    return SessionDirOf(true);
}

std::string ExistingSessionDir()
{
    return SessionDirOf(false);
}

} // namespace vb::platform
