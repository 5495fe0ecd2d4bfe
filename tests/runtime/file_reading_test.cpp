// Whole-file reading that checks the kind of file before reading and never reads more than
// its cap, and the classification of data that arrives in pieces.
#include "runtime/byte_stream.h"
#include "runtime/file_contents.h"
#include "runtime/simple_user_text_file_reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vb::runtime;

namespace
{

// Writes data to path, creating or truncating the file. An ASSERT inside a void helper ends only
// this helper on failure, so the calling test carries on.
void WriteFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A reader subclass that records, in order, each item the base reader hands to AddIfFormatOK, so a
// test can see what a file yielded.
class Items : public TSimpleUserTextFileReader
{
public:
    QStringList items;

protected:
    void AddIfFormatOK(const QString &item) override { items << item; }
};

} // namespace

TEST(RegularFileReading, KindsAndCapsAreCheckedBeforeReading)
{
    QTemporaryDir dir;
    const QString text = dir.filePath("a.txt");
    // The text "twelve bytes" is exactly 12 bytes long, and the cap cases below rely on that size.
    WriteFile(text, "twelve bytes");
    const QString fifo = dir.filePath("pipe");
    // mkfifo returns 0 on success. Mode 0600 lets only this user open the pipe.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        const char *what;
        QString name;
        qint64 cap;
        FileReadStatus status;
    } cases[] = {
        { "regular file", text, 100, FileReadStatus::Ok },
        { "exactly the cap", text, 12, FileReadStatus::Ok },
        { "one byte over the cap", text, 11, FileReadStatus::TooLarge },
        { "missing", dir.filePath("none.txt"), 100, FileReadStatus::Missing },
        { "below a file", text + "/x", 100, FileReadStatus::Missing },
        { "empty name", QString(), 100, FileReadStatus::Missing },
        { "folder", dir.path(), 100, FileReadStatus::NotARegularFile },
        // A FIFO without a writer would block an ordinary open for ever.
        { "FIFO", fifo, 100, FileReadStatus::NotARegularFile },
        // A device has no size and no end: reading it whole never stops.
        { "endless device", "/dev/zero", qint64(1) << 31, FileReadStatus::NotARegularFile },
    };
    // Each case goes through three entry points: ReadRegularFile for the status, OpenRegularFile
    // for opening alone, and ReadWholeFile for the plain success flag.
    for (const Case &c : cases) {
        // The buffer is preset so the test can tell that a failing read leaves it as it was.
        QByteArray data = "untouched";
        EXPECT_EQ(ReadRegularFile(c.name, data, c.cap), c.status) << c.what;
        EXPECT_EQ(data, c.status == FileReadStatus::Ok ? "twelve bytes" : "untouched") << c.what;
        QFile f;
        // Opening does not look at the cap, so a file that is only too large still opens. Only the
        // kind and existence failures keep it shut.
        EXPECT_EQ(OpenRegularFile(c.name, f) == FileReadStatus::Ok,
            c.status == FileReadStatus::Ok || c.status == FileReadStatus::TooLarge)
            << c.what;
        // Only the returned flag is compared here, since data may still hold the value read
        // earlier.
        EXPECT_EQ(ReadWholeFile(c.name, data, c.cap), c.status == FileReadStatus::Ok) << c.what;
    }
    // Classifying a FIFO must return without blocking, and it reports unknown contents.
    EXPECT_EQ(FileContentsType(fifo, true), kFcUnknown);
    // The message for a refused kind names what the path is, here a FIFO.
    EXPECT_TRUE(FileReadProblem(fifo, FileReadStatus::NotARegularFile).contains("FIFO"));
}

TEST(RegularFileReading, StatedSizeIsNotTrusted)
{
    // Files of the system report no size: the cap holds on what is really read.
    const QString status_file = QStringLiteral("/proc/self/status");
    // The test is skipped on systems without a /proc file system.
    if (!QFile::exists(status_file))
        GTEST_SKIP() << "no /proc here";
    QByteArray data;
    // A 16-byte cap is far below the real content, so this read ends TooLarge. A 1 MiB cap is
    // enough to read it whole.
    EXPECT_EQ(ReadRegularFile(status_file, data, 16), FileReadStatus::TooLarge);
    EXPECT_EQ(ReadRegularFile(status_file, data, 1 << 20), FileReadStatus::Ok);
    // The buffer holds the real text, which begins with the Name: field.
    EXPECT_TRUE(data.startsWith("Name:"));
}

TEST(RegularFileReading, UnreadableFileNamesPermission)
{
    // Root reads every file, so the reading runs in a child process as an unprivileged user.
    QTemporaryDir dir;
    // The folder must be searchable by the unprivileged user, so that the read fails on the file
    // itself and not on the folder.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString secret = dir.filePath("secret.txt");
    WriteFile(secret, "hidden");
    // Mode 0 leaves no read permission for an unprivileged user.
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child drops to group and user 65534 only when it runs as root. Exit code 2 marks a
        // failed drop, 1 a wrong status and 0 a pass.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            _exit(2);
        QByteArray data;
        // _exit ends the forked copy without running atexit handlers or the test teardown it
        // inherited.
        _exit(ReadRegularFile(secret, data, 100) == FileReadStatus::NoPermission ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that ends by a signal fails here, instead of being read as an exit code.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(FileReadStatusText(FileReadStatus::NoPermission).contains("permission"));
}

TEST(StreamingClassification, PiecesGiveTheWholeBuffersVerdict)
{
    // 100 KiB of ASCII, which is longer than the 64 KiB that a quick check samples.
    QByteArray long_ascii(100 * 1024, 'a');
    const QByteArray long_utf8 = long_ascii + QString::fromUtf8("é").toUtf8();
    QByteArray zeros_late = long_ascii;
    // A zero byte at 80 KiB lies past the quick sample, so only a thorough check reaches it.
    zeros_late[80 * 1024] = '\0';
    const QByteArray samples[] = {
        "plain text\r\n",
        "\xEF\xBB\xBF" "caf\xC3\xA9",
        QByteArray("a\0b\0c\0d\0", 8),
        QByteArray("\x01\x02\x00\x00\x05", 5),
        "PK\x03\x04" "rest",
        long_ascii,
        long_utf8,
        zeros_late,
        QByteArray(64 * 1024, 'x'),
        QByteArray(),
    };
    for (const QByteArray &data : samples) {
        for (const bool thorough : { false, true }) {
            for (const qint64 piece : { qint64(1), qint64(1000), qint64(70000) }) {
                // Feeding one byte at a time is skipped for the samples over 70000 bytes. The
                // 1000- and 70000-byte pieces still cover them.
                if (piece == 1 && data.size() > 70000)
                    continue;
                StreamingContentsClassifier c(thorough);
                qint64 fed = 0;
                // Feeding stops as soon as the classifier has decided, which can be before the
                // data ends.
                while (fed < data.size() && !c.Decided()) {
                    const qint64 n = std::min<qint64>(piece, data.size() - fed);
                    c.Feed(data.constData() + fed, n);
                    fed += n;
                }
                // Verdict is told whether the input was cut short. Its answer must then match the
                // one-shot classification of the whole buffer.
                EXPECT_EQ(c.Verdict(fed < data.size()), FileBufferType(data, thorough))
                    << data.left(12).toHex().constData() << " size " << data.size()
                    << " thorough " << thorough << " piece " << piece;
                if (!thorough) {
                    EXPECT_LE(fed, 64 * 1024 + piece); // a quick test stops after its sample
                }
            }
        }
    }
}

TEST(UserTextReader, Utf8MarkIsReadAsUtf8AndFilesAreChecked)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("list.txt");
    // The file opens with the UTF-8 mark and has CRLF line ends. Its first line starts with ';'
    // and must yield nothing despite its comma. The second line splits at its comma into two
    // items.
    WriteFile(file, "\xEF\xBB\xBF; a comment, with a comma\r\ncaf\xC3\xA9,tea\r\n");
    Items reader;
    ASSERT_TRUE(reader.LoadedFromFile(file));
    EXPECT_EQ(reader.items, (QStringList { QString::fromUtf8("café"), "tea" }));
    Items device;
    // A device is refused by its kind, and LastReadStatus keeps the reason of the latest failed
    // load.
    EXPECT_FALSE(device.LoadedFromFile("/dev/zero"));
    EXPECT_EQ(device.LastReadStatus(), FileReadStatus::NotARegularFile);
    EXPECT_FALSE(device.LoadedFromFile(dir.filePath("none")));
    EXPECT_EQ(device.LastReadStatus(), FileReadStatus::Missing);
}
