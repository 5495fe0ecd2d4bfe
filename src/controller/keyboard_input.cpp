/*
 * Supplies the dead-key table and the keyboard layout list. The default table is built by
 * composing letters with combining accents. A customised table is read back from a binary file
 * holding a count and three strings per entry. Installed layouts come from the XKB rules lists,
 * with a fixed list as fallback, and KeyboardChoiceCode turns a layout name into a stable positive
 * number.
 */
#include "controller/keyboard_input.h"

#include "runtime/byte_stream.h"
#include "runtime/text_format.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace vb::controller
{

QString DeadKeyLine(const TDeadKey &entry)
{
    return runtime::FormatText(QStringLiteral("pressing %s then %s produces %s"),
        { entry.deadKey, entry.base, entry.result });
}

TDeadKeyList DefaultDeadKeyList()
{
    struct Accent {
        char16_t spacing;
        char16_t combining;
    };
    // Each accent pairs the spacing character shown as the dead key with the combining mark used
    // to compose the result.
    static constexpr Accent accents[] = {
        { u'\u00B4', u'\u0301' }, // acute
        { u'`', u'\u0300' }, // grave
        { u'^', u'\u0302' }, // circumflex
        { u'\u00A8', u'\u0308' }, // diaeresis
        { u'~', u'\u0303' }, // tilde
        { u'\u00B8', u'\u0327' }, // cedilla
        { u'\u02DA', u'\u030A' }, // ring
        { u'\u02C7', u'\u030C' }, // caron
    };
    TDeadKeyList list;
    for (const Accent &accent : accents) {
        for (const char16_t first : { u'A', u'a' }) {
            for (char16_t letter = first; letter < first + 26; ++letter) {
                const QString base(QChar { letter });
                // NFC gives one character only when a precomposed letter exists: 'e' with U+0301
                // becomes 'é' and is kept, while 'q' with it stays two characters and is skipped.
                // Entries come accent by accent, capitals before small letters.
                const QString composed
                    = (base + QChar(accent.combining)).normalized(QString::NormalizationForm_C);
                if (composed.size() == 1)
                    list.push_back({ QString(QChar(accent.spacing)), base, composed });
            }
        }
    }
    return list;
}

QByteArray DeadKeyListBytes(const TDeadKeyList &list)
{
    runtime::ByteWriter w;
    // The 32-bit count comes first, then each entry's three strings in field order, which
    // DeadKeyListFromBytes reads back in the same order.
    w.WriteInt32(static_cast<std::int32_t>(list.size()));
    for (const TDeadKey &entry : list) {
        runtime::WriteAString(w, entry.deadKey);
        runtime::WriteAString(w, entry.base);
        runtime::WriteAString(w, entry.result);
    }
    return w.take();
}

std::optional<TDeadKeyList> DeadKeyListFromBytes(const QByteArray &bytes)
{
    runtime::ByteReader r(bytes);
    // With 100 bytes after the count, at most 100 / 12 = 8 entries are accepted, so a huge count
    // cannot cause a huge reserve.
    std::int32_t count = 0;
    // Every entry takes at least its three counts.
    if (!r.ReadInt32(count) || count < 0 || count > r.remaining() / 12)
        return std::nullopt;
    TDeadKeyList list;
    list.reserve(static_cast<std::size_t>(count));
    // Any failed string read rejects the whole list instead of returning the entries read so far;
    // bytes after the last entry are not checked.
    for (std::int32_t i = 0; i < count; ++i) {
        TDeadKey entry;
        if (!runtime::ReadAString(r, entry.deadKey) || !runtime::ReadAString(r, entry.base)
            || !runtime::ReadAString(r, entry.result))
            return std::nullopt;
        list.push_back(std::move(entry));
    }
    return list;
}

bool SaveDeadKeyList(const QString &file, const TDeadKeyList &list)
{
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = DeadKeyListBytes(list);
    // A short write returns false without a commit, and an uncommitted QSaveFile leaves the
    // existing file unchanged.
    return out.write(bytes) == bytes.size() && out.commit();
}

TDeadKeyList CurrentDeadKeyList(const QString &folder, bool customised)
{
    if (customised) {
        QFile in(QDir(folder).filePath(QLatin1String(kCustomisedDeadKeysFile)));
        // A list file is a few kilobytes; anything far beyond that is not one.
        if (in.open(QIODevice::ReadOnly) && in.size() <= 16 * 1024 * 1024)
            if (auto list = DeadKeyListFromBytes(in.readAll()))
                return *list;
    }
    // Defaults are used when the list is not customised or its file is missing, too large or not a
    // valid list.
    return DefaultDeadKeyList();
}

std::vector<TKeyboardLayout> ReadXkbLayoutList(const QString &rulesListFile)
{
    QFile in(rulesListFile);
    std::vector<TKeyboardLayout> layouts;
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        return layouts;
    bool inLayouts = false;
    while (!in.atEnd()) {
        const QString line = QString::fromUtf8(in.readLine()).trimmed();
        // A line starting with '!' opens a section. Only entries under "! layout" are taken, and
        // any other section header ends it.
        if (line.startsWith(QLatin1Char('!'))) {
            inLayouts = line.mid(1).trimmed() == QLatin1String("layout");
            continue;
        }
        if (!inLayouts || line.isEmpty())
            continue;
        // The name runs up to the first space and the trimmed rest is the description: "us
        // English (US)" gives "us" and "English (US)". Lines without a space are skipped.
        const qsizetype gap = line.indexOf(QLatin1Char(' '));
        if (gap <= 0)
            continue;
        layouts.push_back({ line.left(gap), line.mid(gap).trimmed() });
    }
    return layouts;
}

std::vector<TKeyboardLayout> InstalledKeyboardLayouts()
{
    // XKB_CONFIG_ROOT overrides the default location. evdev.lst is preferred, and base.lst is
    // tried only when the first gives no layouts.
    const QString root
        = qEnvironmentVariable("XKB_CONFIG_ROOT", QStringLiteral("/usr/share/X11/xkb"));
    for (const char *rules : { "evdev.lst", "base.lst" }) {
        auto layouts = ReadXkbLayoutList(root + QStringLiteral("/rules/") + QLatin1String(rules));
        if (!layouts.empty())
            return layouts;
    }
    return {
        { QStringLiteral("us"), QStringLiteral("English (US)") },
        { QStringLiteral("gb"), QStringLiteral("English (UK)") },
        { QStringLiteral("de"), QStringLiteral("German") },
        { QStringLiteral("fr"), QStringLiteral("French") },
        { QStringLiteral("es"), QStringLiteral("Spanish") },
        { QStringLiteral("it"), QStringLiteral("Italian") },
        { QStringLiteral("pt"), QStringLiteral("Portuguese") },
        { QStringLiteral("ru"), QStringLiteral("Russian") },
        { QStringLiteral("gr"), QStringLiteral("Greek") },
        { QStringLiteral("cn"), QStringLiteral("Chinese") },
        { QStringLiteral("jp"), QStringLiteral("Japanese") },
        { QStringLiteral("ara"), QStringLiteral("Arabic") },
    };
}

std::uint32_t KeyboardChoiceCode(const QString &layoutName)
{
    // FNV-1a over the UTF-8 name, kept to 31 bits so that it reads back as a positive number.
    std::uint32_t hash = 2166136261u;
    for (const char c : layoutName.toUtf8()) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    // Clearing the top bit keeps the hash at most 0x7FFFFFFF, and a zero hash becomes 1, so the
    // code always lies from 1 to 0x7FFFFFFF.
    hash &= 0x7FFFFFFFu;
    return hash == 0 ? 1 : hash;
}

} // namespace vb::controller
