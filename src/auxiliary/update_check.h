#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace vb::auxiliary
{

// Where the update check asks. These are settings, never written in code: the shared settings
// buffer has no record for them, so they live in a small ini file of their own
// ("update_server.ini" in the suite's configuration folder, readable by the user only).
//
//   [UpdateServer]
//   address=https://updates.example.org/verbarium7/latest.txt
//   account=...
//   password=...
//   port=0            ; used only when the address names no port (0: the scheme's default)
struct UpdateServerSettings {
    QString address;
    QString account;
    QString password;
    int port = 0;

    static QString DefaultFile();
    static UpdateServerSettings Load(const QString &iniFile = DefaultFile());
    bool Save(const QString &iniFile = DefaultFile()) const;
};

// The answer of the update server.
struct UpdateCheckResult {
    bool ok = false; // the server answered with a usable manifest
    bool newVersionAvailable = false; // its version is later than ours
    QString latestVersion;
    QDate latestDate;
    // SHA-256 (64 hex digits, lower case) of the version checker that goes with the latest
    // version; empty when the manifest names none (the checker is then never started).
    QString checkerSha256;
    QString error; // why there is no answer; never contains the password
};

// Asks the update server whether a later version exists. The server answers a GET of the
// address with a small text manifest of "key=value" lines:
//
//   version=7.0.3
//   date=2026-11-30
//   checker-sha256=<64 hex digits of the version checker program>
//
// The account and password go with the request as HTTP basic authentication, and only over
// https (or to this computer itself), never in clear text across a network.
class TUpdateChecker : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kMaxManifestBytes = 64 * 1024;

    TUpdateChecker(
        UpdateServerSettings settings, QString currentVersion, QObject *parent = nullptr);
    ~TUpdateChecker() override;

    // Starts the check; `done` is called once, from the event loop.
    void Check(std::function<void(const UpdateCheckResult &)> done);
    // Checks and waits, keeping the event loop running, for at most `timeoutMs`.
    UpdateCheckResult CheckAndWait(int timeoutMs = 30000);

    // The manifest's meaning for a program of version `currentVersion`.
    static UpdateCheckResult ParseManifest(const QByteArray &text, const QString &currentVersion);
    // The request's address, or an error text when it may not be asked.
    static QUrl RequestAddress(const UpdateServerSettings &settings, QString *error);

    // The text of the latest-version label for a date (short date format).
    static QString LatestVersionLabel(const QDate &date);

private:
    void finish(QNetworkReply *reply);

    UpdateServerSettings m_settings;
    QString m_currentVersion;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::function<void(const UpdateCheckResult &)> m_done;
};

// "check now" on the updates page: asks, remembers the answer, starts the version checker
// when a later version exists, and gives the latest-version label its text.
struct UpdateCheckOutcome {
    bool newVersionAvailable = false;
    QString latestVersionLabel;
    UpdateCheckResult result;
};
UpdateCheckOutcome AdvGlowButtonUpdatesCheckNowClick(TUpdateChecker &checker,
    const std::function<void()> &startVersionChecker, int timeoutMs = 30000);

} // namespace vb::auxiliary
