/*
 * Keeps the set of chosen files: each entry of m_files names a file by its plain name and an index
 * into m_folders, which m_folder_lookup maps back from folder names. Entries arrive through
 * AddedAFile, one by one or from a folder walk. A lazily built hash index over size and name finds
 * an entry already present, and every removal or reordering drops that index so the next lookup
 * rebuilds it. Sorting turns one or two keys into 64-bit numbers and reorders the entries by a
 * permutation, and the duplicate checks hash the compared fields. The long checks and the
 * conversion poll the global cancel flag, report percent progress and reuse one opened archive for
 * consecutive members of it.
 */
#include "textselection/shared_chosen_files.h"

#include "textselection/textselection_support.h"
#include "textselection/zip_members.h"

#include "runtime/file_contents.h"
#include "runtime/globals.h"
#include "runtime/julian.h"
#include "runtime/peruse_dir.h"
#include "runtime/texts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <sys/stat.h>

namespace vb::textselection
{

namespace
{

// A quick hash of a name's code units (eight bytes at a time).
uint64_t NameHash(const QString &name, uint64_t seed)
{
    // The name's UTF-16 storage is hashed as raw bytes, two per code unit, and the byte count is
    // mixed into the seed before the words are.
    const char *p = reinterpret_cast<const char *>(name.utf16());
    size_t left = size_t(name.size()) * 2;
    uint64_t h = seed ^ (left * 0x9E3779B97F4A7C15ull);
    while (left >= 8) {
        uint64_t w;
        memcpy(&w, p, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
        p += 8;
        left -= 8;
    }
    // The last 0 to 7 bytes go into a zeroed word: a name of 5 units (10 bytes) hashes one full
    // word and a 2-byte tail.
    uint64_t w = 0;
    memcpy(&w, p, left);
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 29);
}

// The size seeds the hash, so the key covers size and name but not the folder; FileIndex compares
// the folder itself.
uint64_t FileKey(int64_t size, const QString &name)
{
    return NameHash(name, uint64_t(size));
}

QString ExtensionOf(const QString &name)
{
    // Only a dot in the last path part starts an extension: "notes.txt" gives ".txt", "a.b/c"
    // gives nothing, and "name." gives ".".
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0 || name.indexOf(u'/', dot) >= 0)
        return {};
    return name.mid(dot);
}

QString FolderWithoutDelimiter(QString folder)
{
    // "/t/x//" becomes "/t/x", while "/" is kept.
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

// Largest text ConvertUTF8sToUnicode takes (its UTF-16 form must fit one string).
constexpr qint64 kMaxConvertedBytes = qint64(512) * 1024 * 1024;

bool FileExists(const QString &path)
{
    struct stat st;
    // stat follows links, so a link to a regular file counts as existing; folders and other kinds
    // do not.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Folder names as one short text (at most four of them).
QString FolderNamesAsText(const QStringList &folders, int most)
{
    QStringList parts;
    // At most `most` names, in the set's folder order, joined with ", ".
    for (int i = 0; i < folders.size() && i < most; ++i)
        parts << folders[i];
    return parts.join(QStringLiteral(", "));
}

} // namespace

bool IsPlainEntryName(const QString &name)
{
    // A name that passes cannot step out of its folder when joined to it: it is not "." or "..",
    // and it has no delimiter and no NUL.
    return name != u"." && name != u".." && !name.contains(u'/') && !name.contains(QChar(0));
}

TSharedChosenFilesClass::TSharedChosenFilesClass(
    bool restrict_3_letter_, uint8_t tool_, BadIndexEvent on_bad_index_)
    : on_bad_index(std::move(on_bad_index_))
    , restrict_3_letter(restrict_3_letter_)
    , tool(tool_)
{
    // The stream header starts as kStreamHeaderBytes zero bytes.
    stream_header = QByteArray(kStreamHeaderBytes, '\0');
}

TSharedChosenFilesClass::~TSharedChosenFilesClass() = default;

void TSharedChosenFilesClass::ClearThem()
{
    m_files.clear();
    // Releases the entries' memory too, not only their count.
    m_files.shrink_to_fit();
    m_notes.clear();
    m_folders.clear();
    m_folder_lookup.clear();
    // The folder list is emptied as well, so any folder index kept elsewhere is stale after this.
    InvalidateFileIndex();
    is_sorted = false;
}

// ---- folders -------------------------------------------------------------------------------

int TSharedChosenFilesClass::FolderIndex(const QString &folder) const
{
    // Folder names compare exactly: on this file system "Texts" and "texts" are two folders.
    return m_folder_lookup.value(folder, -1);
}

std::pair<bool, int> TSharedChosenFilesClass::GetFolderInfo(const QString &folder)
{
    // Returns (true, new index) only when the folder was appended; a known folder gives (false,
    // its index) and is never listed twice.
    const int idx = FolderIndex(folder);
    if (idx >= 0)
        return { false, idx };
    m_folders << folder;
    const int added = int(m_folders.size()) - 1;
    // Folders are only ever appended, so an index once handed out keeps naming the same folder
    // until ClearThem.
    m_folder_lookup.insert(folder, added);
    return { true, added };
}

void TSharedChosenFilesClass::RebuildFolderLookup()
{
    // For a repeated folder name the lowest index wins, the same one GetFolderInfo would return.
    m_folder_lookup.clear();
    m_folder_lookup.reserve(m_folders.size());
    for (int i = 0; i < m_folders.size(); ++i)
        if (!m_folder_lookup.contains(m_folders[i]))
            m_folder_lookup.insert(m_folders[i], i);
}

// ---- adding --------------------------------------------------------------------------------

bool TSharedChosenFilesClass::AddedAFile(TChosenFile_BaseRec rec, const QString &folder)
{
    // Extensions of up to four characters with the dot (".txt", ".htm") pass unchecked and leave
    // is_encrypted as the caller set it.
    const QString ext = ExtensionOf(rec.filename);
    if (ext.size() > 4) {
        // Compared with its exact case, so ".vbpreparsed" is not caught here.
        if (ext == u".VBpreparsed")
            return false;
        const QString lowered = ext.toLower();
        // With the restriction on, a longer extension must occur within ".html.vbencrypted":
        // ".html" and ".vbencrypted" pass, ".docx" does not.
        if (restrict_3_letter && !QStringLiteral(".html.vbencrypted").contains(lowered))
            return false;
        rec.is_encrypted = lowered == u".vbencrypted" ? 1 : 0;
    }
    // A folder index outside the list, such as the -1 that ToolAddAFile passes, is resolved from
    // the folder name, and the folder is added when it is new.
    if (rec.folder_index < 0 || rec.folder_index >= FolderCount())
        rec.folder_index = GetFolderInfo(folder).second;
    // The running total that ComputedByteDivisions divides.
    m_extra.total_bytes += rec.byte_size;
    m_files.push_back(std::move(rec));
    // Keeps a valid file index current without a full rebuild.
    NoteAppended(Count() - 1);
    return true;
}

bool TSharedChosenFilesClass::AddIfNotInAlready(TChosenFile_BaseRec rec, const QString &folder)
{
    // An entry with equal size, folder and name already present blocks the add.
    if (FileIndex(rec.byte_size, folder, rec.filename) >= 0)
        return false;
    return AddedAFile(std::move(rec), folder);
}

void TSharedChosenFilesClass::InvalidateFileIndex() const
{
    // Const because the index is a cache; clearing it marks it for rebuilding on the next
    // FileIndex call.
    m_file_lookup.clear();
    m_file_lookup_valid = false;
}

void TSharedChosenFilesClass::NoteAppended(int index) const
{
    // While the index is invalid nothing is recorded, because the next FileIndex rebuilds it from
    // all entries anyway.
    if (m_file_lookup_valid) {
        const auto &r = m_files[size_t(index)];
        m_file_lookup.emplace(FileKey(r.byte_size, r.filename), index);
    }
}

int TSharedChosenFilesClass::FileIndex(
    int64_t size, const QString &folder, const QString &name) const
{
    // Built on first use after any change that invalidated it, from every entry's size and name.
    if (!m_file_lookup_valid) {
        m_file_lookup.clear();
        m_file_lookup.reserve(m_files.size());
        for (int i = 0; i < Count(); ++i)
            m_file_lookup.emplace(
                FileKey(m_files[size_t(i)].byte_size, m_files[size_t(i)].filename), i);
        m_file_lookup_valid = true;
    }
    int best = -1;
    // An equal key only says that size and name probably agree, so each candidate is checked field
    // by field and by its folder's name.
    auto [lo, hi] = m_file_lookup.equal_range(FileKey(size, name));
    for (auto it = lo; it != hi; ++it) {
        const auto &r = m_files[size_t(it->second)];
        if (r.byte_size != size || r.filename != name)
            continue;
        if (r.folder_index < 0 || r.folder_index >= FolderCount()
            || m_folders[r.folder_index] != folder)
            continue;
        // The multimap keeps equal keys in no fixed order, so the lowest matching index is picked
        // explicitly.
        if (best < 0 || it->second < best)
            best = it->second;
    }
    return best;
}

bool TSharedChosenFilesClass::ToolAddAFile(const QString &full_path)
{
    const QFileInfo fi(full_path);
    // Folders and empty files are refused; the folder index -1 lets AddedAFile find or add the
    // file's folder by name.
    if (!fi.isFile())
        return false;
    const qint64 size = fi.size();
    if (size <= 0)
        return false;
    TChosenFile_BaseRec rec = TChosenFile_BaseRec::Zero();
    rec.folder_index = -1;
    rec.file_time = FileDateTimeFromQDateTime(fi.lastModified());
    rec.text_date = runtime::DateTimeToJulianAddingConst(rec.file_time);
    rec.byte_size = size;
    rec.word_count = -1;
    rec.filename = fi.fileName();
    // The folder is stored without a trailing delimiter, the same form AddedFolderContents passes
    // to the walk.
    return AddIfNotInAlready(std::move(rec), FolderWithoutDelimiter(fi.absolutePath()));
}

int TSharedChosenFilesClass::AddedFolderContents(
    const QString &folder, const QString &file_specs, bool sub_folders, bool zip_files)
{
    // The result counts only the entries this call added.
    const int before = Count();
    folder_revisited = false;
    runtime::TPeruseDir walker(file_specs, QStringLiteral("*.*"), zip_files);
    // Each folder entered becomes current_folder for the files reported after it. Meeting a folder
    // already in the set means the walk may repeat entries that are already chosen.
    walker.on_folder = [this](const QString &name) {
        const auto [is_new, idx] = GetFolderInfo(name);
        current_folder = idx;
        if (!is_new)
            folder_revisited = true;
        if (on_folder)
            on_folder(name);
    };
    walker.on_file = [this](const runtime::PerusedFile &f) {
        TChosenFile_BaseRec rec = TChosenFile_BaseRec::Zero();
        rec.folder_index = current_folder;
        rec.file_time = FileDateTimeFromQDateTime(f.modified);
        rec.text_date = runtime::DateTimeToJulianAddingConst(rec.file_time);
        rec.byte_size = f.size;
        rec.word_count = -1;
        if (f.zip_number > 0) {
            // A member's folder continues the archive's path and ends with a delimiter.
            const qsizetype slash = f.name.lastIndexOf(u'/');
            rec.filename = f.name.mid(slash + 1);
            const QString member_folder = f.name.left(slash + 1);
            const auto [is_new, idx] = GetFolderInfo(member_folder);
            if (!is_new)
                folder_revisited = true;
            rec.folder_index = idx;
            rec.zip_number = f.zip_number;
            AddedAFile(std::move(rec), member_folder);
        } else {
            rec.filename = f.name;
            // A plain file belongs to the folder entered last.
            AddedAFile(std::move(rec), m_folders.value(current_folder));
        }
    };
    walker.on_damaged_archive = [this](const QString &archive) {
        if (on_damaged_archive)
            on_damaged_archive(archive);
    };
    // Reports the count added so far, then lets the event loop run.
    walker.on_yield = [this, before] {
        if (on_yield)
            on_yield(Count() - before);
        YieldToMessageLoop();
    };
    // A cancel raised before this call does not stop the new walk.
    runtime::global_cancel_flag = false;
    walker.Peruse(FolderWithoutDelimiter(folder), sub_folders);
    // Duplicates can only arise when a folder was met again, so the full check runs only then.
    if (folder_revisited)
        CheckDuplicates();
    return Count() - before;
}

// ---- removing ------------------------------------------------------------------------------

void TSharedChosenFilesClass::Delete(int index)
{
    // Out-of-range indexes are ignored, and the folder list is left as it is.
    if (index < 0 || index >= Count())
        return;
    m_files.erase(m_files.begin() + index);
    InvalidateFileIndex();
}

void TSharedChosenFilesClass::Truncate(int n)
{
    // An n at or above the count changes nothing.
    if (n < 0 || n >= Count())
        return;
    m_files.resize(size_t(n));
    InvalidateFileIndex();
}

void TSharedChosenFilesClass::KeepOnly(const std::vector<char> &keep)
{
    // keep needs one flag per entry; the kept entries move down and stay in their order.
    size_t w = 0;
    for (size_t r = 0; r < m_files.size(); ++r) {
        if (!keep[r])
            continue;
        if (w != r)
            m_files[w] = std::move(m_files[r]);
        ++w;
    }
    m_files.resize(w);
    InvalidateFileIndex();
}

// ---- details -------------------------------------------------------------------------------

TChosenFileDetailsFullRec TSharedChosenFilesClass::GetFullFileDetails(int index)
{
    TChosenFileDetailsFullRec full;
    if (index < 0 || index >= Count()) {
        // A bad index gives a zeroed record and clears both folder flags before the handler hears
        // of it.
        static_cast<TChosenFile_BaseRec &>(full) = TChosenFile_BaseRec::Zero();
        first_in_folder = last_in_folder = false;
        if (on_bad_index)
            on_bad_index(index);
        return full;
    }
    static_cast<TChosenFile_BaseRec &>(full) = m_files[size_t(index)];
    const int fi = full.folder_index;
    if (fi >= 0 && fi < FolderCount()) {
        full.folder_name = m_folders[fi];
        // The flags tell whether the neighbours share the folder index, which marks a folder's
        // first and last entry when the set is grouped by folder.
        first_in_folder = index == 0 || m_files[size_t(index - 1)].folder_index != fi;
        last_in_folder = index == Count() - 1 || m_files[size_t(index + 1)].folder_index != fi;
    }
    return full;
}

const TChosenFile_BaseRec &TSharedChosenFilesClass::Entry(int index) const
{
    if (index >= 0 && index < Count())
        return m_files[size_t(index)];
    if (on_bad_index)
        on_bad_index(index);
    // A bad index yields a reference to one shared zeroed record, after the handler is told.
    static const TChosenFile_BaseRec zero = TChosenFile_BaseRec::Zero();
    return zero;
}

QString TSharedChosenFilesClass::FolderName(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    // value() gives an empty name for a folder index outside the list.
    return m_folders.value(m_files[size_t(index)].folder_index);
}

QString TSharedChosenFilesClass::FullFilename(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    const auto &r = m_files[size_t(index)];
    // An entry names one file inside one of the set's folders, or nothing.
    if (r.folder_index < 0 || r.folder_index >= FolderCount() || !IsPlainEntryName(r.filename))
        return {};
    const QString &folder = m_folders[r.folder_index];
    const QString &name = r.filename;
    if (folder.isEmpty())
        return {}; // a name alone would be found wherever the program happens to run
    // "/t" with "x.txt" gives "/t/x.txt"; a member's folder "/t/a.zip/d/" with "b.txt" gives
    // "/t/a.zip/d/b.txt".
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

QString TSharedChosenFilesClass::TempFilewithZipOpened(int index) const
{
    // Only archive members, with a member number of 1 or more, have anything to extract.
    if (index < 0 || index >= Count() || m_files[size_t(index)].zip_number < 1)
        return {};
    return ExtractChosenZipMember(FullFilename(index), m_files[size_t(index)].zip_number);
}

TFileContentsTypes TSharedChosenFilesClass::ContentsKind(int index) const
{
    return index >= 0 && index < Count() ? m_files[size_t(index)].contents_kind : 0;
}

void TSharedChosenFilesClass::SetContentsKind(int index, TFileContentsTypes kind)
{
    if (index >= 0 && index < Count())
        m_files[size_t(index)].contents_kind = kind;
}

int32_t TSharedChosenFilesClass::ZipNumber(int index) const
{
    return index >= 0 && index < Count() ? m_files[size_t(index)].zip_number : 0;
}

void TSharedChosenFilesClass::SetTextDate(int index, double julian)
{
    if (index >= 0 && index < Count())
        m_files[size_t(index)].text_date = julian;
}

void TSharedChosenFilesClass::SetWantedState(int index, uint8_t state)
{
    if (index >= 0 && index < Count())
        m_files[size_t(index)].wanted_state = state;
}

void TSharedChosenFilesClass::SetSortTo(uint8_t primary, uint8_t secondary)
{
    sort_keys[0] = primary;
    sort_keys[1] = secondary;
}

QString TSharedChosenFilesClass::SuggestedFilename() const
{
    QString s;
    // "report.final.txt" becomes "report.final"; the test dot > 0 keeps ".profile" whole. An empty
    // set suggests an empty name.
    if (Count() == 1) {
        s = m_files[0].filename;
        const qsizetype dot = s.lastIndexOf(u'.');
        if (dot > 0)
            s.truncate(dot);
    } else if (Count() > 1) {
        // Up to four folder names, cut to 60 characters, go into the message text.
        QString folders = FolderNamesAsText(m_folders, 4).left(60);
        while (folders.endsWith(u'/'))
            folders.chop(1);
        s = runtime::Msgf(runtime::Text::p_VBTheseFiles, folders);
    }
    // The suggestion is a file name: no folder delimiters in it.
    s.replace(u'/', u'_');
    s.remove(QChar(0));
    return s;
}

double TSharedChosenFilesClass::ComputedByteDivisions(int divisions) const
{
    // Zero or negative divisions give the whole total.
    return divisions > 0 ? double(m_extra.total_bytes) / divisions : double(m_extra.total_bytes);
}

void TSharedChosenFilesClass::StopCollecting()
{
    // Raises the flag that walks and checks poll, then lets the event loop run so that they notice
    // it.
    runtime::global_cancel_flag = true;
    YieldToMessageLoop(true);
}

// ---- sorting -------------------------------------------------------------------------------

namespace
{

// ---- sort keys
//
// A sort compares every entry's key many times. Each key is therefore turned once into an
// unsigned 64-bit number whose order is exactly the key's order (equal keys give equal numbers),
// and the sort compares only those numbers. The quicksort itself is the one the set has always
// used, so the order it leaves entries with equal keys in is unchanged.

// Case-folded names, laid out in one buffer.
struct FoldedNames {
    // All folded names, end to end.
    std::vector<char16_t> units;
    std::vector<size_t> start; // n + 1 offsets into units

    // start holds one more offset than there are names, so i + 1 is valid for every name.
    size_t Length(uint32_t i) const { return start[i + 1] - start[i]; }
    const char16_t *Data(uint32_t i) const { return units.data() + start[i]; }
};

FoldedNames FoldNames(const TChosenFilesList &files)
{
    FoldedNames f;
    size_t total = 0;
    for (const auto &r : files)
        total += size_t(r.filename.size());
    f.units.reserve(total);
    f.start.reserve(files.size() + 1);
    for (size_t i = 0; i < files.size(); ++i) {
        // Fetches a name a few entries ahead, since each name's units lie elsewhere in memory.
        if (i + 8 < files.size())
            __builtin_prefetch(files[i + 8].filename.constData());
        const auto &r = files[i];
        f.start.push_back(f.units.size());
        const char16_t *p = reinterpret_cast<const char16_t *>(r.filename.utf16());
        const qsizetype n = r.filename.size();
        // ASCII names are lowered on the fly: "ReadMe" becomes "readme".
        bool ascii = true;
        for (qsizetype k = 0; k < n; ++k) {
            const char16_t c = p[k];
            if (c >= 0x80) {
                ascii = false;
                break;
            }
            f.units.push_back(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
        }
        if (!ascii) {
            // Anything beyond ASCII is folded by the full Unicode rules.
            f.units.resize(f.start.back());
            const QString folded = r.filename.toCaseFolded();
            const char16_t *q = reinterpret_cast<const char16_t *>(folded.utf16());
            f.units.insert(f.units.end(), q, q + folded.size());
        }
    }
    f.start.push_back(f.units.size());
    return f;
}

constexpr size_t kPacked = 12; // code units held in the three words of a name's item

// Names compare as their case-folded code units, ordinally. The ranks of the distinct folded
// names in that order are the names' sort numbers.
std::vector<uint64_t> NameRanks(const TChosenFilesList &files)
{
    const FoldedNames f = FoldNames(files);
    struct Item {
        uint64_t w[3];
        uint32_t idx;
    };
    const size_t n = files.size();
    std::vector<Item> items(n);
    for (size_t i = 0; i < n; ++i) {
        Item &it = items[i];
        it.w[0] = it.w[1] = it.w[2] = 0;
        it.idx = uint32_t(i);
        const char16_t *p = f.Data(uint32_t(i));
        // Units go in from the highest 16 bits down, four per word, so comparing the words
        // compares the first 12 units in order. A shorter name leaves zeros, so "ab" packs below
        // "abc".
        const size_t len = std::min(f.Length(uint32_t(i)), kPacked);
        for (size_t k = 0; k < len; ++k)
            it.w[k / 4] |= uint64_t(p[k]) << (16 * (3 - k % 4));
    }
    // Packed words equal: the units that are in both names agree up to the shorter length or
    // the packed length; the rest decides, then the length.
    auto rest = [&f](uint32_t a, uint32_t b) {
        const size_t la = f.Length(a), lb = f.Length(b), common = std::min(la, lb);
        const char16_t *pa = f.Data(a), *pb = f.Data(b);
        // Units before kPacked were already compared through the packed words.
        for (size_t k = std::min(common, kPacked); k < common; ++k)
            if (pa[k] != pb[k])
                return pa[k] < pb[k] ? -1 : 1;
        return la < lb ? -1 : (la > lb ? 1 : 0);
    };
    auto compare = [&rest](const Item &a, const Item &b) {
        for (int w = 0; w < 3; ++w)
            if (a.w[w] != b.w[w])
                return a.w[w] < b.w[w] ? -1 : 1;
        return rest(a.idx, b.idx);
    };
    std::sort(items.begin(), items.end(),
        [&compare](const Item &a, const Item &b) { return compare(a, b) < 0; });
    std::vector<uint64_t> ranks(n);
    uint64_t rank = 0;
    for (size_t i = 0; i < n; ++i) {
        // Names equal after folding share a rank, so "ReadMe" and "README" sort as equals; ranks
        // count up from 0 without gaps.
        if (i > 0 && compare(items[i - 1], items[i]) != 0)
            ++rank;
        ranks[items[i].idx] = rank;
    }
    return ranks;
}

uint64_t Biased(int64_t v)
{
    // Flipping the sign bit turns signed order into unsigned order: -1 becomes 2^63-1 and 0
    // becomes 2^63, so -1 still sorts first.
    return uint64_t(v) ^ (uint64_t(1) << 63);
}

// The sort numbers of one key for every entry.
std::vector<uint64_t> KeyNumbers(const TChosenFilesList &files, uint8_t key)
{
    if (key == sk_filename)
        return NameRanks(files);
    const size_t n = files.size();
    std::vector<uint64_t> out(n, 0);
    if (key == sk_kind) {
        // Ranks in the shared kind order: the kinds in use, sorted once.
        std::vector<TFileContentsTypes> kinds;
        // Each kind in use is listed once and ordered by the shared comparison; an entry's number
        // is its kind's place in that order.
        for (const auto &r : files)
            if (std::find(kinds.begin(), kinds.end(), r.contents_kind) == kinds.end())
                kinds.push_back(r.contents_kind);
        std::sort(kinds.begin(), kinds.end(),
            [](auto a, auto b) { return runtime::FileContentsComparison(a, b) < 0; });
        uint64_t rank_of[256] = {};
        for (size_t k = 0; k < kinds.size(); ++k)
            rank_of[kinds[k]] = k;
        for (size_t i = 0; i < n; ++i)
            out[i] = rank_of[files[i].contents_kind];
        return out;
    }
    for (size_t i = 0; i < n; ++i) {
        const auto &r = files[i];
        switch (key) {
        case sk_folder:
            out[i] = Biased(r.folder_index);
            break;
        case sk_size:
            out[i] = Biased(r.byte_size);
            break;
        case sk_words:
            out[i] = Biased(r.word_count);
            break;
        case sk_date:
            // Dates compare as whole numbers of the stored value, as every numeric key does.
            out[i] = Biased(std::isfinite(r.text_date) && std::fabs(r.text_date) < 9e18
                    ? int64_t(r.text_date)
                    : 0);
            break;
        case sk_wanted:
            // Already unsigned, so no bias is needed.
            out[i] = r.wanted_state;
            break;
        default:
            break; // a key outside the known ones compares equal
        }
    }
    return out;
}

// An entry's place in a sort: its sort number and its index.
struct SortItem {
    // key is the number compared; idx is the entry's index before the sort.
    uint64_t key;
    uint32_t idx;
};

// The quicksort of the set: the middle entry as pivot (copied aside), Hoare partitioning with
// exchanges. The smaller part is sorted by recursion and the larger by iteration, which bounds
// the depth without changing the result.
void SortRange(SortItem *v, int lo, int hi)
{
    while (lo < hi) {
        int i = lo, j = hi;
        // The pivot value is read once, so swaps that move its entry do not change it.
        const uint64_t pivot = v[(lo + hi) / 2].key;
        do {
            // Both scans stop at a key equal to the pivot, and that value lies in the range, so
            // neither scan runs past its end.
            while (v[i].key < pivot)
                ++i;
            while (v[j].key > pivot)
                --j;
            if (i <= j) {
                std::swap(v[i], v[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        // Recursing only into the smaller part keeps the depth near log2 of the range's size.
        if (j - lo < hi - i) {
            if (lo < j)
                SortRange(v, lo, j);
            lo = i;
        } else {
            if (i < hi)
                SortRange(v, i, hi);
            hi = j;
        }
    }
}

// Entries equal to an earlier entry: equal size, folder and name, and with `whole` also equal
// date-time and member number. The first of each kind is kept. Open addressing over one hash of
// the compared fields; entries whose hashes agree are compared field by field.
std::vector<char> FirstOfEach(const TChosenFilesList &files, bool whole, bool &any_removed)
{
    const size_t n = files.size();
    std::vector<char> keep(n, 1);
    any_removed = false;
    std::vector<uint64_t> hashes(n);
    for (size_t i = 0; i < n; ++i) {
        const auto &r = files[i];
        uint64_t h = NameHash(r.filename, 0x9E3779B97F4A7C15ull);
        h = (h ^ uint64_t(r.byte_size)) * 0x100000001B3ull;
        h = (h ^ uint64_t(uint32_t(r.folder_index))) * 0x100000001B3ull;
        if (whole) {
            const double t = r.file_time == 0 ? 0.0 : r.file_time; // -0 and 0 are one time
            uint64_t bits;
            memcpy(&bits, &t, 8);
            h = (h ^ bits) * 0x100000001B3ull;
            h = (h ^ uint64_t(uint32_t(r.zip_number))) * 0x100000001B3ull;
        }
        hashes[i] = h ^ (h >> 29);
    }
    auto same = [&](size_t a, size_t b) {
        const auto &x = files[a], &y = files[b];
        return x.byte_size == y.byte_size && x.folder_index == y.folder_index
            && (!whole || (x.file_time == y.file_time && x.zip_number == y.zip_number))
            && x.filename == y.filename;
    };
    // The table size is a power of two, at least 16 and at least twice the entry count, so at most
    // half its slots fill and probing always meets an empty one. For example, 20 entries give 64
    // slots.
    size_t cap = 16;
    while (cap < 2 * n)
        cap *= 2;
    const size_t mask = cap - 1;
    constexpr uint32_t kEmpty = UINT32_MAX;
    std::vector<uint32_t> table(cap, kEmpty);
    for (size_t i = 0; i < n; ++i) {
        size_t slot = hashes[i] & mask;
        bool duplicate = false;
        // Linear probing; each probe compares the full hash first, then the fields.
        while (table[slot] != kEmpty) {
            const uint32_t j = table[slot];
            if (hashes[j] == hashes[i] && same(j, i)) {
                duplicate = true;
                break;
            }
            slot = (slot + 1) & mask;
        }
        if (duplicate) {
            keep[i] = 0;
            any_removed = true;
        } else {
            // Only the first entry of each kind is stored, so every later equal entry finds it.
            table[slot] = uint32_t(i);
        }
    }
    return keep;
}

} // namespace

// perm[i] is the old index of the entry that goes to place i; each entry is moved out once, so
// perm must hold every index exactly once.
void TSharedChosenFilesClass::ApplyPermutation(
    std::vector<uint32_t> perm, std::vector<uint64_t> *carried)
{
    // The entries are read in the new order (a few ahead fetched early, as the reads jump
    // about) and written one after the other.
    constexpr size_t kAhead = 8;
    const size_t n = perm.size();
    TChosenFilesList sorted;
    sorted.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n)
            __builtin_prefetch(&m_files[perm[i + kAhead]]);
        sorted.push_back(std::move(m_files[perm[i]]));
    }
    m_files.swap(sorted);
    // The carried numbers follow their entries, so name ranks computed before the reorder stay
    // aligned; a vector of another size is left untouched.
    if (carried && carried->size() == n) {
        std::vector<uint64_t> moved(n);
        for (size_t i = 0; i < n; ++i)
            moved[i] = (*carried)[perm[i]];
        carried->swap(moved);
    }
    InvalidateFileIndex();
}

void TSharedChosenFilesClass::Shuffle()
{
    // A set seed gives a repeatable order; otherwise two clocks are mixed into the seed.
    const uint64_t seed = m_seed
        ? *m_seed
        : uint64_t(std::chrono::steady_clock::now().time_since_epoch().count())
            ^ uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
    std::mt19937_64 gen(seed);
    const size_t n = m_files.size();
    // Called from SortEntries only with at least two entries; each position is swapped with a
    // uniformly drawn one.
    std::uniform_int_distribution<size_t> pick(0, n - 1);
    for (size_t i = 0; i < n; ++i) {
        const size_t j = pick(gen);
        if (i != j)
            std::swap(m_files[i], m_files[j]);
    }
    InvalidateFileIndex();
}

void TSharedChosenFilesClass::DoASort(bool ascending)
{
    SortEntries(ascending, nullptr);
}

void TSharedChosenFilesClass::SortEntries(bool ascending, std::vector<uint64_t> *name_numbers)
{
    // sorting_now is true only while this call runs.
    sorting_now = true;
    sort_ascending[0] = ascending;
    sort_ascending[1] = sort_ascending[2] = true;
    // A secondary level is always on, and a third never is.
    sort_level_on[0] = sort_level_on[1] = true;
    sort_level_on[2] = false;
    const int n = Count();
    if (n >= 2) {
        if (sort_keys[0] == sk_random) {
            Shuffle();
        } else {
            const uint8_t primary = sort_keys[0], secondary = sort_keys[1];
            std::vector<uint64_t> own_names;
            // Without the caller's vector, a local one caches the name ranks for this call only.
            if (!name_numbers)
                name_numbers = &own_names;
            auto numbers = [&](uint8_t key) -> std::vector<uint64_t> {
                if (key != sk_filename)
                    return KeyNumbers(m_files, key);
                // Name ranks are computed once and serve both the primary and the secondary key
                // while the cached vector's size matches the set.
                if (name_numbers->size() != m_files.size())
                    *name_numbers = KeyNumbers(m_files, key);
                return *name_numbers;
            };
            std::vector<SortItem> items(static_cast<size_t>(n));
            {
                const std::vector<uint64_t> first = numbers(primary);
                for (int i = 0; i < n; ++i) {
                    // Descending reverses every comparison: the complement reverses the order.
                    const uint64_t k = first[size_t(i)];
                    // 0 becomes the largest value and the largest k becomes 0, so the ascending
                    // quicksort yields descending order.
                    items[size_t(i)] = { ascending ? k : ~k, uint32_t(i) };
                }
            }
            SortRange(items.data(), 0, n - 1);
            // The secondary key always sorts ascending, whatever the primary's direction.
            if (sort_level_on[1] && secondary != primary) {
                // Each run of entries equal under the primary key, by the secondary ascending.
                const std::vector<uint64_t> second = numbers(secondary);
                int start = 0;
                while (start < n) {
                    int end = start + 1;
                    // After the primary sort, entries with equal primary numbers lie together. For
                    // example, sizes 10, 10, 10, 40 give one run of three, which is re-keyed by
                    // the secondary and sorted on its own.
                    while (end < n && items[size_t(end)].key == items[size_t(start)].key)
                        ++end;
                    if (end - start > 1) {
                        for (int p = start; p < end; ++p)
                            items[size_t(p)].key = second[items[size_t(p)].idx];
                        SortRange(items.data(), start, end - 1);
                    }
                    start = end;
                }
            }
            std::vector<uint32_t> perm(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                perm[size_t(i)] = items[size_t(i)].idx;
            // Releases the items before the entries are copied into their new order, which lowers
            // peak memory.
            items = {};
            ApplyPermutation(std::move(perm), name_numbers);
        }
        // A set of fewer than two entries is left unmarked.
        is_sorted = true;
    }
    sorting_now = false;
}

// ---- duplicates ----------------------------------------------------------------------------

void TSharedChosenFilesClass::CheckDuplicates()
{
    const uint8_t remembered[3] = { sort_keys[0], sort_keys[1], sort_keys[2] };
    // The size sort is skipped when size is already the primary key.
    const bool resort = sort_keys[0] != sk_size;
    // The names' sort numbers serve both sorts.
    std::vector<uint64_t> names;
    if (resort) {
        sort_keys[0] = sk_size;
        SortEntries(true, &names);
    }
    // Every entry is compared with every later one, whatever the order.
    bool any = false;
    const std::vector<char> keep = FirstOfEach(m_files, true, any);
    if (any) {
        // The kept name ranks are compacted like the entries so the second sort can reuse them; if
        // no sort computed them, the vector stays empty and is rebuilt.
        if (names.size() == keep.size()) {
            size_t w = 0;
            for (size_t r = 0; r < names.size(); ++r)
                if (keep[r])
                    names[w++] = names[r];
            names.resize(w);
        }
        KeepOnly(keep);
    }
    if (resort) {
        // The remembered keys return and the set is sorted again, always ascending.
        std::copy(remembered, remembered + 3, sort_keys);
        SortEntries(true, &names);
    }
}

void TSharedChosenFilesClass::RemoveDuplicates()
{
    const uint8_t remembered[3] = { sort_keys[0], sort_keys[1], sort_keys[2] };
    sort_keys[0] = sk_size;
    DoASort(true);
    // Sorted by size, equal entries lie in one run of equal size; the first of each is kept.
    bool any = false;
    // Here equality ignores date-time and member number: equal size, folder and name suffice.
    const std::vector<char> keep = FirstOfEach(m_files, false, any);
    if (any)
        KeepOnly(keep);
    // The keys are restored for later sorts, but the entries stay in size order.
    std::copy(remembered, remembered + 3, sort_keys);
}

// ---- checks and conversion -----------------------------------------------------------------

int TSharedChosenFilesClass::CheckFilesExist()
{
    // Clears any cancel left over from earlier work.
    runtime::global_cancel_flag = false;
    const size_t n = m_files.size();
    std::vector<char> keep(n, 1);
    bool any = false;
    int last_percent = -1;
    // Consecutive members of one archive share one reading of its directory.
    ZipMemberIndex archive;
    bool archive_read = false;
    for (size_t i = 0; i < n; ++i) {
        if (runtime::global_cancel_flag)
            break;
        // n is at least 1 inside the loop; progress and a yield happen only when the whole percent
        // changes.
        const int percent = int(i * 100 / n);
        if (percent != last_percent) {
            last_percent = percent;
            if (on_progress)
                on_progress(percent);
            YieldToMessageLoop();
        }
        auto &r = m_files[i];
        const QString full = FullFilename(int(i));
        bool present = false;
        if (r.zip_number >= 1) {
            const QString zip = runtime::ZipFileFullFileName(full);
            if (!zip.isEmpty()) {
                // The archive is read again only when this member belongs to a different archive
                // from the previous one.
                if (archive.Archive() != zip)
                    archive_read = archive.Load(zip);
                // Locate checks the member by its inner name and number; a result below 1 counts
                // as missing.
                present = archive_read
                    && archive.Locate(runtime::ZipFileWantedFileNameWithin(full), r.zip_number) > 0;
            }
        } else {
            present = FileExists(full);
        }
        if (present) {
            r.wanted_state = ws_found;
        } else {
            // Missing entries are dropped at the end; a cancel stops the scan but still drops
            // those found missing so far.
            keep[i] = 0;
            any = true;
        }
    }
    if (any)
        KeepOnly(keep);
    // Returns how many entries remain.
    return Count();
}

UnicodeCheckResult TSharedChosenFilesClass::CheckForUnicode(bool thorough)
{
    runtime::global_cancel_flag = false;
    UnicodeCheckResult result;
    const int n = Count();
    int last_percent = -1;
    // Each classified entry is compared with the last classified one; skipped entries neither set
    // mixed_kinds nor break that chain.
    bool have_previous = false;
    TFileContentsTypes previous = 0;
    // Consecutive members of one archive share one opening of it, and each is classified
    // from no more of its data than the test needs.
    ZipMemberIndex archive;
    bool archive_read = false;
    for (int i = 0; i < n; ++i) {
        if (runtime::global_cancel_flag)
            return result;
        const int percent = int(int64_t(i) * 100 / n);
        if (percent != last_percent) {
            last_percent = percent;
            if (on_progress)
                on_progress(percent);
        }
        YieldToMessageLoop();
        auto &r = m_files[size_t(i)];
        const QString full = FullFilename(i);
        TFileContentsTypes kind = 0;
        if (r.zip_number >= 1) {
            const QString zip = runtime::ZipFileFullFileName(full);
            if (zip.isEmpty())
                continue;
            if (archive.Archive() != zip)
                archive_read = archive.Load(zip);
            const int number = archive_read
                ? archive.Locate(runtime::ZipFileWantedFileNameWithin(full), r.zip_number)
                : 0;
            if (number < 1)
                continue;
            kind = archive.Reader().ContentsType(number, thorough);
            // A member whose kind comes back 0 keeps its stored kind.
            if (kind == 0)
                continue;
        } else {
            if (!FileExists(full))
                continue;
            kind = runtime::FileContentsType(full, thorough);
        }
        r.contents_kind = kind;
        if (have_previous && kind != previous)
            result.mixed_kinds = true;
        if (kind & fc_utf8)
            result.any_utf8 = true;
        previous = kind;
        have_previous = true;
    }
    if (!runtime::global_cancel_flag && on_progress)
        on_progress(100);
    return result;
}

void TSharedChosenFilesClass::ConvertUTF8sToUnicode()
{
    runtime::global_cancel_flag = false;
    const int n = Count();
    int last_percent = -1;
    for (int i = 0; i < n; ++i) {
        if (runtime::global_cancel_flag)
            return;
        const int percent = int(int64_t(i) * 100 / n);
        if (percent != last_percent) {
            last_percent = percent;
            if (on_progress)
                on_progress(percent);
        }
        YieldToMessageLoop();
        auto &r = m_files[size_t(i)];
        // Only plain files already classified as UTF-8 or ANSI are rewritten; archive members stay
        // as they are.
        if (r.zip_number != 0 || (r.contents_kind != fc_utf8 && r.contents_kind != fc_ansi))
            continue;
        const QString full = FullFilename(i);
        // Only the file the entry names is rewritten: never through a link to another.
        if (full.isEmpty() || QFileInfo(full).isSymLink())
            continue;
        QByteArray bytes;
        // Files that cannot be read as regular files, or that exceed kMaxConvertedBytes, are
        // skipped.
        if (runtime::ReadRegularFile(full, bytes, kMaxConvertedBytes) != runtime::FileReadStatus::Ok)
            continue;
        // Valid UTF-8 (with or without a byte-order mark) is read as such, anything else in the
        // ANSI code page.
        QString text = runtime::ConvertedToString(bytes);
        // An empty result from non-empty bytes falls back to a byte-for-byte Latin-1 reading.
        if (text.isEmpty() && !bytes.isEmpty())
            text = QString::fromLatin1(bytes);
        // The text keeps its own line ends; only its encoding changes.
        QByteArray out("\xFF\xFE", 2);
        out.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        // QSaveFile writes to a temporary file and replaces the original only on commit, so a
        // failed write leaves the file unchanged.
        QSaveFile save(full);
        if (!save.open(QIODevice::WriteOnly) || save.write(out) != out.size() || !save.commit())
            continue;
        // The entry follows the rewritten file: its new kind and its new byte size, two bytes per
        // code unit plus two for the mark.
        r.contents_kind = fc_utf16le;
        r.byte_size = out.size();
    }
    // Unlike a cancel, finishing reports 100 percent.
    if (on_progress)
        on_progress(100);
}

} // namespace vb::textselection
