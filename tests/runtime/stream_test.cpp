/*
 * Checks the binary stream layer: ByteWriter and ByteReader for fixed-size values, length-prefixed
 * strings, integer lists and whole files. A string is a 32-bit count of UTF-16 units followed by
 * the units, both little-endian. A reader that fails once stays failed. A damaged string count is
 * refused before anything is stored, leaving the target string unchanged.
 */
#include "runtime/byte_stream.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vb::runtime;

namespace
{
// Serialises one int32 on its own, so damaged inputs can be built from a count and raw bytes.
QByteArray Int32(std::int32_t v)
{
    ByteWriter w;
    w.WriteInt32(v);
    return w.take();
}
} // namespace

TEST(StringStream, RoundTrip)
{
    // Covers an empty text, one character, non-ASCII text that includes a surrogate pair, and a
    // long text.
    const QString texts[]
        = { QString(), "a", "Dazazevance — ñandú 🦜", QString(1000, QChar('x')) };
    ByteWriter w;
    for (const QString &s : texts)
        WriteAString(w, s);
    ByteReader r(w.data());
    for (const QString &s : texts) {
        // The preset value must be replaced by each text read, including the empty one.
        QString got = "unchanged";
        ASSERT_TRUE(ReadAString(r, got));
        EXPECT_EQ(got, s);
    }
    EXPECT_TRUE(r.atEnd());
    EXPECT_TRUE(r.ok());
}

TEST(StringStream, LayoutIsCountThenUtf16LittleEndian)
{
    ByteWriter w;
    WriteAString(w, QString::fromUtf8("Aé"));
    // The count 2 takes four bytes, then 'A' and é take two bytes each, low byte first, for eight
    // bytes in all.
    EXPECT_EQ(w.data(),
        QByteArray("\x02\x00\x00\x00"
                   "A\x00"
                   "\xE9\x00",
            8));
}

TEST(StringStream, DamagedInputsFailWithoutAllocating)
{
    struct Case {
        const char *what;
        QByteArray data;
    } cases[] = {
        { "empty", QByteArray() },
        { "count cut short", QByteArray("\x01\x00", 2) },
        { "negative count", Int32(-1) + "ab" },
        { "huge count", Int32(0x7FFFFFFF) + "ab" },
        { "count one beyond data", Int32(2) + QByteArray("a\x00b", 3) },
    };
    // Each count is either negative, too short to read, too large, or beyond the bytes that
    // follow. In the last case, 2 units need 4 bytes but only 3 remain.
    for (const Case &c : cases) {
        ByteReader r(c.data);
        QString s = "unchanged";
        EXPECT_FALSE(ReadAString(r, s)) << c.what;
        EXPECT_EQ(s, "unchanged") << c.what;
        EXPECT_FALSE(r.ok()) << c.what;
        // After a failure nothing more is read.
        std::int32_t v;
        EXPECT_FALSE(r.ReadInt32(v));
    }
}

TEST(ByteReader, ValuesAndBounds)
{
    ByteWriter w;
    w.WriteUInt8(7);
    w.WriteInt32(-5);
    w.WriteInt64(-1234567890123LL);
    w.WriteDouble(2451544.5);
    w.WriteUInt16(0xBEEF);
    // The writer holds 1 + 4 + 8 + 8 + 2 = 23 bytes, and the five reads consume them exactly.
    ByteReader r(w.data());
    std::uint8_t b;
    std::int32_t i;
    std::int64_t l;
    double d;
    std::uint16_t u;
    ASSERT_TRUE(
        r.ReadUInt8(b) && r.ReadInt32(i) && r.ReadInt64(l) && r.ReadDouble(d) && r.ReadUInt16(u));
    EXPECT_EQ(b, 7);
    EXPECT_EQ(i, -5);
    EXPECT_EQ(l, -1234567890123LL);
    EXPECT_EQ(d, 2451544.5);
    EXPECT_EQ(u, 0xBEEF);
    // Reading past the end fails and marks the reader bad.
    EXPECT_FALSE(r.ReadUInt8(b));
    EXPECT_FALSE(r.ok());

    ByteReader s(w.data());
    EXPECT_FALSE(s.Skip(-1));
    ByteReader t(w.data());
    EXPECT_FALSE(t.Seek(w.size() + 1));
    ByteReader v(w.data());
    QByteArrayView view;
    // A view of 5 bytes fits, but 1000 bytes exceed the rest, so that view fails.
    EXPECT_TRUE(v.ReadView(5, view));
    EXPECT_EQ(view.size(), 5);
    EXPECT_FALSE(v.ReadView(1000, view));
}

TEST(IntegerList, RoundTripAndDamage)
{
    T1LongintList list;
    list.items = { 5, -3, 2147483647, 0 };
    ByteWriter w;
    list.SaveToStream(w);
    // A 4-byte count followed by four 4-byte items.
    EXPECT_EQ(w.size(), 4 + 16);
    ByteReader r(w.data());
    T1LongintList back;
    ASSERT_TRUE(back.LoadFromStream(r));
    EXPECT_EQ(back, list);
    // SingleSort orders the items in ascending order.
    back.SingleSort();
    EXPECT_EQ(back.items, (std::vector<std::int32_t> { -3, 0, 5, 2147483647 }));

    // These lists are damaged: a negative count, a count of 3 with only two items, and a count far
    // beyond the data. On failure the list keeps its old items.
    for (const QByteArray &bad : { Int32(-2), Int32(3) + Int32(1) + Int32(2), Int32(0x40000000) }) {
        ByteReader br(bad);
        T1LongintList l;
        l.items = { 9 };
        EXPECT_FALSE(l.LoadFromStream(br));
        EXPECT_EQ(l.items, std::vector<std::int32_t> { 9 });
    }
}

TEST(WholeFiles, WriteReadAndSizeLimit)
{
    QTemporaryDir dir;
    const QString f = dir.filePath("x.bin");
    ASSERT_TRUE(WriteWholeFile(f, QByteArray("hello")));
    QByteArray data;
    ASSERT_TRUE(ReadWholeFile(f, data));
    EXPECT_EQ(data, "hello");
    // A cap of 4 bytes refuses the 5-byte file.
    EXPECT_FALSE(ReadWholeFile(f, data, 4));
    EXPECT_FALSE(ReadWholeFile(dir.filePath("missing"), data));
    // Writing fails when the folders of the path do not exist; it does not create them.
    EXPECT_FALSE(WriteWholeFile(dir.filePath("no/such/folder/x"), QByteArray("a")));
}
