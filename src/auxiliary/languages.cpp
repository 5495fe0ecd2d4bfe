/*
 * Reads and writes the language-choices file, a series of "[name]" sections each followed by
 * "key=value" lines for twelve keys, into TLangDetailsRec records held one per TLinguaVerbarHolder
 * inside TLinguaVerbar. Loading runs ReadSmallFile, DecodeTextBytes and SplitTextLines, parses
 * with LoadFromLines and ends with Sort, which puts main languages first. Saving writes every
 * block as UTF-16 little-endian through a save file. Within this file CurrentLangNum changes only
 * in Clear, SetCurrentNumToPreferred and RemoveALanguage, so callers re-derive it after loading or
 * changing preferences. The start-up and save-all helpers tie the table from ProgramLanguages to
 * the shared buffer's current language.
 */
#include "auxiliary/languages.h"

#include "auxiliary/lingua_text.h"
#include "vbbuf/vbbuf.h"

#include <QDir>
#include <QSaveFile>

#include <unicode/uloc.h>

#include <algorithm>
#include <cstring>

namespace vb::auxiliary {

namespace {

// The shared yes and no words; the file holds them in upper case.
const QString kYes = QStringLiteral("Yes");
// YesNo writes these upper-cased; readers compare ignoring case, so "yes", "Yes" and "YES" all set
// a flag.
const QString kNo = QStringLiteral("No");

// The twelve keys of a language block, in file order.
enum Key {
    kLanguageName,
    kSortAsIn,
    kPreference,
    kHyphenBreaksWord,
    kWindowsCodepage,
    kDosCodepage,
    kFontName,
    kFontCharset,
    kFontSize,
    kExtraSymbols,
    kAllowAtStart,
    kAllowAtEnd,
    kKeyCount
};

// LoadFromLines tries these in this order and takes the first that is a prefix of the line and is
// followed by "="; SavedToText writes them in this order too.
const char *const kKeys[kKeyCount] = {
    "language name",
    "sort as in",
    "preference",
    "hyphen breaks word",
    "Windows codepage",
    "Dos codepage",
    "font name",
    "font character set",
    "font size",
    "extra ANSI symbols within a word",
    "allow extra symbols at start of word",
    "allow extra symbols at end of word",
};

// Trims characters up to and including the blank, as the file's readers always have.
QString TrimBlanks(const QString &s)
{
    // Every character at or below the blank counts, so control characters and zero characters are
    // trimmed as well.
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= ' ')
        ++b;
    while (e > b && s.at(e - 1).unicode() <= ' ')
        --e;
    return s.mid(b, e - b);
}

// A whole decimal (or "$"/"0x" hexadecimal) number, optionally signed; leading blanks allowed.
bool ReadsAsInteger(const QString &value, qint64 &out)
{
    QString v = value;
    qsizetype b = 0;
    while (b < v.size() && v.at(b).unicode() <= ' ')
        ++b;
    v = v.mid(b);
    // Leading blanks are dropped first; an empty text or one longer than 24 characters is refused
    // outright.
    if (v.isEmpty() || v.size() > 24)
        return false;
    bool neg = false;
    if (v.startsWith('-') || v.startsWith('+')) {
        neg = v.startsWith('-');
        v = v.mid(1);
    }
    bool ok = false;
    qint64 n = 0;
    // Examples: "$1F" and "0x1f" both read as 31, "-12" as -12; a text that, after the sign,
    // starts with none of a digit, "$" or "0x" leaves ok false.
    if (v.startsWith('$'))
        n = v.mid(1).toLongLong(&ok, 16);
    else if (v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        n = v.mid(2).toLongLong(&ok, 16);
    else if (!v.isEmpty() && v.at(0).isDigit())
        n = v.toLongLong(&ok, 10);
    // Refusing magnitudes above 0xFFFFFFFF keeps every positive result within sort_as_in's 32
    // bits.
    if (!ok || n > 0xFFFFFFFFll)
        return false;
    out = neg ? -n : n;
    return true;
}

// Keeps a text on its own line of the file.
QString OneLine(const QString &s)
{
    QString t = s;
    // A carriage return or line feed inside a value would start a new line on reloading, so both
    // become blanks.
    t.replace('\r', ' ');
    t.replace('\n', ' ');
    return t;
}

void StoreValue(TLangDetailsRec &rec, int key, const QString &value)
{
    // A value that does not read as a number leaves the field as it was, which for a new block is
    // zero.
    qint64 n = 0;
    switch (key) {
    case kLanguageName:
        vbbuf::CopyToFixed(rec.language_name, value);
        break;
    case kFontName:
        vbbuf::CopyToFixed(rec.font_name, value);
        break;
    case kExtraSymbols:
        vbbuf::CopyToFixed(rec.extra_symbols, value);
        break;
    case kSortAsIn:
        if (ReadsAsInteger(value, n)) {
            rec.sort_as_in = static_cast<std::uint32_t>(n);
            // The system's name replaces the stored one when it differs and is shorter than 51
            // characters; since the name key comes first in each written block, this overrides the
            // "language name" line.
            QString system = SystemLanguageNameForLCID(rec.sort_as_in);
            if (!system.isEmpty() && system != LanguageName(rec) && system.size() < 51)
                vbbuf::CopyToFixed(rec.language_name, system);
        }
        break;
    case kPreference:
        // Only the three exact words are taken; any other text, the not-installed word included,
        // leaves the blank record's zero, which equals kNotInstalled.
        for (std::uint8_t p : {kMainLanguage, kAlternative, kAvailable})
            if (value == PreferenceWord(p))
                rec.preference = p;
        break;
    case kWindowsCodepage:
        if (ReadsAsInteger(value, n))
            rec.windows_codepage = static_cast<std::uint16_t>(n & 0xFFFF);
        break;
    case kDosCodepage:
        if (ReadsAsInteger(value, n))
            rec.dos_codepage = static_cast<std::uint16_t>(n & 0xFFFF);
        break;
    case kFontCharset:
        // Only the low byte is kept: 300 reads as 44.
        if (ReadsAsInteger(value, n))
            rec.font_charset = static_cast<std::uint8_t>(n & 0xFF);
        break;
    case kFontSize:
        if (ReadsAsInteger(value, n))
            rec.font_size = static_cast<std::uint8_t>(n & 0xFF);
        break;
    case kHyphenBreaksWord:
        // Any value other than yes leaves the flag at its blank zero.
        if (value.compare(kYes, Qt::CaseInsensitive) == 0)
            rec.hyphen_breaks_word = 1;
        break;
    case kAllowAtStart:
        if (value.compare(kYes, Qt::CaseInsensitive) == 0)
            rec.allow_symbols_at_start = 1;
        break;
    case kAllowAtEnd:
        if (value.compare(kYes, Qt::CaseInsensitive) == 0)
            rec.allow_symbols_at_end = 1;
        break;
    default:
        break;
    }
}

QString YesNo(std::uint8_t flag)
{
    return (flag ? kYes : kNo).toUpper();
}

} // namespace

QString LanguageChoicesFileName()
{
    return QString::asprintf("VB%d_language_choices.ini", 7);
}

QString LanguageChoicesPath(const QString &folder)
{
    return QDir(folder).filePath(LanguageChoicesFileName());
}

QString PreferenceWord(std::uint8_t preference)
{
    switch (preference) {
    case kMainLanguage:
        return QStringLiteral("main language");
    case kAlternative:
        return QStringLiteral("alternative language");
    case kAvailable:
        return QStringLiteral("available language");
    default:
        // Every value outside 1 to 3 gets this word, which StoreValue does not read back.
        return QStringLiteral("language not installed in system");
    }
}

QString SystemLanguageNameForLCID(std::uint32_t lcid)
{
    // Zero is answered without asking ICU.
    if (lcid == 0)
        return {};
    char locale[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    // One byte less than the zeroed buffer keeps the result zero-terminated for strcmp and
    // fromLatin1; "root" means ICU matched no particular locale.
    int32_t len = uloc_getLocaleForLCID(lcid, locale, sizeof locale - 1, &status);
    if (U_FAILURE(status) || len <= 0 || std::strcmp(locale, "root") == 0)
        return {};
    UChar name[128] = {};
    status = U_ZERO_ERROR;
    // The language's English display name, at most 127 UTF-16 units, so the buffer keeps a
    // terminator.
    int32_t n = uloc_getDisplayLanguage(locale, "en", name, 127, &status);
    if (U_FAILURE(status) || n <= 0)
        return {};
    QString result = QString::fromUtf16(reinterpret_cast<const char16_t *>(name), n);
    // ICU gives the code itself when it has no name for it; that is no name.
    QString code = QString::fromLatin1(locale).section('_', 0, 0);
    if (result.compare(code, Qt::CaseInsensitive) == 0)
        return {};
    return result;
}

TLangDetailsRec BlankLangDetails()
{
    TLangDetailsRec rec;
    // Zeroing the whole object, padding included, matters because SameLangDetails compares raw
    // bytes.
    std::memset(&rec, 0, sizeof rec);
    return rec;
}

QString LanguageName(const TLangDetailsRec &rec)
{
    return vbbuf::FromFixed(rec.language_name);
}

bool SameLangDetails(const TLangDetailsRec &a, const TLangDetailsRec &b)
{
    // Compares every byte, so records that differ only in unused bytes also count as different.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool TLinguaVerbarHolder::SavedToText(QStringList &lines) const
{
    const TLangDetailsRec &d = data;
    // The bracketed name only starts a block on reading; the name itself comes back from the
    // "language name" line.
    lines << QStringLiteral("[") + OneLine(LanguageName(d)) + QStringLiteral("]");
    auto add = [&lines](int key, const QString &value) {
        lines << QString::fromLatin1(kKeys[key]) + '=' + value;
    };
    add(kLanguageName, OneLine(LanguageName(d)));
    add(kSortAsIn, QString::number(d.sort_as_in));
    add(kPreference, PreferenceWord(d.preference));
    add(kHyphenBreaksWord, YesNo(d.hyphen_breaks_word));
    add(kWindowsCodepage, QString::number(d.windows_codepage));
    add(kDosCodepage, QString::number(d.dos_codepage));
    add(kFontName, OneLine(vbbuf::FromFixed(d.font_name)));
    add(kFontCharset, QString::number(d.font_charset));
    add(kFontSize, QString::number(d.font_size));
    add(kExtraSymbols, OneLine(vbbuf::FromFixed(d.extra_symbols)));
    add(kAllowAtStart, YesNo(d.allow_symbols_at_start));
    add(kAllowAtEnd, YesNo(d.allow_symbols_at_end));
    lines << QString();
    return true;
}

bool TLinguaVerbar::LoadedFromFile(const QString &fileName)
{
    // Clearing first leaves an empty table with CurrentLangNum -1 when the read fails.
    Clear();
    QByteArray bytes;
    if (!ReadSmallFile(fileName, bytes))
        return false;
    LoadFromLines(SplitTextLines(DecodeTextBytes(bytes)));
    return true;
}

void TLinguaVerbar::LoadFromLines(const QStringList &lines)
{
    Clear();
    TLinguaVerbarHolder *current = nullptr;
    for (const QString &raw : lines) {
        const QString line = TrimBlanks(raw);
        if (line.isEmpty())
            continue;
        // Each bracketed line, whatever it holds, starts a new holder with a blank record, so two
        // sections of one name give two entries.
        if (line.startsWith('[') && line.endsWith(']')) {
            m_items.push_back(std::make_unique<TLinguaVerbarHolder>());
            current = m_items.back().get();
            continue;
        }
        // Key lines before the first section have no record to fill and are ignored.
        if (!current)
            continue;
        for (int key = 0; key < kKeyCount; ++key) {
            const QString k = QString::fromLatin1(kKeys[key]);
            if (!line.startsWith(k))
                continue;
            // Blanks may sit between key and "=": "font size = 12" leaves " 12", which
            // ReadsAsInteger accepts, while text values keep such a leading blank.
            const QString rest = TrimBlanks(line.mid(k.size()));
            if (!rest.startsWith('='))
                continue;
            const QString value = rest.mid(1);
            // An empty value keeps the field, and the search goes on through the remaining keys.
            if (value.isEmpty())
                continue;
            StoreValue(current->data, key, value);
            break;
        }
    }
    // After sorting, indices follow preference rather than file order, so CurrentLangNum must be
    // derived after loading.
    Sort();
}

void TLinguaVerbar::Sort()
{
    // Higher preference first (main 3, then 2, 1, 0), then names ignoring case; the sort is
    // stable, so equal entries keep file order.
    std::stable_sort(m_items.begin(), m_items.end(), [](const auto &a, const auto &b) {
        if (a->data.preference != b->data.preference)
            return a->data.preference > b->data.preference;
        return LanguageName(a->data).compare(LanguageName(b->data), Qt::CaseInsensitive) < 0;
    });
}

bool TLinguaVerbar::SavedToFile(const QString &fileName) const
{
    QStringList lines;
    for (const auto &h : m_items)
        if (!h->SavedToText(lines))
            return false;
    QString text = lines.join(QStringLiteral("\r\n"));
    // Every line, the last included, ends with CR LF.
    if (!lines.isEmpty())
        text += QStringLiteral("\r\n");
    QByteArray bytes;
    bytes.reserve(2 + text.size() * 2);
    // Byte-order mark FF FE, then each UTF-16 unit low byte first: "A" becomes 41 00.
    bytes.append(char(0xFF)).append(char(0xFE));
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    // The target is replaced only on commit, so a failed write leaves the old file untouched.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

int TLinguaVerbar::AddALanguage(const TLangDetailsRec &rec)
{
    // The new entry is appended unsorted and CurrentLangNum is not touched; its index is returned.
    m_items.push_back(std::make_unique<TLinguaVerbarHolder>(rec));
    return Count() - 1;
}

bool TLinguaVerbar::RemoveALanguage(const QString &name)
{
    int i = IndexOfLanguageName(name);
    if (i < 0)
        return false;
    m_items.erase(m_items.begin() + i);
    // CurrentLangNum is re-derived because indices shifted; with no main language left, the first
    // entry is made main so some language stays current.
    SetCurrentNumToPreferred();
    if (CurrentLangNum < 0 && Count() > 0) {
        CurrentLangNum = 0;
        m_items[0]->data.preference = kMainLanguage;
    }
    return true;
}

int TLinguaVerbar::IndexOfLanguageName(const QString &name) const
{
    for (int i = 0; i < Count(); ++i)
        if (LanguageName(m_items[i]->data).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TLinguaVerbar::SetLangPreference(const QString &name, std::uint8_t preference)
{
    int i = IndexOfLanguageName(name);
    if (i < 0)
        return;
    // Setting a main language first demotes every other main language to alternative; the table is
    // not re-sorted and CurrentLangNum is not updated.
    if (preference == kMainLanguage)
        for (auto &h : m_items)
            if (h->data.preference == kMainLanguage)
                h->data.preference = kAlternative;
    m_items[i]->data.preference = preference;
}

void TLinguaVerbar::SetCurrentNumToPreferred()
{
    CurrentLangNum = FirstMainLanguage();
}

int TLinguaVerbar::FirstMainLanguage() const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[i]->data.preference == kMainLanguage)
            return i;
    return -1;
}

int TLinguaVerbar::IndexOfSortAsIn(std::uint32_t lcid) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[i]->data.sort_as_in == lcid)
            return i;
    return -1;
}

void TLinguaVerbar::Clear()
{
    CurrentLangNum = -1;
    m_items.clear();
}

QString TLinguaVerbar::NamesWithTabs() const
{
    QStringList names;
    for (const auto &h : m_items)
        names << LanguageName(h->data);
    return names.join('\t');
}

LanguageSaveResult SaveCurrentLanguageIfChanged(TLinguaVerbar &table,
                                                const TLangDetailsRec &current,
                                                const QString &fileName)
{
    const QString name = LanguageName(current);
    bool replaced = false;
    // A same-named entry whose details already match is passed over and the search goes on, so the
    // first differing entry of that name is replaced.
    for (int i = 0; i < table.Count(); ++i) {
        if (LanguageName(table.Record(i)).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (!SameLangDetails(table.Record(i), current)) {
            table.ReplaceRecord(i, current);
            replaced = true;
            break;
        }
    }
    // The file is written only when a record changed.
    if (!replaced)
        return LanguageSaveResult::Unchanged;
    return table.SavedToFile(fileName) ? LanguageSaveResult::Saved : LanguageSaveResult::Failed;
}

TLinguaVerbar &ProgramLanguages()
{
    static TLinguaVerbar table;
    return table;
}

} // namespace vb::auxiliary

namespace vb::auxiliary {

bool LoadLanguagesAtStartup(TLinguaVerbar &table, const QString &folder)
{
    const bool loaded = table.LoadedFromFile(LanguageChoicesPath(folder));
    // Handed over even when loading failed, in which case the names are empty.
    vbbuf::SetNamesOfFavouriteLanguages(table.NamesWithTabs());
    table.SetCurrentNumToPreferred();
    // Without a main language the buffer's current details stay as they were.
    if (table.CurrentLangNum >= 0)
        vbbuf::SetLangDetails(table.Record(table.CurrentLangNum));
    return loaded;
}

int SaveLanguageTableStep(const QString &folder, QString &fileName)
{
    fileName = LanguageChoicesPath(folder);
    switch (SaveCurrentLanguageIfChanged(ProgramLanguages(), vbbuf::GetLangDetails(), fileName)) {
    case LanguageSaveResult::Saved:
        return 1;
    case LanguageSaveResult::Failed:
        return -1;
    default:
        return 0;
    }
}

} // namespace vb::auxiliary
