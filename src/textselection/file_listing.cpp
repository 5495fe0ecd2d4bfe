/*
 * Builds the item lists a file window shows: the entries of one folder (ListAFolder) and of one
 * level inside a zip archive (TVBUnzipper with ListAZipLevel), and adds archive members to a
 * chosen-files set (AddZipMembers). A TVBFileStringlist keeps a display string and an item record
 * side by side at the same index, and ReSort reorders both together. Icons are integer indexes
 * into a process-wide list of icon names shared by every listing; the indexes of the folder and
 * zip icons, once learned, are reused and steer how later items are classified. A TVBUnzipper must
 * run BuildZipTree first (GetOnlyTextFiles does so itself); the level queries and AddZipMembers
 * then read its flat entry list.
 */
#include "textselection/file_listing.h"

#include "textselection/shared_chosen_files.h"
#include "textselection/textselection_support.h"
#include "textselection/zip_members.h"

#include "runtime/julian.h"
#include "runtime/zip_utils.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <numeric>

namespace vb::textselection
{

namespace
{

// Listings run on worker threads while the window reads icons: the name list is guarded, the
// remembered indexes are atomic.
struct IconState {
    std::mutex lock;
    // Icon names in the order first asked for; an icon's index is its position here and never
    // changes, since names are only appended.
    QStringList names;
    // Name to position, for lookups made under the lock.
    QHash<QString, int32_t> index;
    // -1 until the first folder listing learns it; ForgetRememberedIcons puts both back to -1.
    std::atomic<int32_t> folder_icon = -1;
    std::atomic<int32_t> zip_icon = -1;
};

IconState &Icons()
{
    // A function-local static, built once on first use even when threads race to it.
    static IconState s;
    return s;
}

bool IsFolderKind(TFileItemType t)
{
    return t == tf_folder || t == tf_folder_in_zip;
}

template <typename T> int Cmp(T a, T b)
{
    // Uses only <, so it serves integer sizes and floating dates alike, giving -1, 0 or 1.
    return a < b ? -1 : (b < a ? 1 : 0);
}

QString ExtensionOf(const QString &name)
{
    // The extension keeps its dot and starts at the last dot: "a.tar.zip" gives ".zip", a name
    // with no dot gives empty, and ".profile" gives the whole name.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

} // namespace

int32_t IconIndexForName(const QString &icon_name)
{
    IconState &s = Icons();
    const std::lock_guard<std::mutex> guard(s.lock);
    // The first caller of a name fixes its index: "folder" then "text-x-generic" get 0 and 1, and
    // a later "folder" gets 0 again.
    auto it = s.index.constFind(icon_name);
    if (it != s.index.constEnd())
        return *it;
    s.names << icon_name;
    const int32_t i = int32_t(s.names.size() - 1);
    s.index.insert(icon_name, i);
    return i;
}

QString IconNameForImageIndex(int32_t index)
{
    IconState &s = Icons();
    const std::lock_guard<std::mutex> guard(s.lock);
    // An index outside the list, -1 included, gives an empty name.
    return s.names.value(index);
}

QIcon IconForImageIndex(int32_t index)
{
    const QString name = IconNameForImageIndex(index);
    QFileIconProvider provider;
    // When the theme has no icon of that name, the platform's generic icon is used: the folder one
    // only for "folder", the file one otherwise.
    const QIcon fallback = name == u"folder" ? provider.icon(QAbstractFileIconProvider::Folder)
                                             : provider.icon(QAbstractFileIconProvider::File);
    return QIcon::fromTheme(name, fallback);
}

int32_t RememberedFolderIcon()
{
    // -1 means the index has not been learned yet.
    return Icons().folder_icon;
}
int32_t RememberedZipIcon()
{
    return Icons().zip_icon;
}
void ForgetRememberedIcons()
{
    // After this the next folder listing learns the folder index again, and the next ".zip" file
    // the zip index.
    Icons().folder_icon = -1;
    Icons().zip_icon = -1;
}

// ---- the item list --------------------------------------------------------------------------

void TVBFileStringlist::Clear()
{
    m_names.clear();
    m_items.clear();
    // folders counts the folder items added; it is reset together with the lists.
    folders = 0;
}

void TVBFileStringlist::Add(const QString &full_name, const TVBFileItemRec &item)
{
    // Names and items must grow together; Item, Exchange and ReSort rely on both having the same
    // length.
    m_names << full_name;
    m_items.push_back(item);
}

TVBFileItemRec TVBFileStringlist::Item(int index) const
{
    // An index out of range gives a default record rather than failing.
    if (index < 0 || index >= Count())
        return {};
    return m_items[size_t(index)];
}

void TVBFileStringlist::Exchange(int a, int b)
{
    // Invalid or equal indexes leave the list as it is.
    if (a < 0 || b < 0 || a >= Count() || b >= Count() || a == b)
        return;
    m_names.swapItemsAt(a, b);
    std::swap(m_items[size_t(a)], m_items[size_t(b)]);
}

void TVBFileStringlist::ReSort(win_filesort_type how, bool descending)
{
    // A permutation of indexes is sorted, then both lists are rebuilt in that order, so each name
    // stays with its item.
    std::vector<int> order(m_items.size());
    std::iota(order.begin(), order.end(), 0);
    auto compare = [&](int ia, int ib) {
        const TVBFileItemRec &a = m_items[size_t(ia)], &b = m_items[size_t(ib)];
        // Folders come before files and are ordered among themselves by case-insensitive name
        // whatever the column or direction; only files follow `how` and `descending`. A `how`
        // outside the five cases compares as equal, and stable_sort keeps equal items in their
        // listed order.
        const bool fa = IsFolderKind(a.ItemType), fb = IsFolderKind(b.ItemType);
        if (fa && fb)
            return a.Shortname.compare(b.Shortname, Qt::CaseInsensitive);
        if (fa != fb)
            return fa ? -1 : 1;
        int c = 0;
        switch (how) {
        case win_sort_nome:
            c = a.Shortname.compare(b.Shortname, Qt::CaseInsensitive);
            break;
        case win_sort_tamanho:
            c = Cmp(a.Size, b.Size);
            break;
        case win_sort_tipo:
            c = a.TypeName.compare(b.TypeName, Qt::CaseInsensitive);
            break;
        case win_sort_date:
            c = Cmp(a.ModDate, b.ModDate);
            break;
        case win_sort_atributos:
            c = Cmp(a.Attributes, b.Attributes);
            break;
        }
        return descending ? -c : c;
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(a, b) < 0; });
    QStringList names;
    std::vector<TVBFileItemRec> items;
    names.reserve(Count());
    items.reserve(m_items.size());
    for (int i : order) {
        names << m_names[i];
        items.push_back(std::move(m_items[size_t(i)]));
    }
    m_names.swap(names);
    m_items.swap(items);
}

// ---- folders --------------------------------------------------------------------------------

runtime::TMaskSet FileSpecsMask(const QString &file_specs)
{
    // Blank or whitespace-only specs mean every file.
    return runtime::BuildAMask(file_specs.trimmed().isEmpty() ? QStringLiteral("*.*") : file_specs);
}

bool ClassifyListedFile(TVBFileItemRec &item)
{
    // A false result tells the caller to leave the item out. The ".VBpreparsed" and ".VBencrypted"
    // tests are exact and case-sensitive; the kind tests below use the lower-cased extension.
    const QString ext = ExtensionOf(item.Shortname);
    if (ext == u".VBpreparsed")
        return false;
    item.Encrypted = ext == u".VBencrypted";
    const QString lowered = ext.toLower();
    if (lowered.isEmpty())
        return true; // no extension: an empty text occurs inside every other
    IconState &icons = Icons();
    // Word-processing and PDF files get their flags here and are never taken as zips.
    if (QStringLiteral(".rtf.docx.xlsx").contains(lowered)) {
        item.WordDoc = true;
    } else if (QStringLiteral(".pdf").contains(lowered)) {
        item.PDFDoc = true;
    } else if (icons.zip_icon < 0) {
        if (QStringLiteral(".zip").contains(lowered)) {
            item.ItemType = tf_zip_file;
            int32_t none = -1;
            icons.zip_icon.compare_exchange_strong(none, item.ImageIndex);
        }
    } else if (item.ImageIndex == icons.zip_icon) {
        item.ItemType = tf_zip_file;
    }
    return true;
}

void ListAFolder(const QString &folder, const QString &file_specs, int kinds,
    TVBFileStringlist *list, win_filesort_type sort_column, bool descending, bool full_name)
{
    // In debug builds a null list stops at the assertion; otherwise the call does nothing.
    Q_ASSERT_X(list, "ListAFolder", "FileList not allocated");
    if (!list)
        return;
    // Cleared before the existence test, so a missing folder leaves an empty list.
    list->Clear();
    const QDir dir(folder);
    if (!dir.exists())
        return;
    const runtime::TMaskSet mask = FileSpecsMask(file_specs);
    // Only the exact text "*.*" skips the mask test; blank specs build a "*.*" mask and are tested
    // against it. Folders are never tested against the mask.
    const bool all = file_specs == u"*.*";
    // System is always included, so entries that are neither files nor folders are listed too and
    // get fa_system.
    QDir::Filters filters = QDir::NoDotAndDotDot | QDir::System;
    if (kinds & lk_files)
        filters |= QDir::Files;
    if (kinds & lk_folders)
        filters |= QDir::Dirs;
    if (kinds & lk_hidden)
        filters |= QDir::Hidden;
    static QMimeDatabase mime_db;
    IconState &icons = Icons();
    const QFileInfoList infos = dir.entryInfoList(filters, QDir::Unsorted);
    for (const QFileInfo &fi : infos) {
        if (!fi.exists())
            continue; // a link to nothing: no directory entry to read
        TVBFileItemRec item;
        item.Shortname = fi.fileName();
        int32_t attr = 0;
        if (!fi.isWritable())
            attr |= fa_readonly;
        if (fi.isHidden())
            attr |= fa_hidden;
        if (!fi.isDir() && !fi.isFile())
            attr |= fa_system;
        if (fi.isDir()) {
            attr |= fa_directory;
            item.Size = 0;
            item.ItemType = tf_folder;
            item.TypeName = mime_db.mimeTypeForName(QStringLiteral("inode/directory")).comment();
            // The folder icon's index is looked up once and then reused for every folder here and
            // for folder levels inside archives.
            if (icons.folder_icon < 0)
                icons.folder_icon = IconIndexForName(QStringLiteral("folder"));
            item.ImageIndex = icons.folder_icon.load();
            list->folders++;
        } else {
            if (!all && runtime::WhereInAMask(item.Shortname, mask) < 0)
                continue;
            // MatchExtension decides the type from the name alone, without reading the file.
            const QMimeType type = mime_db.mimeTypeForFile(fi, QMimeDatabase::MatchExtension);
            item.TypeName = type.comment();
            item.ImageIndex = IconIndexForName(type.iconName());
            item.Size = fi.size();
            if (!ClassifyListedFile(item))
                continue;
        }
        item.Attributes = attr;
        item.ModDate = FileDateTimeFromQDateTime(fi.lastModified());
        // full_name picks the absolute path or the bare name as the list's string; the record
        // keeps the bare name either way.
        list->Add(full_name ? fi.absoluteFilePath() : item.Shortname, item);
    }
    // Sorted once, after every entry has been added.
    list->ReSort(sort_column, descending);
}

// ---- archives -------------------------------------------------------------------------------

void TVBUnzipper::Clear()
{
    m_archive.clear();
    m_error.clear();
    m_entries.clear();
    // -1 marks that no member has been read.
    fDeepest = -1;
}

bool TVBUnzipper::BuildZipTree(const QString &fname)
{
    // Cleared first, so after a failure the entry list is empty and only the archive name and
    // error text are set.
    Clear();
    m_archive = fname;
    const auto members = runtime::ListZipMembers(fname);
    if (!members) {
        m_error = QStringLiteral("%1: the archive cannot be read (damaged, or not a zip archive)")
                      .arg(fname);
        return false;
    }
    const QString parent = QFileInfo(fname).fileName();
    QHash<QString, bool> folders_present;
    m_entries.reserve(members->size());
    for (const runtime::ZipMemberInfo &m : *members) {
        // Links and names that would lead outside a folder are never offered.
        if (m.is_link)
            continue;
        // Members whose name gives no usable parts are skipped, as links are.
        QStringList parts = ZipMemberParts(m.name);
        if (parts.isEmpty())
            continue;
        Entry entry;
        entry.info.ParentFile = parent;
        entry.info.indexnum = m.number;
        entry.info.IsZipWithinZip = runtime::IsAZipFile(parts.last());
        entry.info.isAFolder = m.is_folder;
        entry.path = parts.join(u'/');
        entry.info.DisplayNames = std::move(parts);
        entry.size = m.size;
        entry.date_time = FileDateTimeFromQDateTime(m.modified);
        // fDeepest ends as the largest number of name parts among the members read from the
        // archive.
        fDeepest = std::max<int32_t>(fDeepest, int32_t(entry.info.DisplayNames.size()));
        if (m.is_folder)
            folders_present.insert(entry.path, true);
        m_entries.push_back(std::move(entry));
        YieldToMessageLoop();
    }
    // Folders that members imply but the archive holds no entry for are added, so that every
    // member can be reached level by level.
    const size_t real = m_entries.size();
    // A member "a/b/c.txt" with no folder entries adds folders "a" and "a/b", which carry only
    // names, parent and folder flag. The loop stops at `real`, so added folders are not scanned
    // again; their prefixes were already taken from the member that implied them, and folders
    // already present are never repeated.
    for (size_t i = 0; i < real; ++i) {
        const QStringList parts = m_entries[i].info.DisplayNames;
        for (int k = 1; k < parts.size(); ++k) {
            const QStringList head = parts.mid(0, k);
            const QString path = head.join(u'/');
            if (folders_present.contains(path))
                continue;
            folders_present.insert(path, true);
            Entry folder;
            folder.info.DisplayNames = head;
            folder.info.ParentFile = parent;
            folder.info.isAFolder = true;
            folder.path = path;
            m_entries.push_back(std::move(folder));
        }
    }
    return true;
}

std::vector<std::pair<int, bool>> TVBUnzipper::FileOrFolderNumbersAtLevel(
    const QStringList &parts, int level) const
{
    std::vector<std::pair<int, bool>> out;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const QStringList &names = m_entries[i].info.DisplayNames;
        // An entry belongs to `level` when it has level+1 parts and its first parts equal `parts`,
        // as far as both `parts` and `level` reach. Level 1 with parts ["a"] gives "a/x.txt" and
        // folder "a/y" but not "a/y/z.txt"; level 0 gives every top-level entry.
        if (names.size() != level + 1)
            continue;
        bool match = true;
        for (int k = 0; k < parts.size() && k < level && match; ++k)
            match = names[k] == parts[k];
        if (match)
            out.emplace_back(int(i), m_entries[i].info.isAFolder);
    }
    return out;
}

std::vector<int> TVBUnzipper::TextFileNumbersStemmingFrom(
    const TFileItemPlusLevel &Aselection) const
{
    std::vector<int> out;
    const QStringList &p = Aselection.zippath_items;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const zipinfo_rec &z = m_entries[i].info;
        // Folders, added ones included, archives held in the archive and entries whose indexnum is
        // below 1 are left out.
        if (z.isAFolder || z.IsZipWithinZip || z.indexnum < 1)
            continue;
        // The comparison runs over the shorter of the member's parts and the selection's path, so
        // an empty path selects every file.
        const qsizetype m = std::min(p.size(), z.DisplayNames.size());
        bool match = true;
        for (qsizetype k = 0; k < m && match; ++k)
            match = z.DisplayNames[k] == p[k];
        if (match)
            out.push_back(int(i));
    }
    return out;
}

TVBFileStringlist TVBUnzipper::GetOnlyTextFiles(const QString &fname, const QString &filespecs)
{
    TVBFileStringlist list;
    // On a read failure an empty list is returned; the reason is in the unzipper's error text.
    if (!BuildZipTree(fname))
        return list;
    const runtime::TMaskSet mask = FileSpecsMask(filespecs);
    for (const Entry &e : m_entries) {
        if (e.info.isAFolder || e.info.indexnum < 1
            || runtime::WhereInAMask(e.info.DisplayNames.last(), mask) < 0)
            continue;
        TVBFileItemRec item;
        item.ZipRec = e.info;
        item.Shortname = e.info.DisplayNames.last();
        item.ItemType = e.info.IsZipWithinZip ? tf_zip_in_zip : tf_file_in_zip;
        item.ImageIndex = IconIndexForName(QStringLiteral("text-x-generic"));
        item.Size = e.size;
        item.ModDate = e.date_time;
        if (!ClassifyListedFile(item))
            continue;
        // The string is the archive path joined to the member's full inner path.
        list.Add(fname + u'/' + e.path, item);
    }
    return list;
}

void ListAZipLevel(
    const QStringList &parts, int level, const TVBUnzipper &unzipper, TVBFileStringlist *list)
{
    if (!list)
        return;
    list->Clear();
    const auto &entries = unzipper.ZipDetailsList();
    // Looked up once for the whole process.
    static const int32_t file_icon = IconIndexForName(QStringLiteral("text-x-generic"));
    for (const auto &[index, is_folder] : unzipper.FileOrFolderNumbersAtLevel(parts, level)) {
        const auto &e = entries[size_t(index)];
        TVBFileItemRec item;
        item.ZipRec = e.info;
        // The item shows the name part at this level, and its string is the archive name joined to
        // that part alone. Items stay in the order FileOrFolderNumbersAtLevel gives; no sort is
        // done here.
        item.Shortname = e.info.DisplayNames.value(level);
        if (is_folder) {
            item.ItemType = tf_folder_in_zip;
            // The remembered folder index is reused when a folder listing has already set it.
            item.ImageIndex = RememberedFolderIcon() >= 0
                ? RememberedFolderIcon()
                : IconIndexForName(QStringLiteral("folder"));
            list->folders++;
        } else {
            item.ItemType = e.info.IsZipWithinZip ? tf_zip_in_zip : tf_file_in_zip;
            item.ImageIndex = file_icon;
        }
        item.Size = is_folder ? 0 : e.size;
        item.ModDate = e.date_time;
        list->Add(unzipper.ArchiveName() + u'/' + item.Shortname, item);
    }
}

int AddZipMembers(TSharedChosenFilesClass &set, const QString &folder,
    const TFileItemPlusLevel &selection, const TVBUnzipper &unzipper, const runtime::TMaskSet *mask)
{
    int added = 0;
    const auto &entries = unzipper.ZipDetailsList();
    QString base = folder;
    // Trailing slashes are cut, but a lone "/" stays.
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    // The selection's parent archive name is preferred; without one, the file name of the archive
    // the unzipper read is used.
    const QString archive_name = selection.item.ZipRec.ParentFile.isEmpty()
        ? QFileInfo(unzipper.ArchiveName()).fileName()
        : selection.item.ZipRec.ParentFile;
    for (int index : unzipper.TextFileNumbersStemmingFrom(selection)) {
        const auto &e = entries[size_t(index)];
        const QStringList &parts = e.info.DisplayNames;
        if (mask && runtime::WhereInAMask(parts.last(), *mask) < 0)
            continue;
        QString inner_folder;
        for (qsizetype k = 0; k + 1 < parts.size(); ++k)
            inner_folder += parts[k] + u'/';
        // Folder "/data/", archive "texts.zip" and member "a/b.txt" give stored folder
        // "/data/texts.zip/a/" and file name "b.txt"; with folder "/" the stored folder is
        // "/texts.zip/a/".
        const QString stored_folder
            = (base == u"/" ? base : base + u'/') + archive_name + u'/' + inner_folder;
        TChosenFile_BaseRec rec = TChosenFile_BaseRec::Zero();
        // folder_index stays -1 because the set finds or adds the folder from stored_folder.
        rec.folder_index = -1;
        rec.zip_number = e.info.indexnum;
        rec.file_time = e.date_time;
        rec.text_date = runtime::DateTimeToJulianAddingConst(e.date_time);
        rec.byte_size = e.size;
        // Zero() set word_count to 0; it is put back to -1, the record's own default.
        rec.word_count = -1;
        rec.filename = parts.last();
        // Only entries the set reports as newly added are counted, so members already in the set
        // add nothing.
        if (set.AddIfNotInAlready(std::move(rec), stored_folder))
            ++added;
    }
    return added;
}

} // namespace vb::textselection
