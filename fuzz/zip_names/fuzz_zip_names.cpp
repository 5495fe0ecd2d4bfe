// Zip member names and archives from arbitrary bytes. Names: a sanitised member path never
// leaves its folder; name splitting and masks never fail. Archives (input starting with "PK"):
// listing, reading and extracting never crash, and an extracted file always lies inside the
// temporary folder.
#include "fuzz_input_file.h"
#include "runtime/masks.h"
#include "runtime/zip_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace vb::runtime;

namespace
{
// Checks that hold for any name: a sanitised member path, when one is given, is relative, uses
// only forward slashes and has no empty, "." or ".." part; a name with an inner member must have a
// .zip archive part.
void CheckName(const QString &name)
{
    if (const auto safe = SanitisedZipMemberPath(name)) {
        if (safe->isEmpty() || safe->startsWith(QLatin1Char('/'))
            || safe->contains(QLatin1Char('\\')))
            std::abort();
        for (const QString &part : safe->split(QLatin1Char('/')))
            if (part.isEmpty() || part == QLatin1String("..") || part == QLatin1String("."))
                std::abort();
    }
    (void)IsWithinAZipFile(name);
    const QString archive = ZipFileFullFileName(name);
    const QString inner = ZipFileWantedFileNameWithin(name);
    if (!inner.isEmpty() && !archive.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        std::abort();
    // The first newline splits the name into mask and file, e.g. "*.txt\na.txt" gives mask "*.txt"
    // and file "a.txt"; with no newline the whole name is both.
    const int semi = name.indexOf(QLatin1Char('\n'));
    const QString mask = semi >= 0 ? name.left(semi) : name;
    const QString file = semi >= 0 ? name.mid(semi + 1) : name;
    (void)MatchesMask(file, mask);
    (void)WhereInAMask(file, BuildAMask(mask));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // Inputs not starting with "PK" are tested as names only; the rest are written to a file and
    // opened as an archive.
    if (!bytes.startsWith("PK")) {
        CheckName(QString::fromUtf8(bytes));
        return 0;
    }
    static QTemporaryDir dir;
    const QString zip = FuzzInputFile(QDir(dir.path()), QStringLiteral("f.zip"), data, size);
    if (zip.isEmpty())
        return 0;
    const QString root = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(root);
    // Both sides are canonical, so links in the temporary path don't matter; the added '/' stops a
    // sibling such as "outside" from passing as "out".
    const QString canon_root = QFileInfo(root).canonicalFilePath();
    const auto members = ListZipMembers(zip);
    if (!members)
        return 0;
    int n = 0;
    for (const ZipMemberInfo &m : *members) {
        // Only the first eight members are checked.
        if (++n > 8)
            break;
        CheckName(m.name);
        (void)ReadZipMember(zip, m.number, 1 << 20);
        const QString out = OpenedAZipFileToTempDir(zip, m.number, root);
        if (!out.isEmpty()) {
            if (!QFileInfo(out).canonicalFilePath().startsWith(canon_root + QLatin1Char('/')))
                std::abort();
            // Removed so the shared folder doesn't fill up across inputs.
            QFile::remove(out);
        }
    }
    return 0;
}
