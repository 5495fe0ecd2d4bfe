/*
 * Keeps the custom tag sets as a list of 15-field string arrays and moves them to and from an
 * XML-like settings file in the user's folder. Reading checks that the file exists, fills the
 * entity list with its defaults when it is empty, decodes the bytes by byte-order mark or code
 * page, expands entities and then finds each tagset block by plain text search rather than an XML
 * parser. Writing builds the same layout with CRLF line ends, encodes each value through the
 * entity list, escapes characters outside the code page and replaces the file through QSaveFile.
 * Both name tables are indexed by the field enum, so their order must match it.
 */
#include "markup/custom_tags.h"

#include "markup/entities.h"
#include "markup/markup_support.h"
#include "runtime/file_contents.h"
#include "runtime/globals.h"
#include "runtime/texts.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vb::markup
{

namespace
{

// Element names indexed by TCustomtagtype; LoadFromText depends on this order because its search
// position only moves forward from one field to the next.
const char *const kElements[kCustomTagFieldCount] = {
    "name",
    "default",
    "tag_file",
    "tag_exclude_file",
    "translate_file",
    "ignore_string",
    "header_string",
    "sentence_begin",
    "sentence_end",
    "paragraph_begin",
    "paragraph_end",
    "heading_begin",
    "heading_end",
    "section_begin",
    "section_end",
};

// Labels for the editing window, in the same order as kElements.
const char *const kLabels[kCustomTagFieldCount] = {
    "Name",
    "default",
    "Tags INclude file",
    "Tags EXclude file",
    "Entity file",
    "Ignore tags",
    "Header",
    "Sentence begin",
    "Sentence end",
    "Paragraph begin",
    "Paragraph end",
    "Heading begin",
    "Heading end",
    "Section begin",
    "Section end",
};

QString Open(const QString &element)
{
    return QLatin1Char('<') + element + QLatin1Char('>');
}
QString Close(const QString &element)
{
    return QStringLiteral("</") + element + QLatin1Char('>');
}

} // namespace

// The field indexes the table directly, so it must be one of the 15 enumerators.
QString CustomTagElementName(TCustomtagtype field)
{
    return QString::fromLatin1(kElements[field]);
}
QString CustomTagFieldLabel(TCustomtagtype field)
{
    return QString::fromLatin1(kLabels[field]);
}
QString CustomTagYesWord()
{
    return QString::fromLatin1(runtime::ident_YES);
}
QString CustomTagNoWord()
{
    return QString::fromLatin1(runtime::ident_NO);
}

TCustomTagList::TCustomTagList(const QString &userFolder)
    : m_userFolder(userFolder)
{
}

// The pointer given to setEntityList is only stored, so the list it names must outlive its use
// here; without one the program-wide list is used.
TEntityRecList &TCustomTagList::entities() const
{
    return m_entities ? *m_entities : ProgramEntityList();
}

QString TCustomTagList::FileName() const
{
    // A slash is added only when the folder is non-empty and lacks one, so an empty folder gives
    // the bare file name.
    QString folder = m_userFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("custom_tag_settings.xml");
}

TCustomTagArray TCustomTagList::Set(int index) const
{
    // Out of range gives a value-initialised array, that is 15 empty strings.
    if (index < 0 || index >= Count())
        return {};
    return m_items[size_t(index)]->data;
}

void TCustomTagList::PutSet(int index, const TCustomTagArray &set)
{
    if (index < 0 || index >= Count())
        return;
    m_items[size_t(index)]->data = set;
}

void TCustomTagList::Add(const TCustomTagArray &set)
{
    auto holder = std::make_unique<TCustomTagHolder>();
    holder->data = set;
    m_items.push_back(std::move(holder));
}

void TCustomTagList::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    // Later sets move down one place, so every index above `index` drops by one.
    m_items.erase(m_items.begin() + index);
}

void TCustomTagList::ClearDefaultsExcept(int /*index*/)
{
    // The set being edited takes its flag from the window when it is saved, so every set in
    // the list loses its flag here.
    for (auto &holder : m_items)
        holder->data[tct_default] = CustomTagNoWord();
}

int TCustomTagList::DefaultOfNLoadedCustomTagSets()
{
    // The list is emptied and defaultIndex reset before any check, so a missing or unreadable file
    // leaves an empty list and -1.
    Clear();
    defaultIndex = -1;
    const QString name = FileName();
    if (!QFileInfo(name).isFile())
        return -1;
    // Decoding needs the named entities, so the defaults are filled in when the list is still
    // empty.
    if (entities().Count() == 0)
        entities().LoadUpDefaults();
    // Regular files only, and never more than such a file can be (a device has no end).
    QByteArray bytes;
    const auto status = runtime::ReadRegularFile(name, bytes, kMaxFileBytes);
    // On failure the callback, when set, gets the message joined to the status text; the list
    // stays empty.
    if (status != runtime::FileReadStatus::Ok) {
        if (onReadFailure)
            onReadFailure(runtime::Msgf(runtime::Text::FailedToRead, name) + QStringLiteral(": ")
                + runtime::FileReadStatusText(status));
        return -1;
    }
    return LoadFromText(entities().Decode(DecodeTextFileBytes(bytes)));
}

int TCustomTagList::LoadFromText(const QString &text)
{
    // Reset here as well because this method can be called on its own; sets are appended to what
    // the list already holds, not put in its place.
    defaultIndex = -1;
    const QString openSet = Open(QStringLiteral("tagset"));
    const QString closeSet = Close(QStringLiteral("tagset"));
    // Markers for every field are built once rather than once per set.
    QString open[kCustomTagFieldCount], close[kCustomTagFieldCount];
    for (int f = 0; f < kCustomTagFieldCount; ++f) {
        open[f] = Open(QString::fromLatin1(kElements[f]));
        close[f] = Close(QString::fromLatin1(kElements[f]));
    }
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = text.indexOf(openSet, from);
        if (start < 0)
            break;
        // The next search starts one character past this block's "<tagset>".
        from = start + 1;
        const qsizetype bodyStart = start + openSet.size();
        const qsizetype end = text.indexOf(closeSet, bodyStart);
        // A <tagset> with no </tagset> after it is skipped and the search goes on.
        if (end < 0)
            continue;
        const QStringView body = QStringView(text).mid(bodyStart, end - bodyStart);
        TCustomTagArray set;
        qsizetype searchPos = 0; // not reset between fields: elements stand in field order
        bool isDefault = false;
        for (int f = 0; f < kCustomTagFieldCount; ++f) {
            // Every occurrence of the element is read, so when a field appears twice the last
            // value wins; e.g. "<name>a</name><name>b</name>" gives "b".
            for (;;) {
                const qsizetype o = body.indexOf(open[f], searchPos);
                if (o < 0)
                    break;
                const qsizetype valueStart = o + open[f].size();
                const qsizetype c = body.indexOf(close[f], valueStart);
                // An opening marker with no closing one gives an empty value.
                QString value = c < 0 ? QString() : body.mid(valueStart, c - valueStart).toString();
                searchPos = o + 1;
                // Only an exact match of the yes word marks the set as default; with repeated
                // default elements the last one decides.
                if (f == tct_default)
                    isDefault = value == CustomTagYesWord();
                // One pair of surrounding double quotes is removed, so a quoted "ab" becomes ab; a
                // single quote character on its own is kept.
                if (value.size() >= 2 && value.startsWith(QLatin1Char('"'))
                    && value.endsWith(QLatin1Char('"')))
                    value = value.mid(1, value.size() - 2);
                set[size_t(f)] = value;
            }
        }
        // Only the first set marked yes becomes the default; Count() before Add is the index that
        // set will have.
        if (isDefault && defaultIndex < 0)
            defaultIndex = Count();
        Add(set);
    }
    return defaultIndex;
}

QByteArray TCustomTagList::ToFileBytes() const
{
    const QString crlf = QStringLiteral("\r\n");
    // Layout: an XML declaration, a root element, then one tab-indented tagset per set with all 15
    // fields on their own lines, each ending in CRLF.
    QString text = QStringLiteral("<?xml version=\"1.0\"?>") + crlf
        + QStringLiteral("<Verbar_custom_tags>") + crlf;
    for (const auto &holder : m_items) {
        text += QLatin1Char('\t') + Open(QStringLiteral("tagset")) + crlf;
        for (int f = 0; f < kCustomTagFieldCount; ++f) {
            const QString element = QString::fromLatin1(kElements[f]);
            // Characters the ANSI code page lacks are written as numeric references, which
            // reading decodes, so that no value loses characters.
            QString value = entities().Encode(holder->data[size_t(f)]);
            QString safe;
            // The reference holds the decimal UTF-16 unit, so a character above U+FFFF is written
            // as two references, one per surrogate, which Decode turns back into the same two
            // units.
            for (const QChar c : value) {
                if (IsAnsiRepresentable(c))
                    safe += c;
                else
                    safe += QStringLiteral("&#%1;").arg(c.unicode());
            }
            text += QStringLiteral("\t\t") + Open(element) + safe + Close(element) + crlf;
        }
        text += QLatin1Char('\t') + Close(QStringLiteral("tagset")) + crlf;
    }
    text += Close(QStringLiteral("Verbar_custom_tags")) + crlf;
    return UnicodeToAnsi(text);
}

bool TCustomTagList::SavedToText()
{
    // Encoding needs the entity list too, so the defaults are loaded if it is empty.
    if (entities().Count() == 0)
        entities().LoadUpDefaults();
    // QSaveFile writes to a temporary file and replaces the settings file only on commit, so a
    // failed write leaves the old file as it was.
    QSaveFile file(FileName());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(ToFileBytes());
    return file.commit();
}

TCustomTagList &ProgramCustomTagList()
{
    // A function-local static created on first call with an empty user folder; the folder is set
    // afterwards through setUserFolder.
    static TCustomTagList list;
    return list;
}

} // namespace vb::markup
