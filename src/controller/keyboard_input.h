#pragma once

// What the keyboard input page edits: the keyboard layouts the system offers, the stored
// keyboard choice, and the input processor's dead-key list ("press ^ then e to get ê").

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace vb::controller
{

// One dead-key combination: the dead key, then the base character, produce the result.
struct TDeadKey {
    QString deadKey;
    QString base;
    QString result;
    bool operator==(const TDeadKey &) const = default;
};
using TDeadKeyList = std::vector<TDeadKey>;

// "pressing ^ then e produces ê"
QString DeadKeyLine(const TDeadKey &entry);

// The built-in list: the usual spacing accents (acute, grave, circumflex, diaeresis, tilde,
// cedilla, ring, caron) with every Latin letter they compose with.
TDeadKeyList DefaultDeadKeyList();

// The file of a customised list: int32 entry count, then three string records per entry.
inline constexpr char kCustomisedDeadKeysFile[] = "customised deadkeys.dat";
QByteArray DeadKeyListBytes(const TDeadKeyList &list);
// Nothing for bytes that are not a complete list.
std::optional<TDeadKeyList> DeadKeyListFromBytes(const QByteArray &bytes);
// Writes the list whole or not at all.
bool SaveDeadKeyList(const QString &file, const TDeadKeyList &list);
// The list the input processor uses: the customised file in `folder` when the list is marked
// customised and the file reads, else the built-in list.
TDeadKeyList CurrentDeadKeyList(const QString &folder, bool customised);

// A keyboard layout as the X keyboard configuration names it ("de", "German").
struct TKeyboardLayout {
    QString name;
    QString description;
};
// The layouts of an XKB rules list file (its "! layout" section); empty when it cannot be read.
std::vector<TKeyboardLayout> ReadXkbLayoutList(const QString &rulesListFile);
// The layouts installed on the system (the XKB rules list under $XKB_CONFIG_ROOT, by default
// /usr/share/X11/xkb), or a short fixed list when the system has none.
std::vector<TKeyboardLayout> InstalledKeyboardLayouts();
// The stored keyboard choice of a layout: a stable non-zero number made from its name (0 is
// "no keyboard chosen").
std::uint32_t KeyboardChoiceCode(const QString &layoutName);

} // namespace vb::controller
