// The registry hive: parsing, writing and locking of the per-user key/value file.

#include "platform/registry.h"

#include "platform/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

namespace vb::platform
{

namespace
{

// The first line of every hive file. A file that does not start with it loads as an empty tree.
constexpr char kHeader[] = "VERBARIUM7-REGISTRY 1";
// Larger files are not read and load as an empty tree.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;
// Keys nest no deeper than this (root included): the tree is built, written and freed by
// recursion, and a damaged file must not be able to exhaust the stack.
constexpr qsizetype kMaxDepth = 512;

// One named value. `isInteger` selects whether `number` or `text` holds it, and `name` keeps the
// case it was written with.
struct Value {
    QString name;
    bool isInteger = false;
    QString text;
    qint64 number = 0;
};

// One key. Both maps are keyed by the case-folded name, so lookups ignore case and iteration, and
// therefore file order, follows folded names. `name` keeps the original spelling.
struct Node {
    QString name;
    std::map<QString, std::unique_ptr<Node>> children; // by lower-case name
    std::map<QString, Value> values; // by lower-case name
};

// Every map key goes through this one function, so "Software" and "SOFTWARE" reach the same key or
// value.
QString Fold(const QString &s)
{
    return s.toCaseFolded();
}

// Flags C0 control characters and DEL. A newline in a key name would otherwise break the
// line-based section headers.
bool HasControl(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

// The full path of components from the hive's top; empty on a bad name.
std::optional<QStringList> Components(RegistryRoot root, const QString &key)
{
    QStringList out;
    switch (root) {
    case RegistryRoot::CurrentUser:
        out << "HKEY_CURRENT_USER";
        break;
    case RegistryRoot::LocalMachine:
        out << "HKEY_LOCAL_MACHINE";
        break;
    // ClassesRoot is an alias whose path begins with the CurrentUser components, so both roots
    // reach the same nodes.
    case RegistryRoot::ClassesRoot:
        out << "HKEY_CURRENT_USER"
            << "Software"
            << "Classes";
        break;
    }
    // Empty parts are dropped, so a leading, trailing or doubled "\" is tolerated: "\Software\\X"
    // gives Software and X.
    for (const QString &part : key.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        // The check runs before each append, so the result never exceeds kMaxDepth components.
        // With CurrentUser's one root component, that leaves 511 key names.
        if (HasControl(part) || out.size() >= kMaxDepth)
            return std::nullopt;
        out << part;
    }
    return out;
}

// Returns null at the first missing component. An empty path returns `top` itself.
Node *Find(Node &top, const QStringList &path)
{
    Node *n = &top;
    for (const QString &part : path) {
        auto it = n->children.find(Fold(part));
        if (it == n->children.end())
            return nullptr;
        n = it->second.get();
    }
    return n;
}

// Creates missing keys along the path and returns the last one. A key that already exists keeps
// its first spelling, so a later call in another case does not rename it.
Node &Make(Node &top, const QStringList &path)
{
    Node *n = &top;
    for (const QString &part : path) {
        auto &slot = n->children[Fold(part)];
        // The `operator[]` call has already inserted an empty slot for a new name, which is filled
        // here.
        if (!slot) {
            slot = std::make_unique<Node>();
            slot->name = part;
        }
        n = slot.get();
    }
    return *n;
}

// Wraps `s` in double quotes with the escapes that Unquote reverses, so any string survives one
// line of the file.
QString Quote(const QString &s)
{
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            // Remaining control characters become two lowercase hex digits, exactly the width
            // Unquote demands: code 0x1B becomes \x1b.
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

// Reads a quoted string starting at `pos` (at the opening quote); moves pos past the closing one.
std::optional<QString> Unquote(const QString &line, qsizetype &pos)
{
    // Fails unless `pos` is at an opening quote. A missing closing quote also fails, and a string
    // may not span lines.
    if (pos >= line.size() || line[pos] != QLatin1Char('"'))
        return std::nullopt;
    QString out;
    for (++pos; pos < line.size(); ++pos) {
        const QChar c = line[pos];
        if (c == QLatin1Char('"')) {
            ++pos;
            return out;
        }
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        // A backslash at the end of the line is an error rather than a literal.
        if (++pos >= line.size())
            return std::nullopt;
        switch (line[pos].unicode()) {
        case '\\':
            out += QLatin1Char('\\');
            break;
        case '"':
            out += QLatin1Char('"');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'x': {
            bool ok = false;
            const uint v = line.mid(pos + 1, 2).toUInt(&ok, 16);
            // Exactly two hex digits must follow "x". After the switch, the loop's increment steps
            // past the second digit.
            if (!ok || line.mid(pos + 1, 2).size() != 2)
                return std::nullopt;
            out += QChar(v);
            pos += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Parses one `name=type:data` line into `key`. A line that does not parse changes nothing.
void ParseValueLine(Node &key, const QString &line)
{
    qsizetype pos = 0;
    QString name;
    // "@" names the key's default value, stored under the empty name.
    if (line.startsWith(QLatin1Char('@'))) {
        pos = 1;
    } else {
        auto n = Unquote(line, pos);
        if (!n)
            return;
        name = *n;
    }
    const QStringView rest = QStringView(line).mid(pos);
    Value v;
    v.name = name;
    // The quoted string must end the line exactly; trailing text rejects the line.
    if (rest.startsWith(u"=s:")) {
        qsizetype p = pos + 3;
        auto text = Unquote(line, p);
        if (!text || p != line.size())
            return;
        v.text = *text;
    } else if (rest.startsWith(u"=i:")) {
        bool ok = false;
        v.number = rest.mid(3).toLongLong(&ok);
        if (!ok)
            return;
        v.isInteger = true;
    } else {
        return;
    }
    // A later line with the same case-folded name replaces the earlier one.
    key.values[Fold(name)] = v;
}

// Builds the tree from file contents. The header is checked only on the first line.
Node Parse(const QByteArray &data)
{
    Node top;
    const QStringList lines = QString::fromUtf8(data).split(QLatin1Char('\n'));
    if (lines.isEmpty() || lines.first().trimmed() != QLatin1String(kHeader))
        return top; // not a hive of ours: nothing is loaded
    // Null until a valid section header is read, so value lines before the first header are
    // dropped.
    Node *current = nullptr;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // A section header holds the full key path from the root name, for example
        // [HKEY_CURRENT_USER\Software].
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QStringList path
                = line.mid(1, line.size() - 2).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
            // A header with an empty path, more than kMaxDepth parts or a control character sets
            // `current` to null. Its value lines are then skipped instead of being added to the
            // previous key.
            bool ok = !path.isEmpty() && path.size() <= kMaxDepth;
            for (const QString &p : path)
                ok = ok && !HasControl(p);
            current = ok ? &Make(top, path) : nullptr;
        } else if (current && !line.isEmpty()) {
            ParseValueLine(*current, line);
        }
    }
    return top;
}

// Appends `n` and its subtree in folded-name order. `path` is the key's full path joined with "\",
// or empty for the unnamed top node.
void Write(const Node &n, const QString &path, QString &out)
{
    // The top node gets no section. Make never puts values on it, since every path starts with a
    // root name.
    if (!path.isEmpty()) {
        out += QLatin1Char('[') + path + QLatin1String("]\n");
        for (const auto &[folded, v] : n.values) {
            out += v.name.isEmpty() ? QStringLiteral("@") : Quote(v.name);
            if (v.isInteger)
                out += QLatin1String("=i:") + QString::number(v.number);
            else
                out += QLatin1String("=s:") + Quote(v.text);
            out += QLatin1Char('\n');
        }
    }
    // Recursion depth follows key depth, which Parse and Components cap at kMaxDepth.
    for (const auto &[folded, child] : n.children)
        Write(*child, path.isEmpty() ? child->name : path + QLatin1Char('\\') + child->name, out);
}

// An advisory lock on <hive>.lock for the time of one operation.
class HiveLock
{
public:
    // Blocks until the lock is granted: shared for reads, exclusive for changes. flock is retried
    // when a signal interrupts the wait.
    HiveLock(const QString &hivePath, bool exclusive)
    {
        const QByteArray name = QFile::encodeName(hivePath + QLatin1String(".lock"));
        // The lock lives on a separate file, owner-only, because QSaveFile replaces the hive file
        // itself. O_CLOEXEC keeps the descriptor out of started child processes.
        m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            while (::flock(m_fd, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) { }
    }
    // Closing the descriptor releases the flock.
    ~HiveLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    HiveLock(const HiveLock &) = delete;
    HiveLock &operator=(const HiveLock &) = delete;

private:
    int m_fd = -1;
};

// A file that cannot be opened, or one over kMaxFileSize, yields an empty tree.
Node LoadFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFileSize)
        return Node {};
    // readAll, not read(kMaxFileSize): that would set aside the whole limit on every read.
    return Parse(f.readAll());
}

// Serialises the whole tree and replaces the file. `error` is set only on failure.
bool SaveFile(const QString &path, const Node &top, QString &error)
{
    QString text = QLatin1String(kHeader) + QLatin1Char('\n');
    Write(top, QString(), text);
    // QSaveFile writes to a temporary file and renames it over `path` on commit, so readers see
    // either the old or the new hive.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        error = f.errorString();
        return false;
    }
    // The hive is readable and writable by the owner only.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(text.toUtf8());
    if (!f.commit()) {
        error = f.errorString();
        return false;
    }
    return true;
}

// True only for the ProxyServer value of ...\Internet Settings under the CurrentUser root.
// ClassesRoot and LocalMachine paths differ in their first components, and every component is
// compared ignoring case.
bool IsProxyValue(RegistryRoot root, const QString &key, const QString &name)
{
    static const QStringList proxyKey = { "HKEY_CURRENT_USER", "Software", "Microsoft", "Windows",
        "CurrentVersion", "Internet Settings" };
    const auto path = Components(root, key);
    if (!path || path->size() != proxyKey.size()
        || name.compare(QLatin1String("ProxyServer"), Qt::CaseInsensitive) != 0)
        return false;
    for (qsizetype i = 0; i < path->size(); ++i)
        if (path->at(i).compare(proxyKey[i], Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

} // namespace

// The file is neither created nor read here: every operation opens it afresh.
RegistryHive::RegistryHive(QString filePath)
    : m_path(std::move(filePath))
{
}

// Relies on ConfigFolder() for the per-user configuration folder.
QString RegistryHive::DefaultPath()
{
    return ConfigFolder() + QLatin1String("/registry.ini");
}

namespace
{

// Runs a read on a fresh copy of the hive.
template <typename F> auto Read(const QString &path, F f)
{
    // A missing hive reads as empty and needs no lock, so read-only use never creates the .lock
    // file.
    if (!QFileInfo::exists(path)) {
        Node empty;
        return f(empty);
    }
    // The shared lock is held while the file is loaded and `f` runs, then released when the
    // function returns.
    HiveLock lock(path, false);
    Node top = LoadFile(path);
    return f(top);
}

// Runs a change on a fresh copy of the hive and writes it when `f` returns true.
template <typename F> bool Change(const QString &path, QString &error, F f)
{
    // The folder must exist before HiveLock can create the .lock file beside the hive.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        error = QStringLiteral("Cannot create the folder of %1").arg(path);
        return false;
    }
    // The exclusive lock spans load, change and save, so concurrent changes from other processes
    // cannot interleave.
    HiveLock lock(path, true);
    Node top = LoadFile(path);
    // When `f` returns false nothing is written, and `error` holds whatever `f` set, if anything.
    if (!f(top))
        return false;
    return SaveFile(path, top, error);
}

} // namespace

// False for a bad key name as well as for a missing key.
bool RegistryHive::KeyExists(RegistryRoot root, const QString &key) const
{
    const auto path = Components(root, key);
    return path && Read(m_path, [&](Node &top) { return Find(top, *path) != nullptr; });
}

// Sets `m_error` to a message when the name is refused or the write fails.
bool RegistryHive::CreateKey(RegistryRoot root, const QString &key)
{
    const auto path = Components(root, key);
    if (!path) {
        m_error = QStringLiteral("Bad key name: %1").arg(key);
        return false;
    }
    return Change(m_path, m_error, [&](Node &top) {
        Make(top, *path);
        return true;
    });
}

// Shared by DeleteTree and DeleteKey. `withSubKeys` chooses whether a key with children may go.
static bool RemoveKey(
    const QString &hive, QString &error, RegistryRoot root, const QString &key, bool withSubKeys)
{
    const auto path = Components(root, key);
    // A root-only path (size 1) is refused. For ClassesRoot, size 3 would be
    // HKEY_CURRENT_USER\Software\Classes itself, so at least one key under it is required.
    if (!path || path->size() < 2 || (root == RegistryRoot::ClassesRoot && path->size() < 4)) {
        error = QStringLiteral("Cannot delete the key %1").arg(key);
        return false; // the roots themselves stay
    }
    // A missing parent makes the lambda return false with `error` left as it was, and nothing is
    // written.
    return Change(hive, error, [&](Node &top) {
        QStringList parentPath = *path;
        const QString last = parentPath.takeLast();
        Node *parent = Find(top, parentPath);
        if (!parent)
            return false;
        auto it = parent->children.find(Fold(last));
        // Erasing the child's unique_ptr frees its whole subtree, values included.
        if (it == parent->children.end() || (!withSubKeys && !it->second->children.empty())) {
            error = QStringLiteral("Cannot delete the key %1").arg(key);
            return false;
        }
        parent->children.erase(it);
        return true;
    });
}

bool RegistryHive::DeleteTree(RegistryRoot root, const QString &key)
{
    return RemoveKey(m_path, m_error, root, key, true);
}

bool RegistryHive::DeleteKey(RegistryRoot root, const QString &key)
{
    return RemoveKey(m_path, m_error, root, key, false);
}

// Names come in their stored case, in folded-name order. A missing key gives an empty list.
QStringList RegistryHive::SubKeys(RegistryRoot root, const QString &key) const
{
    const auto path = Components(root, key);
    if (!path)
        return {};
    return Read(m_path, [&](Node &top) {
        QStringList out;
        if (Node *n = Find(top, *path))
            for (const auto &[folded, child] : n->children)
                out << child->name;
        return out;
    });
}

// The default value appears as an empty name.
QStringList RegistryHive::ValueNames(RegistryRoot root, const QString &key) const
{
    const auto path = Components(root, key);
    if (!path)
        return {};
    return Read(m_path, [&](Node &top) {
        QStringList out;
        if (Node *n = Find(top, *path))
            for (const auto &[folded, v] : n->values)
                out << v.name;
        return out;
    });
}

namespace
{

// Returns a copy of the value, since the tree it came from is freed when Read returns.
std::optional<Value> FindValue(
    const QString &hive, RegistryRoot root, const QString &key, const QString &name)
{
    const auto path = Components(root, key);
    if (!path)
        return std::nullopt;
    return Read(hive, [&](Node &top) -> std::optional<Value> {
        Node *n = Find(top, *path);
        if (!n)
            return std::nullopt;
        auto it = n->values.find(Fold(name));
        if (it == n->values.end())
            return std::nullopt;
        return it->second;
    });
}

} // namespace

bool RegistryHive::ValueExists(RegistryRoot root, const QString &key, const QString &name) const
{
    return FindValue(m_path, root, key, name).has_value();
}

std::optional<QString> RegistryHive::ReadString(
    RegistryRoot root, const QString &key, const QString &name) const
{
    const auto v = FindValue(m_path, root, key, name);
    // A stored integer makes the read fail, with no fallback to the environment.
    if (v)
        return v->isInteger ? std::nullopt : std::optional<QString>(v->text);
    // The environment is consulted only when the hive has no value of this name.
    if (IsProxyValue(root, key, name)) {
        const QString env = ProxyFromEnvironment();
        if (!env.isEmpty())
            return env;
    }
    return std::nullopt;
}

// Returns an empty optional for a bad key, a missing value, or a value stored as a string.
std::optional<qint64> RegistryHive::ReadInteger(
    RegistryRoot root, const QString &key, const QString &name) const
{
    const auto v = FindValue(m_path, root, key, name);
    if (!v || !v->isInteger)
        return std::nullopt;
    return v->number;
}

namespace
{

// Writes `v` under its folded name, replacing any value of either kind, and creates the key path
// first.
bool Store(
    const QString &hive, QString &error, RegistryRoot root, const QString &key, const Value &v)
{
    const auto path = Components(root, key);
    if (!path) {
        error = QStringLiteral("Bad key name: %1").arg(key);
        return false;
    }
    return Change(hive, error, [&](Node &top) {
        Make(top, *path).values[Fold(v.name)] = v;
        return true;
    });
}

} // namespace

bool RegistryHive::WriteString(
    RegistryRoot root, const QString &key, const QString &name, const QString &value)
{
    Value v;
    v.name = name;
    v.text = value;
    return Store(m_path, m_error, root, key, v);
}

bool RegistryHive::WriteInteger(
    RegistryRoot root, const QString &key, const QString &name, qint64 value)
{
    Value v;
    v.name = name;
    v.isInteger = true;
    v.number = value;
    return Store(m_path, m_error, root, key, v);
}

// Returns false, without writing the file, when the key or the value is missing. A bad key name
// leaves `m_error` unchanged.
bool RegistryHive::DeleteValue(RegistryRoot root, const QString &key, const QString &name)
{
    const auto path = Components(root, key);
    if (!path)
        return false;
    return Change(m_path, m_error, [&](Node &top) {
        Node *n = Find(top, *path);
        return n && n->values.erase(Fold(name)) > 0;
    });
}

QString RegistryHive::ProxyFromEnvironment()
{
    // The lower-case variable wins when both are set.
    QString raw = qEnvironmentVariable("http_proxy").trimmed();
    if (raw.isEmpty())
        raw = qEnvironmentVariable("HTTP_PROXY").trimmed();
    if (raw.isEmpty())
        return {};
    // A scheme is added so that "proxy:3128" parses as a host and port rather than as a scheme
    // named "proxy".
    if (!raw.contains(QLatin1String("://")))
        raw.prepend(QLatin1String("http://"));
    const QUrl url(raw);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    // The user name and password of the proxy are never handed on.
    QString out = url.host();
    if (url.port() > 0)
        out += QLatin1Char(':') + QString::number(url.port());
    return out;
}

} // namespace vb::platform
