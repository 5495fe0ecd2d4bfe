#include "platform/registry.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "env_guard.h"

using vb::platform::RegistryHive;
using vb::platform::RegistryRoot;
using vb::test::EnvGuard;

namespace
{

constexpr RegistryRoot HKCU = RegistryRoot::CurrentUser;
const QString kInternet
    = QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");

} // namespace

TEST(RegistryHive, ValuesSurviveTheFileAndKeysIgnoreCase)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("sub/registry.ini");
    const QString awkward
        = QString::fromUtf8("a \"quoted\" C:\\path\nline2\ttab\x01 \xc3\xa9\xe4\xb8\xad");
    {
        RegistryHive hive(file);
        ASSERT_TRUE(hive.WriteString(HKCU, "Software\\Verbarium\\Tools", "Name", awkward));
        ASSERT_TRUE(hive.WriteString(HKCU, "Software\\Verbarium\\Tools", "", "the default"));
        ASSERT_TRUE(hive.WriteString(HKCU, "Software\\Verbarium\\Tools", "Empty", ""));
        ASSERT_TRUE(hive.WriteInteger(HKCU, "Software\\Verbarium\\Tools", "Count", -9000000000LL));
        ASSERT_TRUE(hive.CreateKey(RegistryRoot::LocalMachine, "Software\\Empty Key"));
    }
    RegistryHive again(file); // as another process would see it
    EXPECT_EQ(again.ReadString(HKCU, "\\SOFTWARE\\verbarium\\tools", "name"), awkward);
    EXPECT_EQ(again.ReadString(HKCU, "Software\\Verbarium\\Tools", ""), "the default");
    EXPECT_EQ(again.ReadString(HKCU, "Software\\Verbarium\\Tools", "Empty"), QString(""));
    EXPECT_EQ(again.ReadInteger(HKCU, "Software\\Verbarium\\Tools", "Count"), -9000000000LL);
    EXPECT_FALSE(again.ReadString(HKCU, "Software\\Verbarium\\Tools", "Count").has_value());
    EXPECT_FALSE(again.ReadInteger(HKCU, "Software\\Verbarium\\Tools", "Name").has_value());
    EXPECT_FALSE(again.ReadString(HKCU, "Software\\Verbarium\\Tools", "Missing").has_value());
    EXPECT_TRUE(again.KeyExists(RegistryRoot::LocalMachine, "software\\empty key"));
    EXPECT_FALSE(again.KeyExists(HKCU, "Software\\Empty Key"));
    EXPECT_EQ(again.SubKeys(HKCU, "Software"), QStringList { "Verbarium" }); // case as created
    EXPECT_EQ(again.ValueNames(HKCU, "Software\\Verbarium\\Tools").size(), 4);
    EXPECT_FALSE(again.CreateKey(HKCU, QStringLiteral("Bad\nName")));
    EXPECT_EQ(QFile(file).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
        QFileDevice::Permissions());
}

TEST(RegistryHive, DeleteTreeRemovesEverythingBelowAndClassesRootIsTheUsersClasses)
{
    QTemporaryDir dir;
    RegistryHive hive(dir.filePath("registry.ini"));
    ASSERT_TRUE(hive.WriteString(RegistryRoot::ClassesRoot, ".vbk", "", "VBK_file"));
    ASSERT_TRUE(hive.WriteString(
        RegistryRoot::ClassesRoot, "VBK_file\\shell\\open\\command", "", "verbarium7 \"%1\""));
    ASSERT_TRUE(hive.WriteInteger(RegistryRoot::ClassesRoot, "VBK_file\\DefaultIcon", "x", 1));
    EXPECT_EQ(hive.ReadString(HKCU, "Software\\Classes\\.vbk", ""), "VBK_file");

    EXPECT_FALSE(hive.DeleteKey(RegistryRoot::ClassesRoot, "VBK_file")); // has sub-keys
    ASSERT_TRUE(hive.DeleteValue(RegistryRoot::ClassesRoot, ".vbk", ""));
    EXPECT_FALSE(hive.ValueExists(RegistryRoot::ClassesRoot, ".vbk", ""));
    EXPECT_TRUE(hive.KeyExists(RegistryRoot::ClassesRoot, ".vbk"));
    EXPECT_FALSE(hive.DeleteValue(RegistryRoot::ClassesRoot, ".vbk", ""));

    ASSERT_TRUE(hive.DeleteTree(RegistryRoot::ClassesRoot, "vbk_FILE"));
    EXPECT_FALSE(hive.KeyExists(RegistryRoot::ClassesRoot, "VBK_file"));
    EXPECT_FALSE(hive.KeyExists(RegistryRoot::ClassesRoot, "VBK_file\\shell\\open\\command"));
    EXPECT_TRUE(hive.KeyExists(RegistryRoot::ClassesRoot, ".vbk"));
    EXPECT_FALSE(hive.DeleteTree(RegistryRoot::ClassesRoot, "VBK_file")); // already gone
    EXPECT_FALSE(hive.DeleteTree(RegistryRoot::ClassesRoot, "")); // the root stays
    ASSERT_TRUE(hive.DeleteKey(RegistryRoot::ClassesRoot, ".vbk"));
    EXPECT_TRUE(hive.SubKeys(RegistryRoot::ClassesRoot, "").isEmpty());
}

TEST(RegistryHive, ForeignOrDamagedFilesLoadNothingOrOnlyTheGoodLines)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("registry.ini");
    struct Case {
        const char *content;
        const char *key;
        const char *name;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        { "[HKEY_CURRENT_USER\\A]\n\"v\"=s:\"x\"\n", "A", "v", std::nullopt }, // no header
        { "VERBARIUM7-REGISTRY 1\n[HKEY_CURRENT_USER\\A]\n\"v\"=s:\"unterminated\n\"w\"=s:\"ok\"\n",
            "A", "w", QString("ok") },
        { "VERBARIUM7-REGISTRY 1\n[HKEY_CURRENT_USER\\A]\n\"v\"=s:\"bad \\q escape\"\n", "A", "v",
            std::nullopt },
        { "VERBARIUM7-REGISTRY 1\r\n[HKEY_CURRENT_USER\\A]\r\n\"v\"=s:\"crlf\"\r\n", "A", "v",
            QString("crlf") },
        { "VERBARIUM7-REGISTRY 1\n\"v\"=s:\"no key yet\"\n[]\n\"v\"=s:\"x\"\n", "", "v",
            std::nullopt },
        { "VERBARIUM7-REGISTRY 1\n[HKEY_CURRENT_USER\\A]\n\"v\"=s:\"\\x4\"\n", "A", "v",
            std::nullopt },
    };
    for (const Case &c : cases) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        RegistryHive hive(file);
        EXPECT_EQ(hive.ReadString(HKCU, c.key, c.name), c.expected) << c.content;
    }
    // A change rewrites the file in our own form.
    RegistryHive hive(file);
    ASSERT_TRUE(hive.WriteString(HKCU, "B", "v", "y"));
    EXPECT_EQ(hive.ReadString(HKCU, "B", "v"), QString("y"));
}

TEST(RegistryHive, ProxyServerFallsBackToTheEnvironmentWithoutCredentials)
{
    QTemporaryDir dir;
    RegistryHive hive(dir.filePath("registry.ini"));
    {
        EnvGuard lower("http_proxy", nullptr);
        EnvGuard upper("HTTP_PROXY", nullptr);
        EXPECT_FALSE(hive.ReadString(HKCU, kInternet, "ProxyServer").has_value());
    }
    {
        EnvGuard lower("http_proxy", "http://user:secret@proxy.example.org:3128/");
        EXPECT_EQ(
            hive.ReadString(HKCU, kInternet, "ProxyServer"), QString("proxy.example.org:3128"));
        EXPECT_FALSE(hive.ReadString(HKCU, kInternet, "OtherValue").has_value());
        EXPECT_FALSE(
            hive.ReadString(RegistryRoot::LocalMachine, kInternet, "ProxyServer").has_value());
        // What the hive holds wins.
        ASSERT_TRUE(hive.WriteString(HKCU, kInternet, "ProxyServer", "http=cache:8080"));
        EXPECT_EQ(hive.ReadString(HKCU, kInternet, "ProxyServer"), QString("http=cache:8080"));
        ASSERT_TRUE(hive.DeleteValue(HKCU, kInternet, "ProxyServer"));
    }
    {
        EnvGuard lower("http_proxy", nullptr);
        EnvGuard upper("HTTP_PROXY", "cache.local:8080");
        EXPECT_EQ(hive.ReadString(HKCU, kInternet, "ProxyServer"), QString("cache.local:8080"));
    }
}

TEST(RegistryHive, KeysTooDeepAreRefusedAndSkippedWhenReadFromAFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("registry.ini");
    {
        // A damaged file: one section a hundred thousand levels deep between two good ones.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("VERBARIUM7-REGISTRY 1\n[HKEY_CURRENT_USER\\A]\n\"v\"=i:1\n[HKEY_CURRENT_USER\\");
        for (int i = 0; i < 100000; ++i)
            f.write("d\\");
        f.write("d]\n\"deep\"=i:2\n[HKEY_CURRENT_USER\\B]\n\"w\"=i:3\n");
    }
    RegistryHive hive(file);
    EXPECT_EQ(hive.ReadInteger(HKCU, "A", "v"), 1);
    EXPECT_EQ(hive.ReadInteger(HKCU, "B", "w"), 3);
    EXPECT_FALSE(hive.KeyExists(HKCU, "d"));
    // A change rewrites the file without the deep section and keeps the rest.
    ASSERT_TRUE(hive.WriteInteger(HKCU, "C", "x", 4));
    EXPECT_EQ(hive.ReadInteger(HKCU, "A", "v"), 1);
    EXPECT_LT(QFileInfo(file).size(), 1000);

    // 512 levels with the root: the deepest key there can be.
    const QString fits = QStringList(511, QStringLiteral("k")).join(QLatin1Char('\\'));
    EXPECT_TRUE(hive.CreateKey(HKCU, fits));
    EXPECT_TRUE(hive.KeyExists(HKCU, fits));
    EXPECT_FALSE(hive.CreateKey(HKCU, fits + QStringLiteral("\\k")));
    EXPECT_FALSE(hive.lastError().isEmpty());
    EXPECT_FALSE(hive.WriteString(HKCU, fits + QStringLiteral("\\k"), "v", "x"));
    // The classes root starts three levels down, so it holds three levels fewer.
    const QString classes = QStringList(509, QStringLiteral("c")).join(QLatin1Char('\\'));
    EXPECT_TRUE(hive.CreateKey(RegistryRoot::ClassesRoot, classes));
    EXPECT_FALSE(hive.CreateKey(RegistryRoot::ClassesRoot, classes + QStringLiteral("\\c")));
}
