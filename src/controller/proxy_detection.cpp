/*
 * Reads the current user's ProxyServer value from the registry and keeps the part after "http="
 * when there is one. A trailing ":digits" is split off as the port, with the rest as the host.
 * Both are written into the shared proxy settings, cut to 260 and 30 characters.
 */
#include "controller/proxy_detection.h"

#include "platform/registry.h"
#include "vbbuf/vbbuf.h"

namespace vb::controller
{

void StoreDetectedProxy()
{
    const platform::RegistryHive hive;
    QString proxy
        = hive.ReadString(platform::RegistryRoot::CurrentUser,
                  QStringLiteral(
                      "\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"),
                  QStringLiteral("ProxyServer"))
              .value_or(QString())
              .trimmed();
    const int http = proxy.indexOf(QLatin1String("http="));
    if (http >= 0)
        proxy = proxy.mid(http + 5);
    QString host, port;
    int i = proxy.size();
    while (i > 0 && proxy[i - 1].isDigit())
        --i;
    // "host:8080" gives host "host" and port "8080". A value with no colon before its trailing
    // digits, or no value at all, leaves both empty, and that clears the stored server and port.
    if (i > 0 && proxy[i - 1] == QLatin1Char(':')) {
        port = proxy.mid(i).trimmed();
        host = proxy.left(i - 1).trimmed();
    }
    auto rec = vbbuf::GetProxySettings();
    vbbuf::CopyToFixed(rec.server, host.left(260));
    vbbuf::CopyToFixed(rec.port, port.left(30));
    vbbuf::SetProxySettings(rec);
}

} // namespace vb::controller
