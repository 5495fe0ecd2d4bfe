/*
 * Tests two parts of the auxiliary code: the list that pairs saved media file names with the
 * addresses they came from, and the check for a newer release. The list tests go through StartUp,
 * Add and ShutDown, then load the written file into a fresh list to see what survives once files
 * on disk are deleted, and end with ClearDownloads. The update tests start a private session and a
 * TinyHttpServer on loopback. They point TUpdateChecker at it and check the outcome, the request
 * line and authorisation header the server saw, and the failures for a refused login or a body
 * that is no manifest.
 */
#include "auxiliary/downloads_list.h"
#include "auxiliary/update_check.h"

#include "test_session.h"
#include "vbbuf/vbbuf.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vb::auxiliary;

namespace
{

void touch(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("m");
}

QString read(const QString &path)
{
    QFile f(path);
    // Latin-1 is enough, since the checks below look only at ASCII text.
    f.open(QIODevice::ReadOnly);
    return QString::fromLatin1(f.readAll());
}

} // namespace

TEST(DownloadsList, LinesAndLookups)
{
    // The trailing slash is dropped from the folder. Add lowercases the file name but keeps the
    // address as given, and lookup by address is case-sensitive: "clip%201" finds nothing.
    TDownLoadsList list("/opt/prog/");
    EXPECT_EQ(list.fSaveFolder, "/opt/prog");
    EXPECT_EQ(list.fFilename, "downloaded_media_files.txt");
    list.Add("Clip One.MP4", "https://media.example.org/Clip%201.mp4");
    EXPECT_TRUE(list.fModified);
    EXPECT_EQ(list.at(0), "clip one.mp4 -> https://media.example.org/Clip%201.mp4");
    EXPECT_EQ(list.AlreadyDownloaded("https://media.example.org/Clip%201.mp4"), "clip one.mp4");
    EXPECT_EQ(list.AlreadyDownloaded("https://media.example.org/clip%201.mp4"), "");
    EXPECT_EQ(list.AlreadyDownloaded(""), "");
    // A line without the separator has neither part.
    EXPECT_EQ(TDownLoadsList::FileFromURL("no separator here"), "");
    EXPECT_EQ(TDownLoadsList::URLFromFile("no separator here"), "");
    EXPECT_EQ(TDownLoadsList::URLFromFile(" a.wav  ->  http://x/a.wav "), "http://x/a.wav");
    EXPECT_EQ(TDownLoadsList::FileFromURL(" -> http://x"), "");
}

TEST(DownloadsList, LifeCycleLoadSaveAndClear)
{
    QTemporaryDir dir;
    touch(dir.filePath("kept.wav"));
    touch(dir.filePath("gone.wav"));
    TDownLoadsList list;
    // StartUp accepts the folder with or without the trailing slash; the later calls pass it
    // without.
    list.StartUp(dir.path() + "/");
    EXPECT_TRUE(list.isEmpty());
    // Nothing was added or loaded, so ShutDown succeeds without writing, and the file must not
    // exist afterwards.
    EXPECT_TRUE(list.ShutDown()); // unchanged: nothing written
    EXPECT_FALSE(QFile::exists(list.FullFileName()));

    list.Add("kept.wav", "http://m/kept.wav");
    list.Add("gone.wav", "http://m/gone.wav");
    list.Add("orphan.wav", "");
    ASSERT_TRUE(list.ShutDown());
    const QString text = read(list.FullFileName());
    EXPECT_TRUE(
        text.startsWith("; VERBARIUM TOOLS\r\n; DOWNLOADED MEDIA FILES\r\n"
                        "; syntax is filename -> URL\r\n; Use ; or [ to start a comment line\r\n"));
    // Entries follow a blank line after the four header lines, and every line ends in CRLF.
    EXPECT_TRUE(text.contains("\r\n\r\nkept.wav -> http://m/kept.wav\r\n"));

    // The medium of one entry is deleted: its address stays without a file, so it can be
    // removed; an entry with neither goes.
    QFile::remove(dir.filePath("gone.wav"));
    QFile::remove(dir.filePath("orphan.wav"));
    TDownLoadsList again;
    again.StartUp(dir.path());
    ASSERT_EQ(again.size(), 2);
    // On reload, the entry whose file is gone keeps its address with an empty file part, and the
    // orphan, which has neither, is dropped: 3 entries become 2. The load still leaves fModified
    // false.
    EXPECT_EQ(again.at(1), " -> http://m/gone.wav");
    EXPECT_FALSE(again.fModified);
    // Only entries with no file on disk are removed by address, so the first call keeps its entry.
    again.RemoveFilelessURL("http://m/kept.wav"); // has its file: stays
    again.RemoveFilelessURL("http://m/gone.wav");
    EXPECT_EQ(again.size(), 1);

    // Clearing: only with a yes; the entries stay, the file goes, nothing is written back.
    again.fModified = true;
    // The callback decides. When it answers no, ClearDownloads returns false and the file stays.
    EXPECT_FALSE(again.ClearDownloads([](const QString &) { return false; }));
    EXPECT_TRUE(QFile::exists(again.FullFileName()));
    QString asked;
    EXPECT_TRUE(again.ClearDownloads([&](const QString &name) {
        asked = name;
        return true;
    }));
    EXPECT_EQ(asked, again.FullFileName());
    EXPECT_FALSE(QFile::exists(again.FullFileName()));
    EXPECT_EQ(again.size(), 1);
    // A confirmed clear deletes the file, passes its full name to the callback and resets
    // fModified, but keeps the entries in memory. So the following ShutDown writes nothing back.
    EXPECT_FALSE(again.fModified);
    EXPECT_TRUE(again.ShutDown());
    EXPECT_FALSE(QFile::exists(again.FullFileName()));
}

TEST(DownloadsList, MediaSavedWithCapitalsStillCount)
{
    QTemporaryDir dir;
    touch(dir.filePath("Interview.MP3"));
    TDownLoadsList list;
    list.StartUp(dir.path());
    list.Add("Interview.MP3", "http://m/i.mp3");
    ASSERT_TRUE(list.ShutDown());
    TDownLoadsList again;
    again.StartUp(dir.path());
    // The name was stored in lower case while the file on disk keeps its capitals. The reloaded
    // entry still counts, so the existence check on load does not depend on case.
    EXPECT_EQ(again.AlreadyDownloaded("http://m/i.mp3"), "interview.mp3");
}

namespace
{

// A one-page HTTP server on loopback: answers every request with `status` and `body`, and
// keeps the last request it saw.
class TinyHttpServer
{
public:
    // status and body may be changed between requests; lastRequest is overwritten by each complete
    // request.
    QByteArray status = "200 OK";
    QByteArray body;
    QByteArray lastRequest;

    TinyHttpServer()
    {
        // Port 0 lets the system choose a free port, which address() reads back from the server.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // Data arrives in pieces, so each socket's bytes are gathered until the blank
                    // line that ends the headers. A GET has no body, so the reply can go out at
                    // that point.
                    m_pending[socket] += socket->readAll();
                    if (!m_pending[socket].contains("\r\n\r\n"))
                        return;
                    lastRequest = m_pending[socket];
                    // Content-Length and Connection: close let the client see the end of the
                    // reply, and disconnecting then lets the deleteLater below free the socket.
                    socket->write("HTTP/1.1 " + status
                        + "\r\nContent-Type: text/plain\r\n"
                          "Content-Length: "
                        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString address() const
    {
        return QStringLiteral("http://127.0.0.1:%1/verbarium7/latest.txt")
            .arg(m_server.serverPort());
    }

private:
    QTcpServer m_server;
    std::map<QTcpSocket *, QByteArray> m_pending;
};

} // namespace

TEST(UpdateCheck, AnswersFromALoopbackServer)
{
    // The check reads the proxy settings from the buffer of a private session.
    vb::test::TestSession session;
    vb::vbbuf::DetachVbbufSharing();
    TinyHttpServer server;
    server.body = "# latest release\nversion=7.1.0\ndate=2026-11-30\n";
    UpdateServerSettings settings;
    settings.address = server.address();
    settings.account = "vb-updates-account";
    settings.password = "s3cret";
    // The installed version is older than the one in the manifest, so an update is expected.
    TUpdateChecker checker(settings, "7.0.0");
    int started = 0;
    const UpdateCheckOutcome outcome = AdvGlowButtonUpdatesCheckNowClick(
        checker, [&] { ++started; }, 10000);
    ASSERT_TRUE(outcome.result.ok) << qPrintable(outcome.result.error);
    EXPECT_TRUE(outcome.newVersionAvailable);
    EXPECT_EQ(outcome.result.latestDate, QDate(2026, 11, 30));
    EXPECT_EQ(started, 1);
    EXPECT_EQ(outcome.latestVersionLabel, TUpdateChecker::LatestVersionLabel(QDate(2026, 11, 30)));
    EXPECT_TRUE(server.lastRequest.startsWith("GET /verbarium7/latest.txt"));
    // The header carries the account and password joined by a colon and base64-encoded, as HTTP
    // Basic authentication does.
    EXPECT_TRUE(server.lastRequest.contains(
        "Authorization: Basic " + QByteArray("vb-updates-account:s3cret").toBase64()));

    // The same version: no, with the date still shown, and no version checker.
    TUpdateChecker same(settings, "7.1.0");
    const UpdateCheckOutcome none = AdvGlowButtonUpdatesCheckNowClick(
        same, [&] { ++started; }, 10000);
    EXPECT_TRUE(none.result.ok);
    EXPECT_FALSE(none.newVersionAvailable);
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(none.latestVersionLabel.isEmpty());

    server.status = "401 Unauthorized";
    const UpdateCheckResult refused = TUpdateChecker(settings, "7.0.0").CheckAndWait(10000);
    EXPECT_FALSE(refused.ok);
    // A 401 fails the check, and its error text must not contain the password.
    EXPECT_FALSE(refused.error.contains("s3cret"));

    server.status = "200 OK";
    server.body = "<html>not a manifest</html>";
    // A body without version and date lines fails as well.
    EXPECT_FALSE(TUpdateChecker(settings, "7.0.0").CheckAndWait(10000).ok);
    vb::vbbuf::DetachVbbufSharing();
}

TEST(UpdateCheck, AddressesAndSettings)
{
    QString error;
    UpdateServerSettings s;
    EXPECT_TRUE(TUpdateChecker::RequestAddress(s, &error).isEmpty()); // nothing set
    s.address = "ftp://files.example.org/latest.txt";
    // An empty address and a non-HTTP scheme both give an empty URL.
    EXPECT_TRUE(TUpdateChecker::RequestAddress(s, &error).isEmpty());
    // An account never travels in clear text across a network.
    s.address = "http://updates.example.org/latest.txt";
    s.account = "a";
    // Plain http with an account is refused, and the error text names https.
    EXPECT_TRUE(TUpdateChecker::RequestAddress(s, &error).isEmpty());
    EXPECT_TRUE(error.contains("https"));
    s.address = "https://updates.example.org/latest.txt";
    s.port = 8443;
    // The port setting applies when the address has none. A port written in the address, 9000,
    // beats the setting of 8443.
    EXPECT_EQ(TUpdateChecker::RequestAddress(s, &error).port(), 8443);
    s.address = "https://updates.example.org:9000/latest.txt";
    EXPECT_EQ(TUpdateChecker::RequestAddress(s, &error).port(), 9000);

    QTemporaryDir dir;
    const QString ini = dir.filePath("update_server.ini");
    s.password = "pw";
    ASSERT_TRUE(s.Save(ini));
    // The saved file must be unreadable by group and others, since it holds the password.
    EXPECT_EQ(QFile::permissions(ini) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    const UpdateServerSettings back = UpdateServerSettings::Load(ini);
    EXPECT_EQ(back.address, s.address);
    EXPECT_EQ(back.account, "a");
    EXPECT_EQ(back.password, "pw");
    EXPECT_EQ(back.port, 8443);

    const UpdateCheckResult older
        = TUpdateChecker::ParseManifest("version=6.9\ndate=2020-01-02", "7.0.0");
    EXPECT_TRUE(older.ok);
    EXPECT_FALSE(older.newVersionAvailable);
    EXPECT_FALSE(TUpdateChecker::ParseManifest("version=7.2\ndate=yesterday", "7.0.0").ok);
}
