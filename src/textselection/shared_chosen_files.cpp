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
#include <chrono>
#include <cmath>
#include <random>
#include <sys/stat.h>
#include <unordered_set>

namespace vb::textselection
{

namespace
{

template <typename T> int Cmp(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

uint64_t FileKey(int64_t size, const QString &name)
{
    return uint64_t(qHash(name, size_t(size))) * 1000003u ^ uint64_t(size);
}

QString ExtensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0 || name.indexOf(u'/', dot) >= 0)
        return {};
    return name.mid(dot);
}

QString FolderWithoutDelimiter(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

bool FileExists(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Folder names as one short text (at most four of them).
QString FolderNamesAsText(const QStringList &folders, int most)
{
    QStringList parts;
    for (int i = 0; i < folders.size() && i < most; ++i)
        parts << folders[i];
    return parts.join(QStringLiteral(", "));
}

} // namespace

TSharedChosenFilesClass::TSharedChosenFilesClass(
    bool restrict_3_letter_, uint8_t tool_, BadIndexEvent on_bad_index_)
    : on_bad_index(std::move(on_bad_index_))
    , restrict_3_letter(restrict_3_letter_)
    , tool(tool_)
{
    stream_header = QByteArray(kStreamHeaderBytes, '\0');
}

TSharedChosenFilesClass::~TSharedChosenFilesClass() = default;

void TSharedChosenFilesClass::ClearThem()
{
    m_files.clear();
    m_files.shrink_to_fit();
    m_notes.clear();
    m_folders.clear();
    m_folder_lookup.clear();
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
    const int idx = FolderIndex(folder);
    if (idx >= 0)
        return { false, idx };
    m_folders << folder;
    const int added = int(m_folders.size()) - 1;
    m_folder_lookup.insert(folder, added);
    return { true, added };
}

void TSharedChosenFilesClass::RebuildFolderLookup()
{
    m_folder_lookup.clear();
    m_folder_lookup.reserve(m_folders.size());
    for (int i = 0; i < m_folders.size(); ++i)
        if (!m_folder_lookup.contains(m_folders[i]))
            m_folder_lookup.insert(m_folders[i], i);
}

// ---- adding --------------------------------------------------------------------------------

bool TSharedChosenFilesClass::AddedAFile(TChosenFile_BaseRec rec, const QString &folder)
{
    const QString ext = ExtensionOf(rec.filename);
    if (ext.size() > 4) {
        if (ext == u".VBpreparsed")
            return false;
        const QString lowered = ext.toLower();
        if (restrict_3_letter && !QStringLiteral(".html.vbencrypted").contains(lowered))
            return false;
        rec.is_encrypted = lowered == u".vbencrypted" ? 1 : 0;
    }
    if (rec.folder_index < 0 || rec.folder_index >= FolderCount())
        rec.folder_index = GetFolderInfo(folder).second;
    m_extra.total_bytes += rec.byte_size;
    m_files.push_back(std::move(rec));
    NoteAppended(Count() - 1);
    return true;
}

bool TSharedChosenFilesClass::AddIfNotInAlready(TChosenFile_BaseRec rec, const QString &folder)
{
    if (FileIndex(rec.byte_size, folder, rec.filename) >= 0)
        return false;
    return AddedAFile(std::move(rec), folder);
}

void TSharedChosenFilesClass::InvalidateFileIndex() const
{
    m_file_lookup.clear();
    m_file_lookup_valid = false;
}

void TSharedChosenFilesClass::NoteAppended(int index) const
{
    if (m_file_lookup_valid) {
        const auto &r = m_files[size_t(index)];
        m_file_lookup.emplace(FileKey(r.byte_size, r.filename), index);
    }
}

int TSharedChosenFilesClass::FileIndex(
    int64_t size, const QString &folder, const QString &name) const
{
    if (!m_file_lookup_valid) {
        m_file_lookup.clear();
        m_file_lookup.reserve(m_files.size());
        for (int i = 0; i < Count(); ++i)
            m_file_lookup.emplace(
                FileKey(m_files[size_t(i)].byte_size, m_files[size_t(i)].filename), i);
        m_file_lookup_valid = true;
    }
    int best = -1;
    auto [lo, hi] = m_file_lookup.equal_range(FileKey(size, name));
    for (auto it = lo; it != hi; ++it) {
        const auto &r = m_files[size_t(it->second)];
        if (r.byte_size != size || r.filename != name)
            continue;
        if (r.folder_index < 0 || r.folder_index >= FolderCount()
            || m_folders[r.folder_index] != folder)
            continue;
        if (best < 0 || it->second < best)
            best = it->second;
    }
    return best;
}

bool TSharedChosenFilesClass::ToolAddAFile(const QString &full_path)
{
    const QFileInfo fi(full_path);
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
    return AddIfNotInAlready(std::move(rec), FolderWithoutDelimiter(fi.absolutePath()));
}

int TSharedChosenFilesClass::AddedFolderContents(
    const QString &folder, const QString &file_specs, bool sub_folders, bool zip_files)
{
    const int before = Count();
    folder_revisited = false;
    runtime::TPeruseDir walker(file_specs, QStringLiteral("*.*"), zip_files);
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
            AddedAFile(std::move(rec), m_folders.value(current_folder));
        }
    };
    walker.on_yield = [this, before] {
        if (on_yield)
            on_yield(Count() - before);
        YieldToMessageLoop();
    };
    runtime::global_cancel_flag = false;
    walker.Peruse(FolderWithoutDelimiter(folder), sub_folders);
    if (folder_revisited)
        CheckDuplicates();
    return Count() - before;
}

// ---- removing ------------------------------------------------------------------------------

void TSharedChosenFilesClass::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    m_files.erase(m_files.begin() + index);
    InvalidateFileIndex();
}

void TSharedChosenFilesClass::Truncate(int n)
{
    if (n < 0 || n >= Count())
        return;
    m_files.resize(size_t(n));
    InvalidateFileIndex();
}

void TSharedChosenFilesClass::KeepOnly(const std::vector<char> &keep)
{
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
        first_in_folder = index == 0 || m_files[size_t(index - 1)].folder_index != fi;
        last_in_folder = index == Count() - 1 || m_files[size_t(index + 1)].folder_index != fi;
    }
    return full;
}

QString TSharedChosenFilesClass::FolderName(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    return m_folders.value(m_files[size_t(index)].folder_index);
}

QString TSharedChosenFilesClass::FullFilename(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    const QString folder = FolderName(index);
    const QString &name = m_files[size_t(index)].filename;
    if (folder.isEmpty())
        return name;
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

QString TSharedChosenFilesClass::TempFilewithZipOpened(int index) const
{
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
    if (Count() == 1) {
        s = m_files[0].filename;
        const qsizetype dot = s.lastIndexOf(u'.');
        if (dot > 0)
            s.truncate(dot);
    } else if (Count() > 1) {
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
    return divisions > 0 ? double(m_extra.total_bytes) / divisions : double(m_extra.total_bytes);
}

void TSharedChosenFilesClass::StopCollecting()
{
    runtime::global_cancel_flag = true;
    YieldToMessageLoop(true);
}

// ---- sorting -------------------------------------------------------------------------------

int TSharedChosenFilesClass::CompareEntries(
    uint8_t key, const TChosenFile_BaseRec &a, const TChosenFile_BaseRec &b) const
{
    switch (key) {
    case sk_folder:
        return Cmp<int64_t>(a.folder_index, b.folder_index);
    case sk_filename:
        return a.filename.compare(b.filename, Qt::CaseInsensitive);
    case sk_size:
        return Cmp<int64_t>(a.byte_size, b.byte_size);
    case sk_words:
        return Cmp<int64_t>(a.word_count, b.word_count);
    case sk_kind:
        return runtime::FileContentsComparison(a.contents_kind, b.contents_kind);
    case sk_date:
        // Dates compare as whole numbers of the stored value, as every numeric key does.
        return Cmp<int64_t>(int64_t(a.text_date), int64_t(b.text_date));
    case sk_wanted:
        return Cmp<uint8_t>(a.wanted_state, b.wanted_state);
    default:
        return 0;
    }
}

namespace
{

// One sort key of every entry, laid out flat so that comparisons touch little memory: numbers
// as 64-bit integers; names case-folded, with their first eight code units packed into two
// integers that decide most comparisons on their own.
struct KeyColumn {
    bool names = false;
    std::vector<int64_t> num;
    std::vector<uint64_t> p1, p2;
    std::vector<QString> folded;

    int Compare(uint32_t a, uint32_t b) const
    {
        if (!names)
            return Cmp(num[a], num[b]);
        if (p1[a] != p1[b])
            return p1[a] < p1[b] ? -1 : 1;
        if (p2[a] != p2[b])
            return p2[a] < p2[b] ? -1 : 1;
        return Cmp(folded[a], folded[b]);
    }
};

KeyColumn BuildColumn(const TChosenFilesList &files, uint8_t key)
{
    KeyColumn c;
    const size_t n = files.size();
    if (key == sk_filename) {
        c.names = true;
        c.folded.resize(n);
        c.p1.resize(n);
        c.p2.resize(n);
        for (size_t i = 0; i < n; ++i) {
            c.folded[i] = files[i].filename.toCaseFolded();
            const QString &f = c.folded[i];
            uint64_t w[2] = { 0, 0 };
            for (qsizetype k = 0; k < 8 && k < f.size(); ++k)
                w[k / 4] |= uint64_t(f[k].unicode()) << (16 * (3 - k % 4));
            c.p1[i] = w[0];
            c.p2[i] = w[1];
        }
        return c;
    }
    c.num.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const auto &r = files[i];
        int64_t v = 0;
        switch (key) {
        case sk_folder:
            v = r.folder_index;
            break;
        case sk_size:
            v = r.byte_size;
            break;
        case sk_words:
            v = r.word_count;
            break;
        case sk_kind:
            v = 0; // filled below by rank
            break;
        case sk_date:
            // Dates compare as whole numbers of the stored value, as every numeric key does.
            v = std::isfinite(r.text_date) && std::fabs(r.text_date) < 9e18 ? int64_t(r.text_date)
                                                                            : 0;
            break;
        case sk_wanted:
            v = r.wanted_state;
            break;
        default:
            v = 0;
        }
        c.num[i] = v;
    }
    if (key == sk_kind) {
        // Ranks from the kind order: the kinds in use, sorted once.
        std::vector<TFileContentsTypes> kinds;
        for (const auto &r : files)
            if (std::find(kinds.begin(), kinds.end(), r.contents_kind) == kinds.end())
                kinds.push_back(r.contents_kind);
        std::sort(kinds.begin(), kinds.end(),
            [](auto a, auto b) { return runtime::FileContentsComparison(a, b) < 0; });
        for (size_t i = 0; i < n; ++i)
            c.num[i]
                = std::find(kinds.begin(), kinds.end(), files[i].contents_kind) - kinds.begin();
    }
    return c;
}

// An entry's place in a sort: its key packed into two unsigned integers (compared in that
// order), and the entry's index. Sorting these small items rather than indexes keeps every
// comparison in the same few cache lines.
struct SortItem {
    uint64_t k1;
    uint64_t k2;
    uint32_t idx;
};

void PackKeys(const KeyColumn &col, std::vector<SortItem> &items)
{
    for (SortItem &it : items) {
        if (col.names) {
            it.k1 = col.p1[it.idx];
            it.k2 = col.p2[it.idx];
        } else {
            it.k1 = uint64_t(col.num[it.idx]) ^ (uint64_t(1) << 63);
            it.k2 = 0;
        }
    }
}

// Hoare partitioning around the middle entry; the smaller part is sorted by recursion and the
// larger by iteration, which bounds the depth without changing the result.
void SortRange(std::vector<SortItem> &v, int lo, int hi, const KeyColumn &col, bool ascending)
{
    auto compare = [&](const SortItem &a, const SortItem &b) {
        int c;
        if (a.k1 != b.k1)
            c = a.k1 < b.k1 ? -1 : 1;
        else if (a.k2 != b.k2)
            c = a.k2 < b.k2 ? -1 : 1;
        else
            c = col.names ? Cmp(col.folded[a.idx], col.folded[b.idx]) : 0;
        return ascending ? c : -c;
    };
    while (lo < hi) {
        int i = lo, j = hi;
        const SortItem pivot = v[size_t((lo + hi) / 2)];
        do {
            while (compare(v[size_t(i)], pivot) < 0)
                ++i;
            while (compare(v[size_t(j)], pivot) > 0)
                --j;
            if (i <= j) {
                std::swap(v[size_t(i)], v[size_t(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - lo < hi - i) {
            if (lo < j)
                SortRange(v, lo, j, col, ascending);
            lo = i;
        } else {
            if (i < hi)
                SortRange(v, i, hi, col, ascending);
            hi = j;
        }
    }
}

} // namespace

void TSharedChosenFilesClass::ApplyPermutation(const std::vector<uint32_t> &perm)
{
    TChosenFilesList sorted;
    sorted.reserve(m_files.size());
    for (uint32_t p : perm)
        sorted.push_back(std::move(m_files[p]));
    m_files.swap(sorted);
    InvalidateFileIndex();
}

void TSharedChosenFilesClass::Shuffle()
{
    const uint64_t seed = m_seed
        ? *m_seed
        : uint64_t(std::chrono::steady_clock::now().time_since_epoch().count())
            ^ uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
    std::mt19937_64 gen(seed);
    const size_t n = m_files.size();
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
    sorting_now = true;
    sort_ascending[0] = ascending;
    sort_ascending[1] = sort_ascending[2] = true;
    sort_level_on[0] = sort_level_on[1] = true;
    sort_level_on[2] = false;
    const int n = Count();
    if (n >= 2) {
        if (sort_keys[0] == sk_random) {
            Shuffle();
        } else {
            const uint8_t primary = sort_keys[0], secondary = sort_keys[1];
            std::vector<SortItem> items(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                items[size_t(i)].idx = uint32_t(i);
            {
                const KeyColumn first = BuildColumn(m_files, primary);
                PackKeys(first, items);
                SortRange(items, 0, n - 1, first, ascending);
                if (sort_level_on[1] && secondary != primary) {
                    const KeyColumn second = BuildColumn(m_files, secondary);
                    int start = 0;
                    while (start < n) {
                        int end = start + 1;
                        while (end < n
                            && first.Compare(items[size_t(start)].idx, items[size_t(end)].idx) == 0)
                            ++end;
                        if (end - start > 1) {
                            std::vector<SortItem> run(items.begin() + start, items.begin() + end);
                            PackKeys(second, run);
                            SortRange(run, 0, end - start - 1, second, true);
                            std::copy(run.begin(), run.end(), items.begin() + start);
                        }
                        start = end;
                    }
                }
            }
            std::vector<uint32_t> perm(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                perm[size_t(i)] = items[size_t(i)].idx;
            items = {};
            ApplyPermutation(perm);
        }
        is_sorted = true;
    }
    sorting_now = false;
}

// ---- duplicates ----------------------------------------------------------------------------

void TSharedChosenFilesClass::CheckDuplicates()
{
    const uint8_t remembered[3] = { sort_keys[0], sort_keys[1], sort_keys[2] };
    const bool resort = sort_keys[0] != sk_size;
    if (resort) {
        sort_keys[0] = sk_size;
        DoASort(true);
    }
    struct Key {
        int64_t size;
        double time;
        int32_t zip;
        int32_t folder;
        const QString *name;
        bool operator==(const Key &o) const
        {
            return size == o.size && time == o.time && zip == o.zip && folder == o.folder
                && *name == *o.name;
        }
    };
    struct KeyHash {
        size_t operator()(const Key &k) const
        {
            return qHash(*k.name, size_t(k.size)) ^ std::hash<double>()(k.time) ^ size_t(k.zip) * 31
                ^ size_t(k.folder) * 1000003u;
        }
    };
    std::unordered_set<Key, KeyHash> seen;
    seen.reserve(m_files.size());
    std::vector<char> keep(m_files.size(), 1);
    bool any = false;
    for (size_t i = 0; i < m_files.size(); ++i) {
        const auto &r = m_files[i];
        if (!seen.insert(
                     Key { r.byte_size, r.file_time, r.zip_number, r.folder_index, &r.filename })
                 .second) {
            keep[i] = 0;
            any = true;
        }
    }
    seen.clear();
    if (any)
        KeepOnly(keep);
    if (resort) {
        std::copy(remembered, remembered + 3, sort_keys);
        DoASort(true);
    }
}

void TSharedChosenFilesClass::RemoveDuplicates()
{
    const uint8_t remembered[3] = { sort_keys[0], sort_keys[1], sort_keys[2] };
    sort_keys[0] = sk_size;
    DoASort(true);
    std::vector<char> keep(m_files.size(), 1);
    bool any = false;
    // Sorted by size, equal entries lie in one run of equal size.
    size_t start = 0;
    while (start < m_files.size()) {
        size_t end = start + 1;
        while (end < m_files.size() && m_files[end].byte_size == m_files[start].byte_size)
            ++end;
        if (end - start > 1) {
            QHash<QPair<int32_t, QString>, bool> seen;
            for (size_t i = start; i < end; ++i) {
                const QPair<int32_t, QString> k(m_files[i].folder_index, m_files[i].filename);
                if (seen.contains(k)) {
                    keep[i] = 0;
                    any = true;
                } else {
                    seen.insert(k, true);
                }
            }
        }
        start = end;
    }
    if (any)
        KeepOnly(keep);
    std::copy(remembered, remembered + 3, sort_keys);
}

// ---- checks and conversion -----------------------------------------------------------------

int TSharedChosenFilesClass::CheckFilesExist()
{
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
                if (archive.Archive() != zip)
                    archive_read = archive.Load(zip);
                present = archive_read
                    && archive.Locate(runtime::ZipFileWantedFileNameWithin(full), r.zip_number) > 0;
            }
        } else {
            present = FileExists(full);
        }
        if (present) {
            r.wanted_state = ws_found;
        } else {
            keep[i] = 0;
            any = true;
        }
    }
    if (any)
        KeepOnly(keep);
    return Count();
}

UnicodeCheckResult TSharedChosenFilesClass::CheckForUnicode(bool thorough)
{
    runtime::global_cancel_flag = false;
    UnicodeCheckResult result;
    const int n = Count();
    int last_percent = -1;
    bool have_previous = false;
    TFileContentsTypes previous = 0;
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
            const auto bytes = ReadChosenZipMember(full, r.zip_number);
            if (!bytes)
                continue;
            kind = runtime::FileBufferType(*bytes, thorough);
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
        if (r.zip_number != 0 || (r.contents_kind != fc_utf8 && r.contents_kind != fc_ansi))
            continue;
        const QString full = FullFilename(i);
        QFile in(full);
        if (!FileExists(full) || !in.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = in.readAll();
        in.close();
        // Valid UTF-8 (with or without a byte-order mark) is read as such, anything else in the
        // ANSI code page.
        QString text = runtime::ConvertedToString(bytes);
        if (text.isEmpty() && !bytes.isEmpty())
            text = QString::fromLatin1(bytes);
        // The text keeps its own line ends; only its encoding changes.
        QByteArray out("\xFF\xFE", 2);
        out.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        QSaveFile save(full);
        if (!save.open(QIODevice::WriteOnly) || save.write(out) != out.size() || !save.commit())
            continue;
        r.contents_kind = fc_utf16le;
        r.byte_size = out.size();
    }
    if (on_progress)
        on_progress(100);
}

} // namespace vb::textselection
