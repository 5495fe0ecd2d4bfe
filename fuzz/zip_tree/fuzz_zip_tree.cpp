// Any bytes as a zip archive: the tree is built (or a clear error given for a damaged
// archive), its levels are listed and its text members found, never a crash or a hang.
#include "fuzz_input_file.h"
#include "textselection/file_listing.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString name = FuzzInputFile(QDir(dir.path()), QStringLiteral("fuzz.zip"), data, size);
    if (name.isEmpty())
        return 0;
    vb::textselection::TVBUnzipper unzipper;
    if (!unzipper.BuildZipTree(name)) {
        if (unzipper.ErrorText().isEmpty())
            __builtin_trap();
        return 0;
    }
    vb::textselection::TVBFileStringlist list;
    vb::textselection::ListAZipLevel({}, 0, unzipper, &list);
    for (int i = 0; i < list.Count() && i < 50; ++i) {
        const auto item = list.Item(i);
        if (item.ItemType == vb::textselection::tf_folder_in_zip)
            vb::textselection::ListAZipLevel({ item.Shortname }, 1, unzipper, &list);
    }
    vb::textselection::TFileItemPlusLevel sel;
    (void)unzipper.TextFileNumbersStemmingFrom(sel);
    return 0;
}
