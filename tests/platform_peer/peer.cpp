// Second process for the platform tests. Modes (first argument):
//   receive            make a window, print "window <id>", then print "got <msg> <wParam> <lParam>"
//                      for every message; message 99 ends it after printing "count <n>"
//   send TARGET N      post N messages {1, i, 0} (i = 0..N-1) to TARGET, then {99,0,0}; print
//                      "posted <number accepted>"
//   post TARGET M W L  post one message and print "posted 1" or "posted 0"
//   instance PATH MAX  run the single-instance check for executable PATH with MaxInstances MAX
//                      from a fresh window; print "go <own>" or "giveway <previous>", then stay
//                      registered until a line arrives on standard input
#include "platform/single_instance.h"
#include "platform/window_messages.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>

using namespace vb::platform;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode == "receive") {
        MessageWindow window;
        if (!window.isValid()) {
            std::printf("error %s\n", qPrintable(window.errorString()));
            return 1;
        }
        std::printf("window %u\n", window.id());
        std::fflush(stdout);
        quint64 count = 0;
        QObject::connect(
            &window, &MessageWindow::messageReceived, [&](quint32 msg, quint32 w, quint32 l) {
                if (msg == 99) {
                    std::printf("count %llu\n", static_cast<unsigned long long>(count));
                    std::fflush(stdout);
                    app.quit();
                    return;
                }
                ++count;
                std::printf("got %u %u %u\n", msg, w, l);
            });
        return app.exec();
    }
    if (mode == "send" && args.size() >= 4) {
        const WindowId target = args[2].toUInt();
        const int n = args[3].toInt();
        int accepted = 0;
        for (int i = 0; i < n; ++i)
            accepted += PostWindowMessage(target, 1, static_cast<quint32>(i), 0) ? 1 : 0;
        PostWindowMessage(target, 99, 0, 0);
        FlushPostedMessages(10000);
        std::printf("posted %d\n", accepted);
        return 0;
    }
    if (mode == "post" && args.size() >= 6) {
        const bool ok = PostWindowMessage(
            args[2].toUInt(), args[3].toUInt(), args[4].toUInt(), args[5].toUInt());
        FlushPostedMessages(2000);
        std::printf("posted %d\n", ok ? 1 : 0);
        return 0;
    }
    if (mode == "instance" && args.size() >= 4) {
        MessageWindow window;
        TadpInstanceControl control(args[2].toStdString());
        control.MaxInstances = args[3].toUInt();
        WindowId previous = 0;
        control.OnMaxInstancesReached = [&](WindowId w) { previous = w; };
        if (!control.Loaded(window.id())) {
            std::printf("giveway %u\n", previous);
            return 0;
        }
        std::printf("go %u\n", window.id());
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
        return 0;
    }
    std::fprintf(stderr, "unknown mode\n");
    return 2;
}
