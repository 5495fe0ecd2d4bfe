#pragma once

// The registry hive: a small hierarchical store of keys and named values (strings and 64-bit
// integers) kept in one text file per user, by default <config>/verbarium7/registry.ini.
//
// Keys are paths of names separated by "\" (a leading "\" is allowed), looked up ignoring case
// and stored with the case they were created with. Three roots: CurrentUser, LocalMachine (the
// user's own stand-in: nothing is written outside the user's file) and ClassesRoot, which is the
// same key as CurrentUser\Software\Classes. A value with an empty name is the key's default.
//
// File format (UTF-8, written whole with QSaveFile; lines that do not parse are skipped):
//   VERBARIUM7-REGISTRY 1
//   [HKEY_CURRENT_USER\Software\Classes\.vbk]
//   @=s:"Verbarium.Document"
//   "Count"=i:42
// Names and strings are quoted; inside quotes "\\", "\"", "\n", "\r", "\t" and "\xHH" (other
// control characters) are escapes. Key names with control characters are refused, and so are keys
// nested more than 512 levels deep (the root counts as one); such sections of a file are skipped.
//
// Every operation reads the file afresh and every change writes it at once under an advisory
// lock (<file>.lock), so several processes can use one hive.
//
// Special value: "ProxyServer" of the CurrentUser key
// "Software\Microsoft\Windows\CurrentVersion\Internet Settings" falls back, when the hive has
// none, to $http_proxy / $HTTP_PROXY reduced to "host:port" (scheme and any user name or password
// left out).
//
// The freedesktop.org side of file associations (MIME package, .desktop entry, mimeapps.list)
// is in textselection/file_associations, beside the window that sets them.

#include <QString>
#include <QStringList>
#include <optional>

namespace vb::platform
{

enum class RegistryRoot { CurrentUser, LocalMachine, ClassesRoot };

class RegistryHive
{
public:
    explicit RegistryHive(QString filePath = DefaultPath());

    // <config>/verbarium7/registry.ini
    static QString DefaultPath();
    const QString &filePath() const { return m_path; }

    bool KeyExists(RegistryRoot root, const QString &key) const;
    // Creates the key and any missing parents. False when a name is empty or has control
    // characters, the key is too deep, or the file cannot be written.
    bool CreateKey(RegistryRoot root, const QString &key);
    // Removes the key with all its values and sub-keys. False when it does not exist.
    bool DeleteTree(RegistryRoot root, const QString &key);
    // Removes the key only when it has no sub-keys (values go with it).
    bool DeleteKey(RegistryRoot root, const QString &key);
    QStringList SubKeys(RegistryRoot root, const QString &key) const;
    QStringList ValueNames(RegistryRoot root, const QString &key) const;

    bool ValueExists(RegistryRoot root, const QString &key, const QString &name) const;
    // Empty optional when the key or value is missing or of the other kind.
    std::optional<QString> ReadString(
        RegistryRoot root, const QString &key, const QString &name) const;
    std::optional<qint64> ReadInteger(
        RegistryRoot root, const QString &key, const QString &name) const;
    // Write creates the key when missing.
    bool WriteString(
        RegistryRoot root, const QString &key, const QString &name, const QString &value);
    bool WriteInteger(RegistryRoot root, const QString &key, const QString &name, qint64 value);
    bool DeleteValue(RegistryRoot root, const QString &key, const QString &name);

    // Why the last change failed.
    QString lastError() const { return m_error; }

    // $http_proxy / $HTTP_PROXY as "host:port" (empty when neither is set or usable).
    static QString ProxyFromEnvironment();

private:
    QString m_path;
    mutable QString m_error;
};

} // namespace vb::platform
