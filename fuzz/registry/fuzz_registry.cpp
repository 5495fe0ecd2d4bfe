// Any bytes as a registry hive file: every key and value that reads back is walked, then one
// value is written elsewhere. The write must keep everything that was read, unchanged, and a
// second identical write must leave the file byte for byte as the first one did.
#include "fuzz_input_file.h"
#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>

using vb::platform::RegistryHive;
using vb::platform::RegistryRoot;

namespace
{

// Each walk re-reads the file for every call: a few hundred keys keep a run fast.
constexpr int kMaxKeys = 200;

using Snapshot = std::map<QString, QString>; // "root|key|value name" -> "s:text" or "i:number"

void Walk(
    const RegistryHive &hive, RegistryRoot root, const QString &key, Snapshot &out, int &budget)
{
    if (--budget < 0)
        return;
    const QString prefix = QString::number(int(root)) + QLatin1Char('|') + key.toCaseFolded();
    out[prefix] = QString(); // the key itself
    for (const QString &name : hive.ValueNames(root, key)) {
        if (!hive.ValueExists(root, key, name))
            std::abort(); // a listed value that cannot be found
        QString v;
        if (const auto s = hive.ReadString(root, key, name))
            v = QLatin1String("s:") + *s;
        else if (const auto i = hive.ReadInteger(root, key, name))
            v = QLatin1String("i:") + QString::number(*i);
        else
            std::abort(); // neither kind
        out[prefix + QLatin1Char('|') + name.toCaseFolded()] = v;
    }
    for (const QString &sub : hive.SubKeys(root, key)) {
        const QString child = key.isEmpty() ? sub : key + QLatin1Char('\\') + sub;
        if (!hive.KeyExists(root, child))
            std::abort(); // a listed sub-key that cannot be found
        Walk(hive, root, child, out, budget);
    }
}

// False when the walk stopped early.
bool Take(const RegistryHive &hive, Snapshot &out)
{
    int budget = kMaxKeys;
    Walk(hive, RegistryRoot::CurrentUser, QString(), out, budget);
    Walk(hive, RegistryRoot::LocalMachine, QString(), out, budget);
    return budget >= 0;
}

QByteArray Contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Every change is synced to disk: a memory file system keeps runs fast where there is one.
    static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
            ? QStringLiteral("/dev/shm/vb-fuzz-registry-XXXXXX")
            : QDir::tempPath() + QStringLiteral("/vb-fuzz-registry-XXXXXX"));
    const QString path = FuzzInputFile(QDir(dir.path()), QStringLiteral("registry.ini"), data, size);
    if (path.isEmpty())
        std::abort();
    RegistryHive hive(path);
    Snapshot before;
    const bool whole = Take(hive, before);

    // A key of its own, so that nothing read above is touched by the write.
    const QString probeKey = QStringLiteral("Software\\FuzzProbe\\Values");
    if (hive.KeyExists(RegistryRoot::CurrentUser, probeKey))
        return 0;
    if (!hive.WriteString(RegistryRoot::CurrentUser, probeKey, QStringLiteral("Probe"),
            QStringLiteral("x\"\\\n\x01")))
        std::abort();
    const QByteArray once = Contents(path);
    if (hive.ReadString(RegistryRoot::CurrentUser, probeKey, QStringLiteral("probe"))
        != QStringLiteral("x\"\\\n\x01"))
        std::abort();

    // Whatever the first walk reached is still there with the same contents (when the walk
    // was cut short, the two walks may have reached different keys).
    Snapshot after;
    Take(hive, after);
    if (whole) {
        for (const auto &[where, what] : before) {
            const auto it = after.find(where);
            if (it == after.end() || it->second != what)
                std::abort();
        }
    }

    // The written form is stable: writing the same value again changes no byte.
    if (!hive.WriteString(RegistryRoot::CurrentUser, probeKey, QStringLiteral("Probe"),
            QStringLiteral("x\"\\\n\x01")))
        std::abort();
    if (Contents(path) != once)
        std::abort();
    return 0;
}
