#include "test_session.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// `verbarium tags` in a private session and temporary folder: compile writes the swap file
// the Load button writes and prints the report; show prints it back.
TEST(TagsCommand, CompileAndShow)
{
    const QString exe = QStringLiteral(VB_BIN_DIR "/verbarium");
    if (!QFileInfo(exe).isExecutable())
        GTEST_SKIP() << "verbarium is not built";
    vb::test::TestSession session;
    QTemporaryDir tmp;
    QFile tag(tmp.filePath("keep.tag"));
    ASSERT_TRUE(tag.open(QIODevice::WriteOnly));
    tag.write("<p>, </p>, <q> /colour=\"red on yellow\"\n");
    tag.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", tmp.path());
    const auto run = [&](const QStringList &args, QString *out) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(exe, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        *out = QString::fromLocal8Bit(p.readAllStandardOutput());
        return p.exitCode();
    };
    QString out;
    ASSERT_EQ(run({ "tags", "compile", "keep", tag.fileName() }, &out), 0) << out.toStdString();
    EXPECT_TRUE(out.startsWith("Tag file: 3 entries found\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("\"<p>\"\t (on; off = </p>)\n"));
    const int at = out.indexOf("written ");
    ASSERT_GE(at, 0);
    const QString swap = out.mid(at + 8).trimmed();
    EXPECT_TRUE(swap.startsWith(tmp.path()));
    EXPECT_TRUE(swap.endsWith("/tags_to_keep.dat"));
    ASSERT_EQ(run({ "tags", "show", swap }, &out), 0);
    EXPECT_TRUE(out.contains("2\t<q>\tunique\tpartner -1\tcolour 0000ff on 00ffff"))
        << out.toStdString();
    EXPECT_EQ(run({ "tags", "compile", "keep", tmp.filePath("missing.tag") }, &out), 1);
    EXPECT_EQ(run({ "tags", "compile", "sideways", tag.fileName() }, &out), 2);
}
