// vbbuf_probe: a second process for the settings-buffer tests.
//   vbbuf_probe get-folder            prints the user read/write folder
//   vbbuf_probe set-folder TEXT       stores it
//   vbbuf_probe get-shell             prints the registered shell window
//   vbbuf_probe set-request TEXT      stores a request (the shell gets message 5724)
//   vbbuf_probe die-holding-lock      takes the buffer's lock and exits without releasing it
#include "platform/window_messages.h"
#include "vbbuf/buffer_data.h"
#include "vbbuf/vbbuf.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace vb::vbbuf;

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const char *cmd = argv[1];
    const QString arg = argc > 2 ? QString::fromUtf8(argv[2]) : QString();
    if (!SetupVbbufSharing())
        return 3;
    if (std::strcmp(cmd, "get-folder") == 0) {
        std::printf("%s\n", GetUserReadWriteFolder().toUtf8().constData());
    } else if (std::strcmp(cmd, "set-folder") == 0) {
        SetUserReadWriteFolder(arg);
    } else if (std::strcmp(cmd, "get-shell") == 0) {
        std::printf("%u\n", GetShellWnd());
    } else if (std::strcmp(cmd, "set-request") == 0) {
        SetMyTempFilename(arg, true);
        vb::platform::FlushPostedMessages(2000);
    } else if (std::strcmp(cmd, "die-holding-lock") == 0) {
        new detail::Lock; // never released
        ::_exit(0);
    } else {
        return 2;
    }
    std::fflush(stdout);
    return 0;
}
