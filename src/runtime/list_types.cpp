/*
 * Maps each list type, used as an index into one constant table, to its default extension, opening
 * tool and description. It also maps extensions or file names back to a list type by a
 * case-insensitive search of that table. BatchZipListType applies that reverse lookup to every
 * file member of an archive to decide whether the archive holds results of one kind.
 */
#include "runtime/list_types.h"

#include "runtime/tools.h"
#include "runtime/zip_utils.h"

namespace vb::runtime
{

namespace
{
// One row of kListTypes; a row's index is its list type, so rows must stay in enum order.
struct ListTypeEntry {
    const char *ext;
    int tool;
    const char *description;
};
// Default extensions are unique, so that an extension names one list type.
constexpr ListTypeEntry kListTypes[kListTypeCount] = {
    { ".lst", tool_tallier, "word list" }, // 0
    { ".kws", tool_salient, "key-word list" }, // 1
    { ".kdb", tool_salient, "key-word database" }, // 2
    { ".asc", tool_salient, "associates" }, // 3
    { ".clm", tool_salient, "clumps" }, // 4
    { ".tokens", tool_tallier, "word-list index" }, // 5
    { ".cls", tool_tallier, "clusters" }, // 6
    { ".cst", tool_tallier, "consistency list" }, // 7
    { ".dcl", tool_tallier, "detailed consistency list" }, // 8
    { ".mut", tool_tallier, "mutual-information list" }, // 9
    { ".cnc", tool_contexa, "dazazevance" }, // 10
    { ".col", tool_contexa, "collocates" }, // 11
    { ".pat", tool_contexa, "patterns" }, // 12
    { ".cpl", tool_contexa, "dazazevance plot" }, // 13
    { ".dsp", tool_contexa, "dispersion plot" }, // 14
    { ".cgr", tool_chargrams, "character n-grams" }, // 15
    { ".cgm", tool_concgrams, "concgrams" }, // 16
    { ".aln", tool_viewer, "aligned text" }, // 17
    { ".mwd", tool_tallier, "moving-window data" }, // 18
    { ".sta", tool_tallier, "statistics" }, // 19
    { ".lem", tool_none, "lemma list" }, // 20
    { ".mtc", tool_none, "match list" }, // 21
    { ".txt", tool_viewer, "plain text" }, // 22
    { ".tag", tool_none, "tag file" }, // 23
    { ".stp", tool_none, "stop list" }, // 24
    { ".chosen_texts", tool_none, "chosen texts" }, // 25
    { ".dat", tool_none, "favourite texts" }, // 26
    { ".vbscript", tool_none, "batch script" }, // 27
    { ".htm", tool_viewer, "web page" }, // 28
    { ".xml", tool_viewer, "XML text" }, // 29
    { ".ini", tool_none, "settings" }, // 30
    { ".zip", tool_none, "zip archive" }, // 31
    { ".kpl", tool_salient, "key-word plot" }, // 32
    { ".kdp", tool_salient, "key-word dispersion" }, // 33
    { ".tdy", tool_tidier, "tidied text" }, // 34
    { ".cvt", tool_encoder, "converted text list" }, // 35
    { ".rnm", tool_renamer, "rename list" }, // 36
    { ".wbl", tool_fetcher, "web address list" }, // 37
    { ".smp", tool_sampler, "corpus sample" }, // 38
    { ".prs", tool_pairfinder, "pair list" }, // 39
    { ".wcl", tool_tallier, "word cloud" }, // 40
    { ".tls", tool_none, "text list" }, // 41
    { "", tool_none, "none" }, // 42
};

// Guards every table lookup, so negative or too-large values get the empty or none result.
bool ValidListType(int t)
{
    return t >= 0 && t < kListTypeCount;
}
} // namespace

// Only a dot after the last slash counts, so "x.y/readme" gives "" while "notes.txt" gives ".txt";
// a name starting with its only dot, such as ".lst", is returned whole.
QString FileExtension(const QString &filename)
{
    const int slash = filename.lastIndexOf(QLatin1Char('/'));
    const int dot = filename.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < slash)
        return QString();
    return filename.mid(dot);
}

QString DefaultExtFromListType(int list_type)
{
    return ValidListType(list_type) ? QString::fromLatin1(kListTypes[list_type].ext) : QString();
}

int ToolTypeFromListType(int list_type)
{
    return ValidListType(list_type) ? kListTypes[list_type].tool : int(tool_none);
}

QString ListTypeDescription(int list_type)
{
    return ValidListType(list_type) ? QString::fromLatin1(kListTypes[list_type].description)
                                    : QString();
}

int ListTypeFromFileExt(const QString &ext_or_name)
{
    QString ext = ext_or_name.trimmed();
    if (ext.isEmpty())
        return vl_none;
    // Text holding a slash, or a dot past its first character, is taken as a file name
    // ("report.kws" -> ".kws"); otherwise it is a bare extension and gets a dot if missing ("lst"
    // -> ".lst").
    if (ext.contains(QLatin1Char('/')) || ext.indexOf(QLatin1Char('.'), 1) > 0)
        ext = FileExtension(ext);
    else if (!ext.startsWith(QLatin1Char('.')))
        ext.prepend(QLatin1Char('.'));
    if (ext.size() < 2)
        return vl_none;
    // The last row, none with its empty extension, is left out of the search, so no text matches
    // it.
    for (int t = 0; t < kListTypeCount - 1; ++t)
        if (ext.compare(QLatin1String(kListTypes[t].ext), Qt::CaseInsensitive) == 0)
            return t;
    return vl_none;
}

int ToolTypeFromFileExt(const QString &ext)
{
    const int lt = ListTypeFromFileExt(ext);
    return lt == vl_none ? int(tool_none) : ToolTypeFromListType(lt);
}

QString VBFileExtensions()
{
    QStringList exts;
    for (int t = 0; t < kListTypeCount; ++t) {
        const int tool = kListTypes[t].tool;
        // Tools numbered above tool_viewer are skipped, as are the three general text kinds; the
        // "+ 1" below drops the leading dot.
        if (tool > tool_viewer || t == vl_plain_text || t == vl_html || t == vl_xml)
            continue;
        exts << QString::fromLatin1(kListTypes[t].ext + 1);
    }
    return exts.join(QLatin1Char(';'));
}

std::optional<int> BatchZipListType(const QString &zip_path)
{
    if (!IsAZipFile(zip_path))
        return std::nullopt;
    const auto members = ListZipMembers(zip_path);
    if (!members)
        return std::nullopt;
    // The one list type seen so far, or -1 until a file member is read.
    int found = -1;
    for (const ZipMemberInfo &m : *members) {
        if (m.is_folder)
            continue;
        const int lt = ListTypeFromFileExt(FileExtension(m.name));
        const int tool = ToolTypeFromListType(lt);
        // One member of an unknown kind, or of a kind whose tool is numbered above tool_salient,
        // disqualifies the whole archive.
        if (lt == vl_none || tool > tool_salient)
            return std::nullopt;
        // Mixed kinds disqualify too: "a.lst" with "b.lst" gives 0, while "a.lst" with "b.kws"
        // gives nothing.
        if (found >= 0 && found != lt)
            return std::nullopt;
        found = lt;
    }
    if (found < 0)
        return std::nullopt;
    return found;
}

// list_type is written only when true is returned; on false it keeps the caller's value.
bool IsABatchZipFileForListType(const QString &zip_path, int &list_type)
{
    const auto lt = BatchZipListType(zip_path);
    if (!lt)
        return false;
    list_type = *lt;
    return true;
}

} // namespace vb::runtime
