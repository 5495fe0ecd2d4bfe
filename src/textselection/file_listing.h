#pragma once

// Listed items of the choose-texts window's left side: the items of a folder or of one level of
// a zip archive, with what the window shows for each (name, type, icon, size, date, kind), and
// the archive browser TVBUnzipper that keeps an archive's tree while it is browsed.
//
// Icons: ImageIndex indexes a process-wide list of icon names (freedesktop icon names from the
// MIME database); IconForImageIndex turns one into an icon of the platform's theme.
#include "runtime/masks.h"

#include <QIcon>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace vb::textselection
{

class TSharedChosenFilesClass;

enum TFileItemType : uint8_t {
    tf_ordinary_file = 0,
    tf_folder = 1,
    tf_zip_file = 2,
    tf_folder_in_zip = 3,
    tf_file_in_zip = 4,
    tf_zip_in_zip = 5,
    tf_special_folder = 6,
};

enum win_filesort_type : uint8_t {
    win_sort_nome = 0,
    win_sort_tamanho = 1,
    win_sort_tipo = 2,
    win_sort_date = 3,
    win_sort_atributos = 4,
};

// File attribute bits of listed items.
enum : int32_t {
    fa_readonly = 1,
    fa_hidden = 2,
    fa_system = 4,
    fa_directory = 16,
    fa_archive = 32
};

struct zipinfo_rec {
    QStringList DisplayNames; // the stored path's parts, folders first
    QString ParentFile; // archive file name without folder
    bool IsZipWithinZip = false;
    bool isAFolder = false;
    // Position in the archive's directory from 1; 0 for a folder the archive implies without
    // an entry of its own ("d/b.txt" stored without "d/").
    int32_t indexnum = 0;
};

struct TVBFileItemRec {
    bool Encrypted = false;
    bool PDFDoc = false;
    bool WordDoc = false;
    QString Shortname;
    QString TypeName;
    zipinfo_rec ZipRec;
    TFileItemType ItemType = tf_ordinary_file;
    int32_t ImageIndex = 0;
    int32_t Attributes = 0;
    int64_t Size = 0;
    double ModDate = 0; // days since 1899-12-30, local time
};

struct TFileItemPlusLevel {
    TVBFileItemRec item;
    int32_t ziplevel = 0;
    QStringList zippath_items;
};

// The items of one listing, keyed by their full names (folder path + name, or archive path +
// name).
class TVBFileStringlist
{
public:
    int folders = 0;

    void Clear();
    int Count() const { return int(m_names.size()); }
    void Add(const QString &full_name, const TVBFileItemRec &item);
    // A copy of the item; an index outside the list gives an all-zero record.
    TVBFileItemRec Item(int index) const;
    const TVBFileItemRec &ItemRef(int index) const { return m_items[size_t(index)]; }
    QString Name(int index) const { return m_names.value(index); }
    void ReSort(win_filesort_type how, bool descending);
    // Exchanges two items (the window's random order of files).
    void Exchange(int a, int b);

private:
    QStringList m_names;
    std::vector<TVBFileItemRec> m_items;
};

// Remembered icon indexes of the last listings (folder, zip) and the icon-name list.
int32_t IconIndexForName(const QString &icon_name);
QString IconNameForImageIndex(int32_t index);
QIcon IconForImageIndex(int32_t index); // needs a GUI application
int32_t RememberedFolderIcon();
int32_t RememberedZipIcon();
void ForgetRememberedIcons();

// The masks of file specifications ("*.txt;*.htm"); blank specifications take every file, as
// the folder walker does.
runtime::TMaskSet FileSpecsMask(const QString &file_specs);

// Item kinds of ListAFolder.
enum : int { lk_files = 1, lk_folders = 2, lk_hidden = 4 };

void ListAFolder(const QString &folder, const QString &file_specs, int kinds,
    TVBFileStringlist *list, win_filesort_type sort_column, bool descending, bool full_name);
// False when the item is to be left out (".VBpreparsed"); sets the document and zip flags.
bool ClassifyListedFile(TVBFileItemRec &item);

class TVBUnzipper
{
public:
    struct Entry {
        QString path; // parts joined with "/"
        zipinfo_rec info;
        int64_t size = 0;
        double date_time = 0;
    };

    int32_t fDeepest = -1;

    void Clear();
    QString ArchiveName() const { return m_archive; }
    // False (with ErrorText) when the archive cannot be read.
    bool BuildZipTree(const QString &fname);
    QString ErrorText() const { return m_error; }
    const std::vector<Entry> &ZipDetailsList() const { return m_entries; }
    // (entry index, is a folder) of the entries at `level` below the path parts.
    std::vector<std::pair<int, bool>> FileOrFolderNumbersAtLevel(
        const QStringList &parts, int level) const;
    std::vector<int> TextFileNumbersStemmingFrom(const TFileItemPlusLevel &Aselection) const;
    // The archive's members matching the specifications, keyed by archive + "/" + path. Builds
    // the tree of `fname` first.
    TVBFileStringlist GetOnlyTextFiles(const QString &fname, const QString &filespecs);

private:
    QString m_archive;
    QString m_error;
    std::vector<Entry> m_entries;
};

void ListAZipLevel(
    const QStringList &parts, int level, const TVBUnzipper &unzipper, TVBFileStringlist *list);
// Adds the text members below the selection's level to the set; the stored folder of a member
// is folder + "/" + archive name + "/" + the member's inner folder (ending with "/"). Returns
// the number of entries added.
// A mask, when given, keeps only the members whose names match it.
int AddZipMembers(TSharedChosenFilesClass &set, const QString &folder,
    const TFileItemPlusLevel &selection, const TVBUnzipper &unzipper,
    const runtime::TMaskSet *mask = nullptr);

} // namespace vb::textselection
