#pragma once

// The three tag lists the tools read texts with (mark-up to keep, mark-up to cut out,
// entities to translate): reading a user tag file, pairing tags, and the swap files the
// tools load the lists from.

#include "runtime/byte_stream.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vb::markup
{

enum TTag_OnOffUnique : uint8_t {
    unique_tag = 0,
    on_tag = 1,
    off_tag = 2,
    on_middle_and_off_again_tag = 3,
};

// Extension block of a stored tag: 72 bytes, only the first flag is ever set.
struct TAddedTagData {
    bool isTagForTagStringOnlyDisplay = false;
    std::array<uint8_t, 7> bools {};
    std::array<uint8_t, 64> extras {};
};

// One tag of the keep or delete list. Its plain part is stored as 84 bytes:
// 0 tag_type u8, 1 partner i16, 3 isMediaTag u8, 4 foreground i32, 8 background i32,
// 12 added (72 bytes: flag u8, 7 bools, 64 extras); then tag and description as strings.
struct TStoredTagRec {
    TTag_OnOffUnique tag_type = unique_tag;
    int16_t partner = 0;
    bool isMediaTag = false;
    int32_t foreground_colour = 0;
    int32_t background_colour = 0;
    TAddedTagData added;
    QString tag;
    QString description;
};

constexpr int kStoredTagPlainSize = 84;
constexpr int kStoredTagUnversionedSize = 12;
std::array<uint8_t, kStoredTagPlainSize> StoredTagPlainBytes(const TStoredTagRec &rec);
// Fills the plain fields from the first `n` bytes (12 or 84); the rest stays as it is.
void StoredTagFromPlainBytes(TStoredTagRec &rec, const uint8_t *bytes, int n);

// One entity of the entity list: a long form replaced by one character.
struct TTranslateTagRec {
    char16_t short_form = 0;
    uint16_t short_C1 = 0;
    QString long_form;
};

// What the lists need from the user interface while reading a user file. Every answer is
// injectable, so the lists run without a display.
struct TagListHooks {
    // Yes/No question (caption, text, help context); without a callback the answer is No.
    std::function<bool(const QString &, const QString &, int)> askYesNo;
    // A warning with an OK button (caption, text).
    std::function<void(const QString &, const QString &)> warn;
    // Lets the user interface breathe during long work.
    std::function<void()> yield;
    // The program runs without error messages: questions are answered No without asking.
    // Unset: the shared runtime's program-wide flag decides.
    std::optional<bool> silent;
};

// The colour style's colours a keep list needs (0x00BBGGRR).
struct TagColourStyle {
    int32_t tagText = 0x00800000; // navy
    int32_t tagBackground = 0x00FFFFFF; // white
    int32_t background = 0x00FFFFFF; // ordinary text background
};

class TBaseSwapList;

class TTagListObj
{
public:
    explicit TTagListObj(TBaseSwapList *owner)
        : owner(owner)
    {
    }
    virtual ~TTagListObj() = default;
    virtual bool ReadFromStream(runtime::ByteReader &r) = 0;
    virtual bool SaveToStream(runtime::ByteWriter &w) const = 0;
    virtual int CompareWithBase() const = 0;
    virtual void SetBase() const = 0;
    TBaseSwapList *owner;
};

class TTagStringItem : public TTagListObj
{
public:
    using TTagListObj::TTagListObj;
    bool ReadFromStream(runtime::ByteReader &r) override;
    bool SaveToStream(runtime::ByteWriter &w) const override;
    int CompareWithBase() const override;
    void SetBase() const override;
    TStoredTagRec rec;
};

class TTranslateTagStringItem : public TTagListObj
{
public:
    using TTagListObj::TTagListObj;
    bool ReadFromStream(runtime::ByteReader &r) override;
    bool SaveToStream(runtime::ByteWriter &w) const override;
    int CompareWithBase() const override;
    void SetBase() const override;
    TTranslateTagRec rec;
};

class TBaseSwapList
{
public:
    // `tempFolder` is the suite's temporary folder, where the swap file lives.
    TBaseSwapList(uint32_t localeId, uint16_t keptValue, const QString &tempFolder);
    virtual ~TBaseSwapList();
    TBaseSwapList(const TBaseSwapList &) = delete;
    TBaseSwapList &operator=(const TBaseSwapList &) = delete;

    int Count() const { return int(m_items.size()); }
    TTagListObj *Item(int index) const { return m_items.at(size_t(index)).get(); }
    void Add(std::unique_ptr<TTagListObj> item) { m_items.push_back(std::move(item)); }
    virtual void Clear();

    virtual void AddFromUserString(const QString &entry) = 0;
    virtual bool ReadItemFromStream(runtime::ByteReader &r, int index);
    virtual bool SaveItemToStream(runtime::ByteWriter &w, int index);
    virtual QString TempFilename() const = 0;
    // Reads a user tag file, adding its entries; true when the file exists and was read
    // (false also when the user declined to go on, see ReadingDeclined).
    virtual bool ReadFromUserSpecifiedFile(const QString &fileName);
    // Reads user tag file text already in memory (bytes as in a file).
    void ReadFromUserBytes(const QByteArray &bytes, const QString &fileName);

    bool LoadFromTempFile();
    // Writes the swap file: into a new file of a random name beside it (created exclusively,
    // so nothing planted there is opened), flushed to the disk and renamed over the swap file;
    // a link at the swap file's name is replaced, never followed. A swap file that is there
    // and read-only is left alone (false). LastSaveError() says why a save failed.
    bool SavedToTempfile();
    const QString &LastSaveError() const { return m_saveError; }
    bool LastSaveWritten() const { return m_saveWritten; }
    // Whether the last reading of a user file stopped at the user's No; the list then holds
    // what the swap file holds, and the reading reports false so that nothing replaces it.
    bool ReadingDeclined() const { return m_readingDeclined; }
    // The swap-file form: count (negative: versioned), version, items.
    bool LoadFromStream(runtime::ByteReader &r);
    bool SaveToStream(runtime::ByteWriter &w);

    void TryToFuss(const QString &entry);
    virtual std::unique_ptr<TTagListObj> CreateBlank() = 0;

    void setHooks(const TagListHooks &hooks) { m_hooks = hooks; }
    const TagListHooks &hooks() const { return m_hooks; }

    int32_t swap_version = 0;
    int32_t quote_count = 0;
    int32_t unusual_count = 0;
    uint32_t locale_id = 0;
    uint16_t warnings_shown = 0;
    QString list_name;
    std::unique_ptr<TTagListObj> base_item;

protected:
    void Tokenise(const QString &text, bool wide);
    bool Ask(const QString &caption, const QString &text, int helpContext) const;
    bool IsSilent() const;

    std::vector<std::unique_ptr<TTagListObj>> m_items;
    QString m_tempFolder;
    QString m_saveError;
    bool m_saveWritten = false;
    bool m_readingDeclined = false;
    uint16_t m_keptValue;
    TagListHooks m_hooks;
};

// Shared by the keep and delete lists.
class TTagRecList : public TBaseSwapList
{
public:
    using TBaseSwapList::TBaseSwapList;
    std::unique_ptr<TTagListObj> CreateBlank() override;
    // All-zero record for an index at or beyond Count.
    TStoredTagRec Rec(int index) const;
    void SetRec(int index, const TStoredTagRec &rec);
    TStoredTagRec &BaseRec() { return static_cast<TTagStringItem *>(base_item.get())->rec; }
};

class TTagsToKeepList : public TTagRecList
{
public:
    TTagsToKeepList(uint32_t localeId, uint16_t keptValue, const QString &tempFolder);
    void AddFromUserString(const QString &entry) override;
    QString TempFilename() const override;
    bool ReadFromUserSpecifiedFile(const QString &fileName) override;
    int IndexOf(const TStoredTagRec &rec) const;
    void CheckTagPartners();

    void setColourStyle(const TagColourStyle &style) { m_style = style; }
    const TagColourStyle &colourStyle() const { return m_style; }

private:
    TagColourStyle m_style;
};

class TTagsToDeleteList : public TTagRecList
{
public:
    TTagsToDeleteList(uint32_t localeId, uint16_t keptValue, const QString &tempFolder);
    void AddFromUserString(const QString &entry) override;
    QString TempFilename() const override;
};

class TTagsToTranslateList : public TBaseSwapList
{
public:
    TTagsToTranslateList(uint32_t localeId, uint16_t keptValue, const QString &tempFolder);
    void AddFromUserString(const QString &entry) override;
    QString TempFilename() const override;
    std::unique_ptr<TTagListObj> CreateBlank() override;
    TTranslateTagRec Rec(int index) const;
    void SetRec(int index, const TTranslateTagRec &rec);
    int IndexOf(const TTranslateTagRec &rec) const;

    TTranslateTagRec comparison_base;
};

// The colour a keep-list colour name stands for (0x00BBGGRR), -1 when unknown.
int32_t TagColourFromName(const QString &name);

// Characters that introduce a number in an entity entry.
bool IsHashOrBrace(QChar c);
// A character code written as "#65", "#x41", "#$41", "{65}" and the like; -1 when the text
// is not a valid number or the code lies beyond 0xFFFF.
int32_t MyFormatValidNumberStr(const QString &text);

} // namespace vb::markup
