#pragma once

// The table of languages the user works with, and the language-choices file that keeps it.

#include "vbbuf/records_text.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace vb::auxiliary {

using vb::vbbuf::TLangDetailsRec;

// Preference values of a language.
enum LanguagePreference : std::uint8_t {
    kNotInstalled = 0,
    kAvailable = 1,
    kAlternative = 2,
    kMainLanguage = 3,
};

// The language-choices file's name in a folder: "VB7_language_choices.ini".
QString LanguageChoicesFileName();
QString LanguageChoicesPath(const QString &folder);
// The name the file had in older versions.
inline constexpr const char *kOlderLanguageChoicesName = "language_choices.ini";

// The word a preference is written as ("main language", ...).
QString PreferenceWord(std::uint8_t preference);

// The system's name of the language of a Windows locale identifier ("German" for 0x0407),
// or an empty text when the system knows no language for it.
QString SystemLanguageNameForLCID(std::uint32_t lcid);

// A blank (all zero) language-details record.
TLangDetailsRec BlankLangDetails();
QString LanguageName(const TLangDetailsRec &rec);
bool SameLangDetails(const TLangDetailsRec &a, const TLangDetailsRec &b);

// One language: owns its record.
class TLinguaVerbarHolder {
public:
    TLinguaVerbarHolder() : data(BlankLangDetails()) {}
    explicit TLinguaVerbarHolder(const TLangDetailsRec &rec) : data(rec) {}

    std::uint32_t GetSortAsIn() const { return data.sort_as_in; }
    // Appends this language's block (section line, twelve key lines, empty line).
    bool SavedToText(QStringList &lines) const;

    TLangDetailsRec data;
};

// The ordered table of languages, with the index of the main language.
class TLinguaVerbar {
public:
    // Clears the table, reads the file and sorts. False (and an empty table) when the file
    // cannot be read at all.
    bool LoadedFromFile(const QString &fileName);
    // The same reading from text already decoded (used by the loader and by tests).
    void LoadFromLines(const QStringList &lines);
    // Writes every language's block as UTF-16 little-endian with byte-order mark, whole or
    // not at all.
    bool SavedToFile(const QString &fileName) const;

    int AddALanguage(const TLangDetailsRec &rec);
    bool RemoveALanguage(const QString &name);
    int IndexOfLanguageName(const QString &name) const;
    void SetLangPreference(const QString &name, std::uint8_t preference);
    void SetCurrentNumToPreferred();
    void Clear();
    void Sort();

    int Count() const { return static_cast<int>(m_items.size()); }
    TLangDetailsRec Record(int index) const { return m_items.at(index)->data; }
    void ReplaceRecord(int index, const TLangDetailsRec &rec) { m_items.at(index)->data = rec; }
    // All names in table order joined with tab characters.
    QString NamesWithTabs() const;
    // Index of the first language sorting as `lcid`, -1 if none.
    int IndexOfSortAsIn(std::uint32_t lcid) const;
    // Index of the first language with preference 3, -1 if none.
    int FirstMainLanguage() const;

    int CurrentLangNum = -1;

private:
    std::vector<std::unique_ptr<TLinguaVerbarHolder>> m_items;
};

// Outcome of the save-all step for the language table.
enum class LanguageSaveResult { Unchanged, Saved, Failed };

// The save-all step: the first language named as `current` (ignoring case) takes `current`'s
// details when they differ, and then the whole table is written to `fileName`.
LanguageSaveResult SaveCurrentLanguageIfChanged(TLinguaVerbar &table,
                                                const TLangDetailsRec &current,
                                                const QString &fileName);

// The one table of the program.
TLinguaVerbar &ProgramLanguages();

// Start-up load from the user read/write folder: loads the table, hands the names to the
// buffer as the favourite languages, and makes the first main language the current language
// details. Returns whether the file was loaded.
bool LoadLanguagesAtStartup(TLinguaVerbar &table, const QString &folder);

// The save-all step over the program's table and the buffer's current language, for the
// settings persistence hook: 1 saved, 0 unchanged, -1 failed; `fileName` names the file.
int SaveLanguageTableStep(const QString &folder, QString &fileName);

} // namespace vb::auxiliary
