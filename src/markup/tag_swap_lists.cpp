/*
 * Reads, holds and stores three tag lists: a keep list and a delete list of tag records, and an
 * entity list that maps a long form to one character. A user file's bytes go through
 * ReadFromUserBytes, which tells UTF-16, UTF-8 and ANSI text apart, then through Tokenise, which
 * splits the text into entries that each list's AddFromUserString parses and appends. The keep
 * list then pairs opening and closing tags in CheckTagPartners. The lists are kept as swap files
 * in a temporary folder: SaveToStream writes a negative count, a version and every item,
 * LoadFromStream reads that form back, and SavedToTempfile replaces the file through a renamed
 * temporary one. The keep and delete lists build each new record in base_item's record before
 * copying it into a new item.
 */
#include "markup/tag_swap_lists.h"

#include "markup/markup_support.h"
#include "runtime/file_contents.h"
#include "runtime/globals.h"
#include "runtime/texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vb::markup
{

using runtime::ByteReader;
using runtime::ByteWriter;
using runtime::Msg;
using runtime::Msgf;
using runtime::Text;

namespace
{

// Help context passed with the question asked about a keep-list entry that is not enclosed in
// angle brackets.
constexpr int kHelpTagFiles = 1850;

// Appends '/' unless the folder is empty or already ends with one, so "/tmp/vb" and "/tmp/vb/"
// both give "/tmp/vb/"; an empty folder leaves the bare file name, which is then relative to the
// current directory.
QString WithDelimiter(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

} // namespace

// --- the stored tag record ------------------------------------------------------------------

std::array<uint8_t, kStoredTagPlainSize> StoredTagPlainBytes(const TStoredTagRec &rec)
{
    // Little-endian at fixed offsets, matching the layout in the header; the whole 84 bytes are
    // always produced, whatever the list's swap_version.
    std::array<uint8_t, kStoredTagPlainSize> b {};
    b[0] = rec.tag_type;
    qToLittleEndian<int16_t>(rec.partner, b.data() + 1);
    b[3] = rec.isMediaTag ? 1 : 0;
    qToLittleEndian<int32_t>(rec.foreground_colour, b.data() + 4);
    qToLittleEndian<int32_t>(rec.background_colour, b.data() + 8);
    b[12] = rec.added.isTagForTagStringOnlyDisplay ? 1 : 0;
    // The 7 bools fill offsets 13 to 19 and the 64 extras fill 20 to 83, which ends exactly at
    // kStoredTagPlainSize.
    std::memcpy(b.data() + 13, rec.added.bools.data(), 7);
    std::memcpy(b.data() + 20, rec.added.extras.data(), 64);
    return b;
}

// With n below 12 nothing is changed; callers reset the record first, so the parts not covered by
// n keep their defaults.
void StoredTagFromPlainBytes(TStoredTagRec &rec, const uint8_t *b, int n)
{
    if (n >= kStoredTagUnversionedSize) {
        rec.tag_type = TTag_OnOffUnique(b[0]);
        rec.partner = qFromLittleEndian<int16_t>(b + 1);
        rec.isMediaTag = b[3] != 0;
        rec.foreground_colour = qFromLittleEndian<int32_t>(b + 4);
        rec.background_colour = qFromLittleEndian<int32_t>(b + 8);
    }
    // Only versioned swap files carry the extension block.
    if (n >= kStoredTagPlainSize) {
        rec.added.isTagForTagStringOnlyDisplay = b[12] != 0;
        std::memcpy(rec.added.bools.data(), b + 13, 7);
        std::memcpy(rec.added.extras.data(), b + 20, 64);
    }
}

// --- items ------------------------------------------------------------------------------------

bool TTagStringItem::ReadFromStream(ByteReader &r)
{
    // A swap file with no version holds 12 plain bytes per tag, a versioned one holds 84; the
    // 16-bit strings follow either way.
    const int n = owner->swap_version > 0 ? kStoredTagPlainSize : kStoredTagUnversionedSize;
    uint8_t b[kStoredTagPlainSize];
    if (!r.ReadBytes(b, n))
        return false;
    // The reset leaves the extension block zeroed when only the 12 unversioned bytes are read.
    rec = TStoredTagRec();
    StoredTagFromPlainBytes(rec, b, n);
    return runtime::ReadAString(r, rec.tag) && runtime::ReadAString(r, rec.description);
}

bool TTagStringItem::SaveToStream(ByteWriter &w) const
{
    const auto b = StoredTagPlainBytes(rec);
    w.WriteBytes(b.data(), kStoredTagPlainSize);
    runtime::WriteAString(w, rec.tag);
    runtime::WriteAString(w, rec.description);
    return true;
}

int TTagStringItem::CompareWithBase() const
{
    // The base item is the owner's base_item, so it must have been created, as the list
    // constructors do.
    const auto *base = static_cast<const TTagStringItem *>(owner->base_item.get());
    return CompareForLocale(owner->locale_id, rec.tag, base->rec.tag);
}

void TTagStringItem::SetBase() const
{
    // Declared const but writes the owner's base item: a whole-record copy, tag and description
    // included.
    static_cast<TTagStringItem *>(owner->base_item.get())->rec = rec;
}

bool TTranslateTagStringItem::ReadFromStream(ByteReader &r)
{
    uint16_t shortForm = 0, c1 = 0;
    if (!r.ReadUInt16(shortForm) || !r.ReadUInt16(c1))
        return false;
    rec = TTranslateTagRec();
    rec.short_form = shortForm;
    rec.short_C1 = c1;
    return runtime::ReadAString(r, rec.long_form);
}

bool TTranslateTagStringItem::SaveToStream(ByteWriter &w) const
{
    w.WriteUInt16(rec.short_form);
    w.WriteUInt16(rec.short_C1);
    runtime::WriteAString(w, rec.long_form);
    return true;
}

int TTranslateTagStringItem::CompareWithBase() const
{
    const auto *list = static_cast<const TTagsToTranslateList *>(owner);
    // Entity items compare against the list's comparison_base field, not against base_item.
    return CompareForLocale(owner->locale_id, rec.long_form, list->comparison_base.long_form);
}

void TTranslateTagStringItem::SetBase() const
{
    static_cast<TTagsToTranslateList *>(owner)->comparison_base = rec;
}

// --- the base list ----------------------------------------------------------------------------

TBaseSwapList::TBaseSwapList(uint32_t localeId, uint16_t keptValue, const QString &tempFolder)
    : locale_id(localeId)
    , m_tempFolder(tempFolder)
    , m_keptValue(keptValue)
{
}

TBaseSwapList::~TBaseSwapList()
{
    // The base item goes before the items, while the rest of the list is still whole.
    base_item.reset();
    m_items.clear();
}

void TBaseSwapList::Clear()
{
    m_items.clear();
    // Releases the vector's capacity as well, not just its items.
    m_items.shrink_to_fit();
}

bool TBaseSwapList::ReadItemFromStream(ByteReader &r, int index)
{
    // A negative index or one at or past Count() gives false rather than reaching Item(), whose
    // at() would throw.
    if (index < 0 || index >= Count())
        return false;
    return Item(index)->ReadFromStream(r);
}

bool TBaseSwapList::SaveItemToStream(ByteWriter &w, int index)
{
    if (index < 0 || index >= Count())
        return false;
    return Item(index)->SaveToStream(w);
}

bool TBaseSwapList::Ask(const QString &caption, const QString &text, int helpContext) const
{
    // A silent run, or a run with no question callback, counts as the answer No.
    if (IsSilent() || !m_hooks.askYesNo)
        return false;
    return m_hooks.askYesNo(caption, text, helpContext);
}

bool TBaseSwapList::IsSilent() const
{
    // A hook value set by setHooks wins over the program-wide flag.
    return m_hooks.silent.value_or(runtime::Global_run_without_error_messages);
}

void TBaseSwapList::TryToFuss(const QString &entry)
{
    // Every call counts, but only the first five warnings reach the user.
    ++unusual_count;
    if (warnings_shown < 5 && m_hooks.warn && !IsSilent())
        m_hooks.warn(Msg(Text::VBWarning), Msgf(Text::VBTagFormatWrong, entry, list_name));
    // warnings_shown stops at 0xFFFF instead of wrapping round to 0, which would let warnings show
    // again.
    if (warnings_shown < 0xFFFF)
        ++warnings_shown;
}

bool TBaseSwapList::ReadFromUserSpecifiedFile(const QString &fileName)
{
    unusual_count = 0;
    quote_count = 0;
    warnings_shown = 0;
    const QFileInfo info(fileName);
    // Entries are added to what the list already holds; nothing here clears it first.
    if (fileName.isEmpty() || !info.exists() || info.isDir())
        return false;
    // Regular files only, and never more than a hand-edited list can be (a device has no end).
    QByteArray bytes;
    // The 256 MiB cap is 256 << 20 = 268435456 bytes; a larger or non-regular file is rejected
    // before any entry is parsed.
    if (runtime::ReadRegularFile(fileName, bytes, qint64(256) << 20) != runtime::FileReadStatus::Ok)
        return false;
    ReadFromUserBytes(bytes, fileName);
    // ReadFromUserBytes sets this only when the user answers No about a NUL byte.
    if (m_readingDeclined) {
        // Stopped half-way: the list goes back to what the tools have.
        LoadFromTempFile();
        return false;
    }
    return true;
}

void TBaseSwapList::ReadFromUserBytes(const QByteArray &bytes, const QString &fileName)
{
    unusual_count = 0;
    quote_count = 0;
    warnings_shown = 0;
    m_readingDeclined = false;
    // One byte, or none, cannot hold a byte-order mark or an entry, so nothing is added.
    if (bytes.size() < 2)
        return;
    const auto b0 = uint8_t(bytes[0]), b1 = uint8_t(bytes[1]);
    // FF FE marks little-endian UTF-16 and FE FF big-endian; the mark itself is skipped.
    if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) {
        const bool little = b0 == 0xFF;
        // An odd trailing byte is dropped: 7 bytes give (7 - 2) / 2 = 2 code units.
        const qsizetype units = (bytes.size() - 2) / 2;
        QString text(units, Qt::Uninitialized);
        const char *p = bytes.constData() + 2;
        for (qsizetype i = 0; i < units; ++i)
            text[i] = QChar(little ? qFromLittleEndian<uint16_t>(p + 2 * i)
                                   : qFromBigEndian<uint16_t>(p + 2 * i));
        Tokenise(text, true);
        return;
    }
    QByteArray narrow = bytes;
    // The first NUL byte ends the usable text; the user decides whether the part before it is
    // read.
    const qsizetype hole = narrow.indexOf('\0');
    if (hole >= 0) {
        const QString question = fileName + Msgf(Text::VBHasaHoleAtBytes, qint64(hole))
            + QStringLiteral(": ") + Msg(Text::VBContinue);
        if (!Ask(Msg(Text::VBWarning), question, 0)) {
            m_readingDeclined = true;
            return;
        }
        // With a hole at byte 10, bytes 0 to 9 are kept.
        narrow.truncate(hole);
    }
    // UTF-8 with its mark (as the bundled lists are), else the ANSI code page.
    const bool utf8 = narrow.startsWith("\xEF\xBB\xBF");
    // sliced(3) drops the three-byte UTF-8 mark before decoding.
    Tokenise(utf8 ? QString::fromUtf8(narrow.sliced(3)) : AnsiToUnicode(narrow), false);
}

void TBaseSwapList::Tokenise(const QString &text, bool wide)
{
    // Characters that end an entry; quotes and commas are then treated specially in the scan
    // below, and UTF-16 text also stops at VT and U+2029.
    const auto isStop = [wide](char16_t c) {
        return c == 0 || c == 10 || c == 13 || c == 12 || c == u'"' || c == u','
            || (wide && (c == 11 || c == 0x2029));
    };
    // Used only to skip a comment line; in wide text it also takes U+2028, which does not end an
    // ordinary entry.
    const auto isLineEnd = [wide](char16_t c) {
        return c == 0 || c == 10 || c == 13 || c == 12
            || (wide && (c == 11 || c == 0x2028 || c == 0x2029));
    };
    const qsizetype n = text.size();
    const char16_t *s = reinterpret_cast<const char16_t *>(text.constData());
    qsizetype pos = 0;
    // Each pass takes one entry up to a stop character, then consumes that stop, so "<b>,<i>"
    // gives "<b>" and "<i>".
    while (pos < n) {
        const qsizetype start = pos;
        qsizetype i = pos;
        while (i < n) {
            const char16_t c = s[i];
            if (!isStop(c)) {
                ++i;
            } else if (c == u'"') {
                ++quote_count;
                ++i;
            } else if (c == u',' && (quote_count & 1)) {
                ++i;
            } else {
                break;
            }
        }
        // Blank lines give an empty entry after trimming and add nothing.
        const QString entry = TrimControls(text.mid(start, i - start));
        if (!entry.isEmpty()) {
            // An entry beginning with ';' is a comment: the scan skips past any commas and quotes
            // to the end of the line.
            if (entry.at(0) == QLatin1Char(';')) {
                while (i < n && !isLineEnd(s[i]))
                    ++i;
            } else {
                AddFromUserString(entry);
            }
        }
        if (i < n) {
            const char16_t c = s[i++];
            // CR LF counts as one line end, so it does not leave an empty entry behind.
            if (c == 13 && i < n && s[i] == 10)
                ++i;
        }
        pos = i;
    }
}

bool TBaseSwapList::LoadFromStream(ByteReader &r)
{
    Clear();
    // A negative count marks the versioned form, and a version number follows it.
    int32_t count = 0;
    if (!r.ReadInt32(count))
        return false;
    int64_t items = count;
    if (count < 0) {
        int32_t version = 0;
        if (!r.ReadInt32(version))
            return false;
        // The version chooses how many plain bytes each stored tag item reads; a non-negative
        // count leaves swap_version as it was.
        swap_version = version;
        // Negated in 64 bits, so a count of INT32_MIN gives 2147483648 instead of overflowing.
        items = -int64_t(count);
    }
    // Items are created one by one and reading stops at the first failure, so a damaged
    // count never makes more items than the bytes can hold.
    for (int64_t i = 0; i < items; ++i) {
        Add(CreateBlank());
        if (!ReadItemFromStream(r, Count() - 1)) {
            m_items.pop_back(); // a half-read item is not kept
            return false;
        }
    }
    return true;
}

bool TBaseSwapList::SaveToStream(ByteWriter &w)
{
    // Items always write the full 84-byte record, so the file is always marked as versioned to
    // match.
    if (swap_version < 1)
        swap_version = 1;
    // Three items are written as -3, then the version, then the items.
    w.WriteInt32(-int32_t(Count()));
    w.WriteInt32(swap_version);
    for (int i = 0; i < Count(); ++i)
        if (!SaveItemToStream(w, i))
            return false;
    return true;
}

bool TBaseSwapList::LoadFromTempFile()
{
    // Cleared first, so a missing or unreadable swap file leaves the list empty and returns false.
    Clear();
    QByteArray bytes;
    if (!QFileInfo(TempFilename()).isFile() || !runtime::ReadWholeFile(TempFilename(), bytes))
        return false;
    ByteReader r(bytes);
    return LoadFromStream(r);
}

namespace
{

// Writes `data` to `name` through a new file beside it; the reason when it cannot.
QString ReplaceFileWith(const QString &name, const QByteArray &data)
{
    // lstat examines the name itself: a symbolic link is not S_ISREG, so it skips the read-only
    // test and is replaced by the rename.
    const QByteArray native = QFile::encodeName(name);
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode)
        && ::access(native.constData(), W_OK) != 0)
        return QStringLiteral("the file is read-only");
    // The part file sits in the swap file's own folder, so the rename stays on one file system and
    // swaps the file in one step.
    QTemporaryFile tmp(name + QStringLiteral(".part-XXXXXX"));
    if (!tmp.open())
        return tmp.errorString();
    // A short write or a failed flush stops before the rename; the auto-removing QTemporaryFile
    // then deletes the part file.
    if (tmp.write(data) != data.size() || !tmp.flush())
        return tmp.errorString();
    // The data reaches the disk before the rename makes it the swap file.
    if (::fsync(tmp.handle()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (::rename(QFile::encodeName(tmp.fileName()).constData(), native.constData()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    // After the rename the part name no longer exists; autoRemove is turned off so the destructor
    // leaves that path alone.
    tmp.setAutoRemove(false);
    return QString();
}

} // namespace

bool TBaseSwapList::SavedToTempfile()
{
    const QString name = TempFilename();
    m_saveWritten = false;
    m_saveError.clear();
    // mkpath's result is not checked; a folder that cannot be made shows up as the error from
    // opening the part file.
    QDir().mkpath(QFileInfo(name).absolutePath());
    ByteWriter w;
    if (!SaveToStream(w)) {
        m_saveError = QStringLiteral("an entry cannot be written");
        return false;
    }
    // An empty reason means the swap file was replaced.
    m_saveError = ReplaceFileWith(name, w.data());
    m_saveWritten = m_saveError.isEmpty();
    return m_saveWritten;
}

// --- keep and delete lists ----------------------------------------------------------------------

std::unique_ptr<TTagListObj> TTagRecList::CreateBlank()
{
    return std::make_unique<TTagStringItem>(this);
}

TStoredTagRec TTagRecList::Rec(int index) const
{
    // Out-of-range indexes, negative ones included, give a default-constructed record.
    if (index < 0 || index >= Count())
        return TStoredTagRec();
    return static_cast<const TTagStringItem *>(Item(index))->rec;
}

void TTagRecList::SetRec(int index, const TStoredTagRec &rec)
{
    if (index < 0 || index >= Count())
        return;
    static_cast<TTagStringItem *>(Item(index))->rec = rec;
}

TTagsToKeepList::TTagsToKeepList(uint32_t localeId, uint16_t keptValue, const QString &tempFolder)
    : TTagRecList(localeId, keptValue, tempFolder)
{
    list_name = Msg(Text::VBTags);
    // base_item is the scratch record that AddFromUserString fills, and the base that
    // CompareWithBase and SetBase use.
    base_item = CreateBlank();
}

QString TTagsToKeepList::TempFilename() const
{
    return WithDelimiter(m_tempFolder) + QStringLiteral("tags_to_keep.dat");
}

int32_t TagColourFromName(const QString &name)
{
    // Names are trimmed and upper-cased, so "cream" and " Cream " match the same case.
    const QString up = name.trimmed().toUpper();
    QString noSpaces = up;
    noSpaces.remove(QLatin1Char(' '));
    if (up == QLatin1String("CREAM"))
        return NameToWebColour(QStringLiteral("Ivory"));
    if (up == QLatin1String("DOLLAR GREEN"))
        return 0xC0DCC0;
    if (up == QLatin1String("GREY-GREEN"))
        return NameToWebColour(QStringLiteral("DarkSeaGreen"));
    if (up == QLatin1String("LIGHT PURPLE"))
        return NameToWebColour(QStringLiteral("Orchid"));
    // For these three names GREY becomes GRAY after the spaces are removed: "DARK GREY" gives
    // "DARKGRAY".
    if (up == QLatin1String("GREY") || up == QLatin1String("DARK GREY")
        || up == QLatin1String("MEDIUM GREY")) {
        noSpaces.replace(QLatin1String("GREY"), QLatin1String("GRAY"));
        return NameToWebColour(noSpaces);
    }
    // "Light Blue", "Sky Blue" and every other name: spaces removed, as a web colour name.
    return NameToWebColour(noSpaces);
}

namespace
{

// Finds a valued option (text followed by a double quote) and cuts it with its value out of
// `entry`. Returns 0 when absent, 1 when found (value set), -1 when its closing quote is
// missing.
int TakeValuedOption(QString &entry, QLatin1String option, QString &value)
{
    // The option text must be followed directly by a quote: " /colour=" matches only as
    // /colour=".
    const QString key = QString(option) + QLatin1Char('"');
    const qsizetype p = entry.indexOf(key);
    if (p < 0)
        return 0;
    const qsizetype valueStart = p + key.size();
    const qsizetype q = entry.indexOf(QLatin1Char('"'), valueStart);
    if (q < 0)
        return -1;
    value = entry.mid(valueStart, q - valueStart);
    // Cuts from the option's leading space through the closing quote, so "<b> /colour="red""
    // leaves "<b>"; only the first occurrence is taken.
    entry.remove(p, q + 1 - p);
    return 1;
}

bool TakeFlagOption(QString &entry, QLatin1String option)
{
    // Case-sensitive; only the first occurrence is removed.
    const qsizetype p = entry.indexOf(option);
    if (p < 0)
        return false;
    entry.remove(p, option.size());
    return true;
}

} // namespace

void TTagsToKeepList::AddFromUserString(const QString &userEntry)
{
    // The record is built in base_item's record, reset on every call, and copied into the new item
    // only at the end.
    TStoredTagRec &rec = BaseRec();
    rec = TStoredTagRec();
    rec.tag_type = unique_tag;
    rec.partner = -1;
    rec.foreground_colour = m_style.tagText;
    rec.background_colour = m_style.tagBackground;

    QString entry = userEntry;
    // Both spellings are handled in turn; when an entry has both, the " /color=" value is the one
    // kept.
    for (const QLatin1String option : { QLatin1String(" /colour="), QLatin1String(" /color=") }) {
        QString value;
        const int found = TakeValuedOption(entry, option, value);
        if (found < 0) {
            ++unusual_count;
            return;
        }
        if (found == 0)
            continue;
        value = value.toUpper();
        // After upper-casing, "red on white" splits at " ON " into foreground "RED" and background
        // "WHITE".
        const qsizetype on = value.indexOf(QLatin1String(" ON "));
        int32_t fg, bg;
        if (on >= 0) {
            fg = TagColourFromName(value.left(on).trimmed());
            bg = TagColourFromName(value.mid(on + 4).trimmed());
            if (bg < 0)
                bg = m_style.tagBackground;
        } else {
            fg = TagColourFromName(value.trimmed());
            // With no " ON " part, the background is the ordinary text background, not the tag
            // background.
            bg = m_style.background;
        }
        if (fg < 0)
            fg = m_style.tagText;
        // Equal colours would hide the tag, so they fall back to black on white.
        if (fg == bg) {
            fg = 0x000000;
            bg = 0xFFFFFF;
        }
        rec.foreground_colour = fg;
        rec.background_colour = bg;
    }
    {
        QString value;
        const int found = TakeValuedOption(entry, QLatin1String(" /description "), value);
        if (found < 0) {
            ++unusual_count;
            return;
        }
        if (found > 0)
            rec.description = value;
    }
    // The flags are searched after the valued options are cut out, so a description containing the
    // flag text no longer holds it.
    if (TakeFlagOption(entry, QLatin1String(" /play media")))
        rec.isMediaTag = true;
    if (TakeFlagOption(entry, QLatin1String(" /tagstring_only")))
        rec.added.isTagForTagStringOnlyDisplay = true;

    // Two characters or fewer, such as "<>", are dropped silently and not counted as unusual.
    if (entry.size() <= 2)
        return;
    // Text not enclosed in angle brackets is counted as unusual, and it is kept only when the user
    // answers Yes; a silent run drops it.
    if (!(entry.startsWith(QLatin1Char('<')) && entry.endsWith(QLatin1Char('>')))) {
        ++unusual_count;
        if (!Ask(Msg(Text::VBWarning), Msgf(Text::VBIncludeXQ, entry), kHelpTagFiles))
            return;
    }
    rec.tag = entry;
    auto item = std::make_unique<TTagStringItem>(this);
    item->rec = rec;
    Add(std::move(item));
}

bool TTagsToKeepList::ReadFromUserSpecifiedFile(const QString &fileName)
{
    if (!TBaseSwapList::ReadFromUserSpecifiedFile(fileName))
        return false;
    // Pairing runs only after a read that finished; a declined or failed read leaves the tag types
    // as they are.
    CheckTagPartners();
    return true;
}

int TTagsToKeepList::IndexOf(const TStoredTagRec &r) const
{
    // Compares every field except the extension block and returns the first match.
    for (int i = 0; i < Count(); ++i) {
        const TStoredTagRec &x = static_cast<const TTagStringItem *>(Item(i))->rec;
        if (x.tag_type == r.tag_type && x.partner == r.partner && x.isMediaTag == r.isMediaTag
            && x.tag == r.tag && x.description == r.description
            && x.background_colour == r.background_colour
            && x.foreground_colour == r.foreground_colour)
            return i;
    }
    return -1;
}

// Each item is paired with the first other item (in list order) of the same bare name and
// the other kind. Grouping by bare name finds that item at once instead of comparing every
// item with every other; the outcome is the same as the item-by-item scan.
void TTagsToKeepList::CheckTagPartners()
{
    const int n = Count();
    struct Group {
        int size = 0;
        int first[2] = { -1, -1 }; // first item of kind on (0) and off (1)
    };
    QHash<QString, int> groupOf;
    std::vector<Group> groups;
    std::vector<int> groupIndex(static_cast<size_t>(n));
    std::vector<uint8_t> kindOf(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        QString bare = static_cast<TTagStringItem *>(Item(i))->rec.tag;
        // Any '/' anywhere in the tag marks it as closing; then spaces, '*' and '/' are removed,
        // so "<b>" and "</b>" share the bare name "<b>".
        const bool closing = bare.contains(QLatin1Char('/'));
        bare.remove(QLatin1Char(' '));
        bare.remove(QLatin1Char('*'));
        bare.remove(QLatin1Char('/'));
        auto it = groupOf.find(bare);
        if (it == groupOf.end()) {
            it = groupOf.insert(bare, int(groups.size()));
            groups.emplace_back();
        }
        Group &g = groups[size_t(*it)];
        const int k = closing ? 1 : 0;
        ++g.size;
        // Only the first item of each kind in list order is recorded; later ones pair with that
        // first one.
        if (g.first[k] < 0)
            g.first[k] = i;
        groupIndex[size_t(i)] = *it;
        kindOf[size_t(i)] = uint8_t(k);
    }
    for (int i = 0; i < n; ++i) {
        if (m_hooks.yield)
            m_hooks.yield();
        else
            runtime::MyYieldProcess();
        const Group &g = groups[size_t(groupIndex[size_t(i)])];
        // Grouped but one-sided items, such as two "<b>" entries, still become on_tag; they just
        // get no partner.
        if (g.size < 2)
            continue; // no same-named counterpart: stays as read
        const int k = kindOf[size_t(i)];
        TStoredTagRec &ri = static_cast<TTagStringItem *>(Item(i))->rec;
        ri.tag_type = k == 0 ? on_tag : off_tag;
        const int j = g.first[1 - k];
        if (j < 0)
            continue;
        TStoredTagRec &rj = static_cast<TTagStringItem *>(Item(j))->rec;
        // For [<b>, <i>, </b>], item 0 becomes on_tag and item 2 off_tag, with partners 2 and 0; a
        // partner already set is kept, and an index above 32767 is not stored.
        rj.tag_type = k == 0 ? off_tag : on_tag;
        // A partner index must fit the record's 16-bit field.
        if (ri.partner == -1 && j <= INT16_MAX)
            ri.partner = int16_t(j);
        if (rj.partner == -1 && i <= INT16_MAX)
            rj.partner = int16_t(i);
    }
}

TTagsToDeleteList::TTagsToDeleteList(
    uint32_t localeId, uint16_t keptValue, const QString &tempFolder)
    : TTagRecList(localeId, keptValue, tempFolder)
{
    list_name = Msg(Text::VBTags);
    base_item = CreateBlank();
}

QString TTagsToDeleteList::TempFilename() const
{
    return WithDelimiter(m_tempFolder) + QStringLiteral("tags_to_exclude.dat");
}

void TTagsToDeleteList::AddFromUserString(const QString &userEntry)
{
    TStoredTagRec &rec = BaseRec();
    rec = TStoredTagRec();
    rec.tag_type = on_middle_and_off_again_tag;
    rec.partner = -1;
    QString entry = userEntry;
    // A delete entry with no '/' is counted as unusual and dropped.
    if (!entry.contains(QLatin1Char('/'))) {
        ++unusual_count;
        return;
    }
    QString value;
    const int found = TakeValuedOption(entry, QLatin1String(" /description "), value);
    if (found < 0) {
        ++unusual_count;
        return;
    }
    // Cutting the description out leaves the spaces around it, so only then is the entry trimmed.
    if (found > 0) {
        rec.description = value;
        entry = entry.trimmed();
    }
    rec.tag = entry;
    auto item = std::make_unique<TTagStringItem>(this);
    item->rec = rec;
    Add(std::move(item));
}

// --- entity list ------------------------------------------------------------------------------

bool IsHashOrBrace(QChar c)
{
    return c == QLatin1Char('#') || c == QLatin1Char('{');
}

int32_t MyFormatValidNumberStr(const QString &text)
{
    QString s = text.trimmed();
    // The number must open with '#' or '{' once surrounding spaces are trimmed.
    if (s.isEmpty() || !IsHashOrBrace(s.at(0)))
        return -1;
    // The brace form needs its closing '}' and does not take a trailing ';'; the '#' form may end
    // with ';' or not.
    const bool brace = s.at(0) == QLatin1Char('{');
    s.remove(0, 1);
    if (brace) {
        if (!s.endsWith(QLatin1Char('}')))
            return -1;
        s.chop(1);
    } else if (s.endsWith(QLatin1Char(';'))) {
        s.chop(1);
    }
    int base = 10;
    // "0x" is tested before "x" and "$", so "#0x41", "#x41" and "#$41" all read the digits "41".
    if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        s.remove(0, 2);
    } else if (s.startsWith(QLatin1Char('x'), Qt::CaseInsensitive)
        || s.startsWith(QLatin1Char('$'))) {
        base = 16;
        s.remove(0, 1);
    }
    // Eight digits at most keeps the 64-bit sum far from overflow; eight hex digits reach only
    // 0xFFFFFFFF.
    if (s.isEmpty() || s.size() > 8)
        return -1;
    int64_t value = 0;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        int d = -1;
        if (u >= '0' && u <= '9')
            d = u - '0';
        else if (base == 16 && u >= 'a' && u <= 'f')
            d = u - 'a' + 10;
        else if (base == 16 && u >= 'A' && u <= 'F')
            d = u - 'A' + 10;
        if (d < 0)
            return -1;
        // For "#x41;" the digits are 4 and 1: 4 * 16 + 1 = 65.
        value = value * base + d;
    }
    // Zero is accepted and returned as 0; only the negative result signals an error.
    return value > 0xFFFF ? -1 : int32_t(value);
}

TTagsToTranslateList::TTagsToTranslateList(
    uint32_t localeId, uint16_t keptValue, const QString &tempFolder)
    : TBaseSwapList(localeId, keptValue, tempFolder)
{
    list_name = Msg(Text::VBCharacterEntities);
    base_item = CreateBlank();
}

QString TTagsToTranslateList::TempFilename() const
{
    return WithDelimiter(m_tempFolder) + QStringLiteral("entity_tags.dat");
}

std::unique_ptr<TTagListObj> TTagsToTranslateList::CreateBlank()
{
    return std::make_unique<TTranslateTagStringItem>(this);
}

TTranslateTagRec TTagsToTranslateList::Rec(int index) const
{
    if (index < 0 || index >= Count())
        return TTranslateTagRec();
    return static_cast<const TTranslateTagStringItem *>(Item(index))->rec;
}

void TTagsToTranslateList::SetRec(int index, const TTranslateTagRec &rec)
{
    if (index < 0 || index >= Count())
        return;
    static_cast<TTranslateTagStringItem *>(Item(index))->rec = rec;
}

int TTagsToTranslateList::IndexOf(const TTranslateTagRec &r) const
{
    for (int i = 0; i < Count(); ++i) {
        const TTranslateTagRec &x = static_cast<const TTranslateTagStringItem *>(Item(i))->rec;
        if (x.short_form == r.short_form && x.short_C1 == r.short_C1 && x.long_form == r.long_form)
            return i;
    }
    return -1;
}

void TTagsToTranslateList::AddFromUserString(const QString &entry)
{
    TTranslateTagRec rec;
    const qsizetype p = entry.indexOf(QLatin1Char(' '));
    // Splits at the first space: "&copy; ©" gives the long form "&copy;" and the short form '©'; a
    // leading space (p == 0) counts as no long form.
    if (p >= 1) {
        if (p + 1 >= entry.size()) {
            TryToFuss(entry);
            return;
        }
        const QChar c = entry.at(p + 1);
        // A number needs at least one character after '#' or '{'; "&x; #" takes '#' itself as the
        // replacement.
        if (IsHashOrBrace(c) && p + 2 < entry.size()) {
            // Everything after the space is parsed, so "&amp; #38" gives code 38, while trailing
            // text makes the number invalid.
            const int32_t code = MyFormatValidNumberStr(entry.mid(p + 1));
            if (code < 0) {
                TryToFuss(entry);
                return;
            }
            rec.short_form = char16_t(code);
        } else {
            // Only the first character after the space is used; the rest of the entry is ignored.
            rec.short_form = c.unicode();
        }
        rec.long_form = entry.left(p);
    } else {
        // No space (or nothing before it): a one-character entry, a number alone, or a long
        // form without its replacement; none of them says what to translate.
        TryToFuss(entry);
        return;
    }
    rec.short_C1 = CharTypeFlags(rec.short_form);
    auto item = std::make_unique<TTranslateTagStringItem>(this);
    item->rec = rec;
    Add(std::move(item));
}

} // namespace vb::markup
