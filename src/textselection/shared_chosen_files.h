#pragma once

// TSharedChosenFilesClass: the set of text files chosen for one tool: entries, the folders
// they live in, the user's notes on the collection and a few statistics, with the operations
// that add, sort, check and convert entries and the stream form every tool reads.
#include "textselection/chosen_file_rec.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <functional>
#include <optional>
#include <unordered_map>

class QIODevice;

namespace vb::textselection
{

using TChosenFilesList = std::vector<TChosenFile_BaseRec>;

struct UnicodeCheckResult {
    bool mixed_kinds = false;
    bool any_utf8 = false;
};

// Whether a stored file name stays inside its folder: not "." or "..", and without "/" or NUL. Entries whose names are not are never read into a set, so that no entry
// points outside its folder.
bool IsPlainEntryName(const QString &name);

class TSharedChosenFilesClass
{
public:
    using BadIndexEvent = std::function<void(int index)>;

    TSharedChosenFilesClass(bool restrict_3_letter, uint8_t tool, BadIndexEvent on_bad_index = {});
    virtual ~TSharedChosenFilesClass();
    TSharedChosenFilesClass(const TSharedChosenFilesClass &) = delete;
    TSharedChosenFilesClass &operator=(const TSharedChosenFilesClass &) = delete;

    int32_t format_tag = 1;
    QByteArray stream_header; // the 57-byte header as last written or read

    BadIndexEvent on_bad_index;
    std::function<void(int files_so_far)> on_yield;
    std::function<void(const QString &folder)> on_folder;
    std::function<void(int32_t percent)> on_progress;
    // An archive met while adding a folder's contents that cannot be read (full path).
    std::function<void(const QString &archive)> on_damaged_archive;

    bool restrict_3_letter = false;
    bool folder_revisited = false;
    int32_t current_folder = -1;
    uint8_t tool = 17;
    bool sort_ascending[3] = { true, true, true };
    bool sort_level_on[3] = { true, true, false };
    uint8_t sort_keys[3] = { sk_folder, sk_filename, sk_filename };
    bool is_sorted = false;
    bool sorting_now = false;
    bool first_in_folder = false;
    bool last_in_folder = false;

    void ClearThem();
    bool AddedAFile(TChosenFile_BaseRec rec, const QString &folder);
    bool AddIfNotInAlready(TChosenFile_BaseRec rec, const QString &folder);
    int FileIndex(int64_t size, const QString &folder, const QString &name) const;
    int FolderIndex(const QString &folder) const;
    // (is new, index): looks the folder up and appends it when missing.
    std::pair<bool, int> GetFolderInfo(const QString &folder);
    int AddedFolderContents(
        const QString &folder, const QString &file_specs, bool sub_folders, bool zip_files);
    bool ToolAddAFile(const QString &full_path);
    void Delete(int index);
    TChosenFileDetailsFullRec GetFullFileDetails(int index);
    QString FolderName(int index) const;
    QString FullFilename(int index) const;
    QString TempFilewithZipOpened(int index) const;
    void CheckDuplicates();
    void RemoveDuplicates();
    int CheckFilesExist();
    UnicodeCheckResult CheckForUnicode(bool thorough);
    void ConvertUTF8sToUnicode();
    void DoASort(bool ascending);
    QString SuggestedFilename() const;
    double ComputedByteDivisions(int divisions) const;
    void StopCollecting();
    bool SaveToStream(QIODevice &stream);
    bool ReadFromStream(QIODevice &stream);

    // Accessors.
    int Count() const { return int(m_files.size()); }
    int FolderCount() const { return int(m_folders.size()); }
    int64_t TotalBytes() const { return m_extra.total_bytes; }
    void SetTotalBytes(int64_t v) { m_extra.total_bytes = v; }
    int32_t ExtraCount() const { return m_extra.extra_count; }
    void SetExtraCount(int32_t v) { m_extra.extra_count = v; }
    TFileContentsTypes ContentsKind(int index) const;
    void SetContentsKind(int index, TFileContentsTypes kind);
    int32_t ZipNumber(int index) const;
    void SetTextDate(int index, double julian);
    void SetWantedState(int index, uint8_t state);
    void SetSortTo(uint8_t primary, uint8_t secondary);
    // The entry's record; an index outside the set gives an all-zero record (and on_bad_index).
    const TChosenFile_BaseRec &Entry(int index) const;
    const QStringList &Folders() const { return m_folders; }
    QStringList &Notes() { return m_notes; }
    const QStringList &Notes() const { return m_notes; }
    const TFileInfoExtraStatsRec &ExtraStats() const { return m_extra; }
    // Keep only the first n entries (random selections).
    void Truncate(int n);
    // A fixed seed makes shuffles repeatable (tests, scripted sampling); none seeds from the clock.
    void SetRandomSeed(std::optional<uint64_t> seed) { m_seed = seed; }

private:
    // Entry i takes the place of entry perm[i]; `carried` (when not empty) is moved along.
    void ApplyPermutation(std::vector<uint32_t> perm, std::vector<uint64_t> *carried = nullptr);
    // The sort of DoASort; `name_numbers` keeps the names' sort numbers from one sort to the
    // next (computed when empty, then carried along with the entries).
    void SortEntries(bool ascending, std::vector<uint64_t> *name_numbers);
    void Shuffle();
    void InvalidateFileIndex() const;
    void NoteAppended(int index) const;
    void RebuildFolderLookup();
    void KeepOnly(const std::vector<char> &keep);
    void DropEntriesOutsideTheirFolders(size_t first);

    TChosenFilesList m_files;
    QStringList m_notes;
    QStringList m_folders;
    QHash<QString, int> m_folder_lookup;
    TFileInfoExtraStatsRec m_extra;
    std::optional<uint64_t> m_seed;
    // Lookup of entries by (size, name), built on demand and dropped by reordering changes.
    mutable std::unordered_multimap<uint64_t, int> m_file_lookup;
    mutable bool m_file_lookup_valid = false;
};

} // namespace vb::textselection
