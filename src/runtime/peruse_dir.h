#pragma once

#include "runtime/masks.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace vb::runtime
{

// One file found by the folder walker.
struct PerusedFile {
    // For an ordinary file its name; for a zip member its full name
    // (<folder>/<archive>.zip/<inner path>, see zip_utils.h).
    QString name;
    QString folder; // folder being walked, without trailing "/"
    qint64 size = 0;
    double date_time = 0; // last-write time, days since 1899-12-30 (local time)
    int zip_number = 0; // 0 for an ordinary file, member number for a zip member
    // The same last-write time as found (invalid when unknown), for callers that keep dates at
    // another precision.
    QDateTime modified;
};

// Walks a folder (`TPeruseDir`): reports each folder entered, then its files matching the
// file specifications ("*.txt;*.htm"), then (with sub-folders) descends into its sub-folders
// matching the folder mask, in name order. With zip files on, archives in a folder are
// opened and their members that match the specifications are reported too (members inside
// an archive within an archive are not); archives themselves are never reported as files, and
// an archive that cannot be read (damaged, or not a zip archive) is reported to
// on_damaged_archive.
// Hidden entries (names starting with ".") are left out. Symbolic links to folders are not
// followed, so a walk always ends. Between steps the yield callback runs and the shared cancel flag
// (global_cancel_flag) is tested; a raised flag ends the walk.
class TPeruseDir
{
public:
    TPeruseDir(const QString &file_specs, const QString &folder_mask = QStringLiteral("*.*"),
        bool zip_files_too = false);

    std::function<void(const QString &folder)> on_folder;
    std::function<void(const PerusedFile &file)> on_file;
    // An archive met in a walked folder that cannot be read (full path).
    std::function<void(const QString &archive)> on_damaged_archive;
    // Runs after each step; when not set, MyYieldProcess runs instead.
    std::function<void()> on_yield;

    // Walks `folder` (and its sub-folders when `sub_folders`). Returns false when it was
    // cancelled or the folder does not exist.
    bool Peruse(const QString &folder, bool sub_folders);

    int files_reported() const { return m_files; }
    int damaged_archives() const { return m_damaged; }
    bool cancelled() const { return m_cancelled; }

private:
    bool WalkOne(const QString &folder, bool sub_folders, int depth);
    bool Step();

    TMaskSet m_specs;
    TMaskSet m_folder_mask;
    bool m_all_files;
    bool m_zips;
    int m_files = 0;
    int m_damaged = 0;
    bool m_cancelled = false;
};

} // namespace vb::runtime
