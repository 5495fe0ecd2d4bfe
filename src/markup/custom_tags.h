#pragma once

// Custom tag sets: named bundles of mark-up settings (the three tag files, the mark-up to
// ignore, the end of a document header and section markers), kept in
// "custom_tag_settings.xml" in the user's folder.

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace vb::markup
{

class TEntityRecList;

enum TCustomtagtype : int {
    tct_name,
    tct_default,
    tct_tag_file,
    tct_tag_exclude_file,
    tct_translate_file,
    tct_ignore_string,
    tct_header_string,
    tct_sentence_begin,
    tct_sentence_end,
    tct_paragraph_begin,
    tct_paragraph_end,
    tct_heading_begin,
    tct_heading_end,
    tct_section_begin,
    tct_section_end,
};
constexpr int kCustomTagFieldCount = 15;

using TCustomTagArray = std::array<QString, kCustomTagFieldCount>;

// The file element of a field without brackets ("name", "tag_exclude_file").
QString CustomTagElementName(TCustomtagtype field);
// The label the editing window shows for a field ("Name", "Tags INclude file").
QString CustomTagFieldLabel(TCustomtagtype field);

// The settings file's yes and no words, held by the default field.
QString CustomTagYesWord();
QString CustomTagNoWord();

class TCustomTagHolder
{
public:
    TCustomTagArray data;
};

class TCustomTagList
{
public:
    // `userFolder` is the user's read-write folder; the file lives there.
    explicit TCustomTagList(const QString &userFolder = QString());

    void setUserFolder(const QString &folder) { m_userFolder = folder; }
    const QString &userFolder() const { return m_userFolder; }
    QString FileName() const;
    // The entity list used to encode and decode values (the program-wide one by default).
    void setEntityList(TEntityRecList *list) { m_entities = list; }
    // Shown when the file cannot be read (the text names the file and the cause).
    std::function<void(const QString &)> onReadFailure;
    // Largest custom tag settings file read.
    static constexpr qint64 kMaxFileBytes = qint64(64) * 1024 * 1024;

    // Clears the list, reads the file and returns the index of the default set (-1 when the
    // file does not exist, has no default set or cannot be read). Also kept as defaultIndex.
    int DefaultOfNLoadedCustomTagSets();
    // Parses the text of a file (after entity decoding); returns the default index.
    int LoadFromText(const QString &text);
    // Writes the whole list to the file, replacing it; true on success.
    bool SavedToText();
    // The file's bytes for the current list.
    QByteArray ToFileBytes() const;

    // Gives every set the no word in its default field.
    void ClearDefaultsExcept(int index);
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    // A copy of a set; 15 empty strings for an index out of range.
    TCustomTagArray Set(int index) const;
    void PutSet(int index, const TCustomTagArray &set);
    void Add(const TCustomTagArray &set);
    void Delete(int index);

    int defaultIndex = -1;

private:
    TEntityRecList &entities() const;

    std::vector<std::unique_ptr<TCustomTagHolder>> m_items;
    QString m_userFolder;
    TEntityRecList *m_entities = nullptr;
};

// The program-wide list.
TCustomTagList &ProgramCustomTagList();

} // namespace vb::markup
