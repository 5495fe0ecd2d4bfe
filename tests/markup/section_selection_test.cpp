/*
 * Tests the section selection helpers: mapping box numbers to record kinds, the fixed byte layout
 * of text records, moving strings between dialog boxes and a MemorySelectionStore, media marker
 * conversion, and saving dialog placement to ini files. The OK functions write the boxes into the
 * store and decide whether to accept. The Show function reads them back, and the placement
 * functions refuse damaged or oversized files.
 */
#include "markup/section_selection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

using namespace vb::markup;

TEST(SelectionRecords, KindsAndConversion)
{
    // Numbers 1 to 3 give kind 1, 4 to 6 kind 2, 7 to 12 kind 3 and 13 to 15 kind 4; 0 and 16 give
    // 0.
    const uint8_t between[16] = { 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4 };
    for (int n = 0; n <= 15; ++n)
        EXPECT_EQ(SelectAtAllTypeFromNumber(n), between[n]) << n;
    EXPECT_EQ(SelectAtAllTypeFromNumber(16), 0);
    // Within numbers run from the keep start at 1 to the keep end at 14, then from the cut start
    // at 15 to the cut end at 28; 29 maps to none.
    EXPECT_EQ(SelectWithinTypeFromNumber(1), swk_keep_start);
    EXPECT_EQ(SelectWithinTypeFromNumber(14), swk_keep_end);
    EXPECT_EQ(SelectWithinTypeFromNumber(15), swk_cut_start);
    EXPECT_EQ(SelectWithinTypeFromNumber(28), swk_cut_end);
    EXPECT_EQ(SelectWithinTypeFromNumber(29), swk_none);

    const TSelectTextFile_RecW rec = StringToTSelectTextFile_RecW("<body>", 3);
    const auto *bytes = reinterpret_cast<const uint8_t *>(&rec);
    // The record holds UTF-16 text from byte 0, ended by a zero, and its kind at byte 492.
    EXPECT_EQ(bytes[492], 3);
    EXPECT_EQ(std::memcmp(bytes, "<\0b\0o\0d\0y\0>\0\0\0", 14), 0);
    EXPECT_EQ(TSelectTextFile_RecWToString(rec), "<body>");
    const QString longText(300, QLatin1Char('x'));
    EXPECT_EQ(TSelectTextFile_RecWToString(StringToTSelectTextFile_RecW(longText)).size(), 245);
    EXPECT_EQ(SelectBetweenHint(13), "| set 4 (to be excluded)");
}

TEST(SelectBetween, ShowAndOK)
{
    MemorySelectionStore store;
    SelectBetweenBoxes boxes;
    boxes[0] = "alpha";
    boxes[2] = "gamma";
    boxes[13] = "omega";
    // Each box i goes to slot i with kind SelectAtAllTypeFromNumber(i), even when empty; atAll is
    // set when any box has text.
    SelectBetweenOK(store, boxes);
    EXPECT_TRUE(store.atAll);
    EXPECT_EQ(store.atAllSlots[2].kind, 1);
    EXPECT_EQ(store.atAllSlots[1].kind, 1); // empty boxes store empty records of their kind
    EXPECT_EQ(store.atAllSlots[13].kind, 4);
    // Showing again puts each string back; alternatives of one set keep their own boxes.
    const SelectBetweenBoxes shown = SelectBetweenShow(store);
    EXPECT_EQ(shown[0], "alpha");
    EXPECT_EQ(shown[1], "gamma");
    EXPECT_EQ(shown[12], "omega"); // the first box of set 4
    SelectBetweenOK(store, SelectBetweenBoxes {});
    EXPECT_FALSE(store.atAll);
}

TEST(SelectWithin, Rules)
{
    // A lone end box and an odd number of filled boxes are refused. Two start boxes, or a start
    // and end pair, are accepted. A cut start is confirmed through the callback with that number;
    // a declined cut still accepts but leaves within off and the cut at 0.
    const struct {
        const char *name;
        std::vector<std::pair<int, const char *>> boxes;
        int cut;
        bool confirm;
        bool accepted, flag;
        int storedCut;
    } cases[] = {
        { "only an end box", { { 2, "</body>" } }, 0, false, false, false, 0 },
        { "two start boxes", { { 1, "<a>" }, { 3, "<b>" } }, 0, false, true, true, 0 },
        { "a pair", { { 1, "<a>" }, { 2, "</a>" } }, 0, false, true, true, 0 },
        { "odd count", { { 1, "<a>" }, { 2, "</a>" }, { 15, "<x>" } }, 0, false, false, false, 0 },
        { "cut confirmed", {}, 5, true, true, true, 5 },
        { "cut declined", {}, 5, false, true, false, 0 },
    };
    for (const auto &c : cases) {
        MemorySelectionStore store;
        SelectWithinBoxes boxes;
        for (const auto &[n, text] : c.boxes)
            boxes[size_t(n - 1)] = text;
        int asked = 0;
        // asked counts the calls, so the test sees that confirmation is asked only when cut is
        // non-zero.
        const auto out = SelectWithinOK(store, boxes, c.cut, false, [&](int n) {
            ++asked;
            EXPECT_EQ(n, c.cut);
            return c.confirm;
        });
        EXPECT_EQ(out.accepted, c.accepted) << c.name;
        EXPECT_EQ(store.within, c.flag) << c.name;
        EXPECT_EQ(store.cutStart, c.storedCut) << c.name;
        EXPECT_EQ(asked, c.cut ? 1 : 0) << c.name;
        for (const auto &[n, text] : c.boxes) { // stored even when not accepted
            EXPECT_EQ(TSelectTextFile_RecWToString(store.withinSlots[size_t(n - 1)]), text);
            EXPECT_EQ(store.withinSlots[size_t(n - 1)].kind, SelectWithinTypeFromNumber(n));
        }
    }
}

TEST(SelectWithin, KeepStartsJoinTheSelectBetweenStrings)
{
    MemorySelectionStore store;
    store.atAllSlots[0] = StringToTSelectTextFile_RecW("taken", 1);
    SelectWithinBoxes boxes;
    boxes[0] = "<text>";
    boxes[1] = "</text>";
    boxes[14] = "<note>"; // a cut start is not copied
    boxes[15] = "</note>";
    // The fourth argument copies keep starts into the first free at-all slot; with cut 0 no
    // confirmation is asked, so null is passed.
    const auto out = SelectWithinOK(store, boxes, 0, true, nullptr);
    ASSERT_TRUE(out.accepted);
    EXPECT_TRUE(store.atAll);
    EXPECT_EQ(TSelectTextFile_RecWToString(store.atAllSlots[0]), "taken");
    EXPECT_EQ(TSelectTextFile_RecWToString(store.atAllSlots[1]), "<text>");
    EXPECT_EQ(store.atAllSlots[1].kind, swk_keep_start);
    EXPECT_TRUE(TSelectTextFile_RecWToString(store.atAllSlots[2]).isEmpty());
}

TEST(MediaMarkers, ExtensionsAndFields)
{
    MediaMarkersView view;
    // When shown, one leading asterisk and the surrounding spaces are dropped; read back, the
    // extensions are lower case.
    view.extensions = { "*.MP3", " WAV ", "**ogg", "", "avi" };
    view.locationMethod = 7;
    view.filenameStart = QString(40, QLatin1Char('f'));
    view.durationMarker = "dur=";
    view.defaultDuration = 12;
    view.growShrink = 1.5f;
    view.mediaFolder = "/media";
    std::array<QString, 5> shown;
    const TMediaMarkersRec rec = MediaMarkersFromView(view, &shown);
    EXPECT_EQ(shown, (std::array<QString, 5> { ".MP3", "WAV", "*ogg", "", "avi" }));
    const MediaMarkersView back = MediaMarkersToView(rec);
    EXPECT_EQ(back.extensions, (std::array<QString, 5> { ".mp3", "wav", "*ogg", "", "avi" }));
    EXPECT_EQ(back.locationMethod, 2);
    EXPECT_EQ(back.filenameStart.size(), 30);
    EXPECT_EQ(back.durationMarker, "dur=");
    EXPECT_EQ(back.defaultDuration, 12);
    EXPECT_EQ(back.growShrink, 1.5f);
    EXPECT_EQ(back.mediaFolder, "/media");
    const auto *bytes = reinterpret_cast<const uint8_t *>(&rec);
    EXPECT_EQ(bytes[1156], '.'); // first extension slot
    EXPECT_EQ(bytes[1108], 12); // default duration
    EXPECT_EQ(rec.extensions[5][0], 0); // slot 6 stays empty
}

TEST(DialogPlacement, RoundTripsAndIgnoresDamagedFiles)
{
    QTemporaryDir dir;
    EXPECT_EQ(SelectionDialogIniFile(SelectionDialog::Between, dir.path()),
        dir.path() + "/select_between.ini");
    const QString file = SelectionDialogIniFile(SelectionDialog::Within, dir.path());
    EXPECT_EQ(ReadDialogPlacement(file), std::nullopt); // no file yet
    // A negative left edge is a valid place and is stored as given.
    ASSERT_TRUE(WriteDialogPlacement(file, QRect(-20, 30, 640, 480)));
    EXPECT_EQ(ReadDialogPlacement(file), QRect(-20, 30, 640, 480));

    // Each file is wrong in one way: a non-number, a missing key, a zero width, a width beyond the
    // int range, binary bytes, or more than kMaxDialogIniBytes bytes; every read yields nullopt.
    const struct {
        const char *name;
        QByteArray content;
    } damaged[] = {
        { "not a number", "[Window]\nLeft=1\nTop=2\nWidth=wide\nHeight=4\n" },
        { "a key missing", "[Window]\nLeft=1\nTop=2\nWidth=300\n" },
        { "no size", "[Window]\nLeft=1\nTop=2\nWidth=0\nHeight=4\n" },
        { "beyond any screen", "[Window]\nLeft=1\nTop=2\nWidth=99999999999\nHeight=4\n" },
        { "binary", QByteArray("\0\xff[Window\n=\n\x01", 12) },
        { "too large",
            "[Window]\nLeft=1\nTop=2\nWidth=3\nHeight=4\n;" + QByteArray(kMaxDialogIniBytes, 'x') },
    };
    for (const auto &c : damaged) {
        SCOPED_TRACE(c.name);
        QFile f(file);
        // Truncate, so that no bytes of a longer earlier case remain after a shorter one.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        EXPECT_EQ(ReadDialogPlacement(file), std::nullopt);
    }
    // A folder where the file should be is neither read nor written.
    const QString folder = dir.path() + "/select_between.ini";
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_FALSE(WriteDialogPlacement(folder, QRect(0, 0, 10, 10)));
    EXPECT_EQ(ReadDialogPlacement(folder), std::nullopt);
}

TEST(DialogPlacement, ADamagedFileIsReplacedWhenThePlaceIsSaved)
{
    QTemporaryDir dir;
    const QString file = SelectionDialogIniFile(SelectionDialog::Within, dir.path());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Keys before any section, then the section with a height of 4.
    f.write("indow]\r\nLeft=120\r\nTop=80\r\nWidth=61\r\nHeight=4\r\n"
            "[Window]\r\nLeft=120\r\nTop=80\r\nWidth=61\r\nHeight=4\r\n");
    f.close();
    // Only the [Window] section is read, so the place comes from the second group of values;
    // writing replaces the whole file, and the next read gives the same rectangle.
    const auto place = ReadDialogPlacement(file);
    ASSERT_TRUE(place.has_value());
    ASSERT_TRUE(WriteDialogPlacement(file, *place));
    EXPECT_EQ(ReadDialogPlacement(file), place);
}
