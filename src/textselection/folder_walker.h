#pragma once

// Walks a folder (and optionally its sub-folders, depth first, names in order), reporting each
// folder it enters and each file whose name matches the file specifications; with zip files
// included, the matching members of every archive found are reported as well, named with the
// archive's path in front (see zip_archive.h). Names beginning with "." are passed over, and
// linked folders are not entered, so a walk always ends.
#include "textselection/file_mask.h"

#include <QString>
#include <functional>

namespace vb::textselection
{

struct WalkedFile {
    QString name; // plain name; for a zip member the full name (archive path/inner path)
    bool in_zip = false;
    int32_t zip_number = 0; // member number, counted from 1
    double date_time = 0; // days since 1899-12-30, local time
    int64_t size = 0;
};

class TPeruseDir
{
public:
    TPeruseDir(const QString &file_specs, const QString &folder_mask, bool zip_files);

    std::function<void(const QString &folder)> on_enter_folder;
    std::function<void(const WalkedFile &file)> on_file;
    std::function<void()> on_yield;

    // Returns false when the walk was stopped by the cancel flag.
    bool Walk(const QString &top, bool sub_folders);

private:
    bool WalkOne(const QByteArray &path, bool sub_folders, int depth);
    void WalkZip(const QString &archive);

    FileMask m_files;
    FileMask m_folders;
    bool m_zips;
};

} // namespace vb::textselection
