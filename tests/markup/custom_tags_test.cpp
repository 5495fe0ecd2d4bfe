/*
 * Checks that TCustomTagList saves tag sets as a CRLF-terminated XML file in its folder and reads
 * them back, and how the reader treats damaged or unusual files. The list uses a TEntityRecList to
 * encode and decode text in the file, so each fixture wires one in before any read or save. In
 * ReadingRules the file is written after the list exists, so its content is read when the list is
 * first queried.
 */
#include "markup/custom_tags.h"
#include "markup/entities.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vb::markup;

namespace
{

// Builds a set with the fields the tests compare; fields not set stay empty, and the default flag
// uses the list's own yes and no words.
TCustomTagArray MakeSet(const QString &name, bool isDefault)
{
    TCustomTagArray set;
    set[tct_name] = name;
    set[tct_default] = isDefault ? CustomTagYesWord() : CustomTagNoWord();
    set[tct_tag_file] = "keep.tag";
    set[tct_ignore_string] = "<*>";
    set[tct_section_end] = "end";
    return set;
}

struct Fixture {
    QTemporaryDir dir;
    TEntityRecList entities;
    // Declared after dir and entities, so the folder path exists when the list is constructed.
    TCustomTagList list { dir.path() };
    Fixture() { list.setEntityList(&entities); }
    void writeFile(const QByteArray &bytes)
    {
        QFile f(list.FileName());
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
};

} // namespace

TEST(CustomTags, WrittenLayoutAndReadBack)
{
    Fixture fx;
    EXPECT_EQ(fx.list.DefaultOfNLoadedCustomTagSets(), -1); // no file
    fx.list.Add(MakeSet("First", false));
    fx.list.Add(MakeSet(QString::fromUtf8("Zweite \u0416"), true));
    ASSERT_TRUE(fx.list.SavedToText());
    // The encoded ignore string checked below relies on these defaults: <, * and > become &lt;,
    // &ast; and &gt;.
    EXPECT_EQ(fx.entities.Count(), 3); // defaults given for encoding

    QFile f(fx.list.FileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const QByteArray head = "<?xml version=\"1.0\"?>\r\n<Verbar_custom_tags>\r\n\t<tagset>\r\n"
                            "\t\t<name>First</name>\r\n\t\t<default>no</default>\r\n"
                            "\t\t<tag_file>keep.tag</tag_file>\r\n"
                            "\t\t<tag_exclude_file></tag_exclude_file>\r\n";
    EXPECT_TRUE(bytes.startsWith(head)) << bytes.left(200).toStdString();
    EXPECT_TRUE(bytes.contains("\t\t<ignore_string>&lt;&ast;&gt;</ignore_string>\r\n"));
    // U+0416 is written as the decimal reference &#1046;, since 0x416 is 1046.
    EXPECT_TRUE(bytes.contains("<name>Zweite &#1046;</name>"));
    EXPECT_TRUE(bytes.endsWith("\t</tagset>\r\n</Verbar_custom_tags>\r\n"));

    TCustomTagList back(fx.dir.path());
    back.setEntityList(&fx.entities);
    // Only the second set is marked default, so index 1 is reported.
    EXPECT_EQ(back.DefaultOfNLoadedCustomTagSets(), 1);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Set(0), fx.list.Set(0));
    EXPECT_EQ(back.Set(1), fx.list.Set(1));
    // An index past the end yields an empty set rather than failing.
    EXPECT_EQ(back.Set(2), TCustomTagArray {});

    back.ClearDefaultsExcept(1);
    EXPECT_EQ(back.Set(1)[tct_default], CustomTagNoWord());
}

TEST(CustomTags, ReadingRules)
{
    // Each case writes raw file content, then checks the default index and every field of every
    // set read; fields not listed must be empty.
    const struct {
        const char *name;
        const char *file;
        int defaultIndex;
        std::vector<std::vector<std::pair<TCustomtagtype, const char *>>> sets;
    } cases[] = {
        { "two defaults: the first wins",
            "<tagset><name>a</name><default>yes</default></tagset>"
            "<tagset><name>b</name><default>yes</default></tagset>",
            0,
            { { { tct_name, "a" }, { tct_default, "yes" } },
                { { tct_name, "b" }, { tct_default, "yes" } } } },
        { "elements out of order lose the earlier fields",
            "<tagset><header_string>h</header_string><name>n</name><tag_file>t</tag_file></tagset>",
            -1, { { { tct_name, "n" }, { tct_tag_file, "t" } } } },
        { "quoted values lose their quotes; a repeated element's later value wins",
            "<tagset><name>\"quoted\"</name><name>later</name><tag_file>\"</tag_file>"
            "<ignore_string>\"&gt;\"</ignore_string></tagset>",
            -1, { { { tct_name, "later" }, { tct_tag_file, "\"" }, { tct_ignore_string, ">" } } } },
        { "a set without its closing tag is ignored; a field without its closing tag is empty",
            "<tagset><name>x</name><default>yes</tagset><tagset><name>y", -1,
            { { { tct_name, "x" } } } },
        { "a quoted yes is not the yes word", "<tagset><default>\"yes\"</default></tagset>", -1,
            { { { tct_default, "yes" } } } },
    };
    // A new fixture per case gives each file its own folder.
    for (const auto &c : cases) {
        Fixture fx;
        fx.writeFile(c.file);
        EXPECT_EQ(fx.list.DefaultOfNLoadedCustomTagSets(), c.defaultIndex) << c.name;
        ASSERT_EQ(fx.list.Count(), int(c.sets.size())) << c.name;
        for (size_t s = 0; s < c.sets.size(); ++s) {
            TCustomTagArray expected;
            for (const auto &[field, value] : c.sets[s])
                expected[field] = QString::fromUtf8(value);
            EXPECT_EQ(fx.list.Set(int(s)), expected) << c.name;
        }
    }
}
