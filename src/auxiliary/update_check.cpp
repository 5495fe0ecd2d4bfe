/*
 * Keeps the update server's address and account in their own ini file and asks that server, over
 * Qt networking, whether a later version exists. RequestAddress vets the address first. Check then
 * sends one GET with the suite's proxy settings and optional basic authentication, and finish
 * turns the reply into an UpdateCheckResult through ParseManifest before passing it to the stored
 * callback. CheckAndWait runs Check inside a local event loop bounded by a timer, and
 * AdvGlowButtonUpdatesCheckNowClick builds the updates page's outcome from that result.
 */
#include "auxiliary/update_check.h"

#include "platform/folders.h"
#include "runtime/texts.h"
#include "vbbuf/vbbuf.h"

#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSettings>
#include <QTimer>
#include <QVersionNumber>

namespace vb::auxiliary
{

// ---- Settings ------------------------------------------------------------------------------

QString UpdateServerSettings::DefaultFile()
{
    return platform::ConfigFolder() + QStringLiteral("/update_server.ini");
}

UpdateServerSettings UpdateServerSettings::Load(const QString &iniFile)
{
    UpdateServerSettings s;
    QSettings ini(iniFile, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("UpdateServer"));
    s.address = ini.value(QStringLiteral("address")).toString().trimmed();
    s.account = ini.value(QStringLiteral("account")).toString();
    s.password = ini.value(QStringLiteral("password")).toString();
    bool ok = false;
    const int port = ini.value(QStringLiteral("port"), 0).toInt(&ok);
    // A port that is not a number or lies outside 0 to 65535 becomes 0, the scheme's default:
    // "70000" gives 0.
    s.port = ok && port >= 0 && port <= 65535 ? port : 0;
    return s;
}

bool UpdateServerSettings::Save(const QString &iniFile) const
{
    {
        QSettings ini(iniFile, QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("UpdateServer"));
        ini.setValue(QStringLiteral("address"), address);
        ini.setValue(QStringLiteral("account"), account);
        ini.setValue(QStringLiteral("password"), password);
        ini.setValue(QStringLiteral("port"), port);
        ini.endGroup();
        ini.sync();
        if (ini.status() != QSettings::NoError)
            return false;
    }
    // It holds a password: the user's own.
    return QFile::setPermissions(iniFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// ---- The check -----------------------------------------------------------------------------

TUpdateChecker::TUpdateChecker(
    UpdateServerSettings settings, QString currentVersion, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_currentVersion(std::move(currentVersion))
    , m_network(std::make_unique<QNetworkAccessManager>())
{
}

TUpdateChecker::~TUpdateChecker() = default;

UpdateCheckResult TUpdateChecker::ParseManifest(
    const QByteArray &text, const QString &currentVersion)
{
    UpdateCheckResult r;
    // Only the first kMaxManifestBytes are read. A line counts only when its '=' has a key before
    // it and it does not start with '#', and a key given twice keeps its last value.
    for (const QByteArray &raw : text.left(kMaxManifestBytes).split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || line.startsWith(QLatin1Char('#')))
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("version"))
            r.latestVersion = value;
        else if (key == QLatin1String("date"))
            r.latestDate = QDate::fromString(value, Qt::ISODate);
        else if (key == QLatin1String("checker-sha256") && value.size() == 64
            && QByteArray::fromHex(value.toLatin1()).size() == 32)
            r.checkerSha256 = value.toLower();
    }
    const QVersionNumber latest = QVersionNumber::fromString(r.latestVersion);
    // Both a parsable version and an ISO date are needed: "version=7.0.3" without a valid "date="
    // line gives ok false and the error text.
    if (latest.isNull() || !r.latestDate.isValid()) {
        r.error = QStringLiteral("the update server's answer names no version and date");
        return r;
    }
    r.ok = true;
    // The comparison uses version numbers rather than text, so "7.0.10" is later than "7.0.9".
    r.newVersionAvailable = latest > QVersionNumber::fromString(currentVersion);
    return r;
}

QUrl TUpdateChecker::RequestAddress(const UpdateServerSettings &settings, QString *error)
{
    // Strict parsing refuses a malformed address. Only http and https with a host are accepted,
    // and an empty address is refused before anything else.
    QUrl url(settings.address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (settings.address.isEmpty() || !url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        if (error)
            *error = QStringLiteral("no valid update server address is set");
        return {};
    }
    // The settings' port applies only when the address names none, so an explicit port in the
    // address always wins.
    if (url.port() < 0 && settings.port > 0)
        url.setPort(settings.port);
    const QHostAddress host(url.host());
    const bool local
        = url.host() == QLatin1String("localhost") || (!host.isNull() && host.isLoopback());
    // Plain http is allowed with an account or password only to localhost or a loopback address;
    // with neither set, any host may be asked over http.
    if (scheme == QLatin1String("http") && !local
        && !(settings.account.isEmpty() && settings.password.isEmpty())) {
        if (error)
            *error = QStringLiteral("the update server must use https to be sent the account");
        return {};
    }
    return url;
}

void TUpdateChecker::Check(std::function<void(const UpdateCheckResult &)> done)
{
    m_done = std::move(done);
    QString error;
    const QUrl url = RequestAddress(m_settings, &error);
    if (url.isEmpty()) {
        UpdateCheckResult r;
        r.error = error;
        // An invalid address is still reported through the event loop, on its next pass, so `done`
        // is never called from inside Check.
        QTimer::singleShot(0, this, [this, r] {
            if (auto d = std::move(m_done))
                d(r);
        });
        return;
    }
    const vbbuf::TProxySettingsRec proxy = vbbuf::GetProxySettings();
    // With use_proxy set but no server or no positive port, the manager keeps whatever proxy it
    // already had.
    if (proxy.use_proxy) {
        const QString server = QString::fromUtf16(proxy.server);
        const int port = QString::fromUtf16(proxy.port).toInt();
        if (!server.isEmpty() && port > 0)
            m_network->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, server, port,
                QString::fromUtf16(proxy.username), QString::fromUtf16(proxy.password)));
    } else {
        m_network->setProxy(QNetworkProxy::NoProxy);
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(30000);
    // This redirect policy refuses redirects from https to http, so the basic-authentication
    // header cannot follow a redirect into clear text.
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (!m_settings.account.isEmpty() || !m_settings.password.isEmpty())
        request.setRawHeader("Authorization",
            "Basic "
                + (m_settings.account + QLatin1Char(':') + m_settings.password)
                      .toUtf8()
                      .toBase64());
    QNetworkReply *reply = m_network->get(request);
    // Aborts a download that grows past the manifest limit; the abort ends in finished with an
    // error, which finish reports as unreachable.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxManifestBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
}

void TUpdateChecker::finish(QNetworkReply *reply)
{
    // deleteLater lets the reply outlive this call, since finish still reads its status, error and
    // body below.
    reply->deleteLater();
    UpdateCheckResult r;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        // 401 and 403 mean the account was refused. Any other failure shows the HTTP status, or
        // Qt's error text when the status is 0 because no HTTP answer came.
        r.error = status == 401 || status == 403
            ? QStringLiteral("the update server refused the account")
            : QStringLiteral("the update server could not be reached (%1)")
                  .arg(status ? QString::number(status) : reply->errorString());
    } else {
        r = ParseManifest(reply->read(kMaxManifestBytes), m_currentVersion);
    }
    // The callback is moved out of m_done before the call, so a cleared m_done (after a
    // CheckAndWait timeout) makes a late reply call nothing.
    if (auto d = std::move(m_done))
        d(r);
}

UpdateCheckResult TUpdateChecker::CheckAndWait(int timeoutMs)
{
    QEventLoop loop;
    UpdateCheckResult result;
    bool finished = false;
    Check([&](const UpdateCheckResult &r) {
        result = r;
        finished = true;
        loop.quit();
    });
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    // finished is still false at this point, because Check never calls `done` synchronously; the
    // test guards the loop all the same.
    if (!finished)
        loop.exec();
    if (!finished) {
        // The callback holds references to this function's locals, so it must be cleared before
        // returning. The abort that follows ends each pending reply, whose finish then finds no
        // callback.
        m_done = nullptr;
        const auto replies = m_network->findChildren<QNetworkReply *>();
        for (QNetworkReply *reply : replies)
            reply->abort();
        result.error = QStringLiteral("the update server did not answer in time");
    }
    return result;
}

QString TUpdateChecker::LatestVersionLabel(const QDate &date)
{
    // An invalid date fills the label's date field with an empty text.
    return runtime::Msgf(runtime::Text::VBLatestVersionDate,
        date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : QString());
}

UpdateCheckOutcome AdvGlowButtonUpdatesCheckNowClick(
    TUpdateChecker &checker, const std::function<void()> &startVersionChecker, int timeoutMs)
{
    UpdateCheckOutcome outcome;
    outcome.result = checker.CheckAndWait(timeoutMs);
    // A new version counts only with a usable answer; the label is filled even on failure, with an
    // empty date.
    outcome.newVersionAvailable = outcome.result.ok && outcome.result.newVersionAvailable;
    outcome.latestVersionLabel = TUpdateChecker::LatestVersionLabel(outcome.result.latestDate);
    if (outcome.newVersionAvailable && startVersionChecker)
        startVersionChecker();
    return outcome;
}

} // namespace vb::auxiliary
