#pragma once

// The program-wide list of character entities ("&gt;" for ">"), used to encode values when
// writing the custom tag sets and to decode that file's text when reading it.

#include "runtime/simple_user_text_file_reader.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace vb::markup
{

struct TEntity_rec {
    int32_t char_num = 0; // code of the character the entity stands for
    int32_t len = 0; // length of `human`
    QString human; // the entity text, "&gt;"
};

// Filled from an entity file (LoadedFromFile of the user-text-file reader) or the defaults.
class TEntityRecList : public runtime::TSimpleUserTextFileReader
{
public:
    // One entry line: the entity, a tab or a space, then the character's code (decimal, or
    // hexadecimal after "$" or "0x") or the character itself. Lines of another form are
    // skipped.
    void AddIfFormatOK(const QString &line) override { AddedIfFormatOK(line); }
    // The same; false when the line was skipped.
    bool AddedIfFormatOK(const QString &line);
    // "&gt; 62", "&lt; 60", "&ast; 42".
    void LoadUpDefaults();
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    const TEntity_rec &At(int index) const { return m_items.at(size_t(index)); }

    // Every character that an entity stands for is replaced by the entity, entity by entity.
    QString Encode(const QString &value) const;
    // Numeric references (&#65; &#x41;) and the list's named references are replaced by their
    // characters; anything else, lone ampersands included, stays as it is.
    QString Decode(const QString &text) const;

private:
    std::vector<TEntity_rec> m_items;
};

// The program-wide instance (created empty on first use; the start-up fills the defaults).
TEntityRecList &ProgramEntityList();

} // namespace vb::markup
