#include "platform/session.h"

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
    for (const char *p = raw; p && *p && out.size() < 64; ++p) {
        const char c = *p;
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '-' || c == '_';
        out += ok ? c : '_';
    }
    return out.empty() ? std::string("default") : out;
}

// Creates path with mode 0700 when missing; true when it is a folder of ours that nobody
// else can enter.
bool PrivateFolder(const std::string &path)
{
    ::mkdir(path.c_str(), 0700);
    struct stat st {
    };
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
        return false;
    return true;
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

std::string SessionDir()
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string base = (runtime && *runtime) ? runtime : "/tmp";
    std::string suite = base + "/verbarium7-" + std::to_string(::getuid());
    if (!PrivateFolder(suite))
        return {};
    std::string session = suite + "/" + SessionName();
    if (!PrivateFolder(session))
        return {};
    return session + "/";
}

} // namespace vb::platform
