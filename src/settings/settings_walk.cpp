/*
 * Builds one ordered table of settings entries, each tying an INI section and key to a read lambda
 * and a write lambda over a SettingsImage, and drives reading, writing, listing and checking of a
 * settings file through that table. SettingsTable fills the table with one builder function per
 * section, in a fixed order, and adds NETWORK first only for network installations.
 * ReadImageFromIni walks the table with a WalkContext that has an input file and no output file;
 * WriteImageToIni walks it with only an output file, after writing two header keys. Values that
 * cannot be used become WalkIssue records, and the entry then falls back to its default or leaves
 * the field as it was. SettingsFileProblem and AddUnknownKeys scan the raw text line by line
 * against the set of keys the table knows.
 */
#include "settings/settings_walk.h"

#include "runtime/colours.h"
#include "runtime/globals.h"
#include "runtime/logging.h"
#include "runtime/tools.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <charconv>
#include <climits>
#include <cmath>
#include <algorithm>
#include <map>
#include <set>

namespace vb::settings {

using vbbuf::kColourUnset;

// State handed to every entry's read or write lambda. The walkers set section and key before each
// call. Reading passes a null out, so Put does nothing then; writing passes a null in, so Has is
// false and Raw is empty then.
struct WalkContext {
    const TMyMemIniFile *in = nullptr;
    TMyMemIniFile *out = nullptr;
    // The image that entries fill or write from; during WriteImageToIni it is a private copy of
    // the caller's image.
    SettingsImage &img;
    const WalkOptions &opt;
    // May be null, as it is while writing, and Issue then drops the report.
    std::vector<WalkIssue> *issues = nullptr;
    // Section and key of the entry being walked; Has, Raw, Issue and Put all address this pair.
    QString section;
    QString key;

    // True only when an input file exists and holds the current key; an entry whose key is missing
    // still gets its read call and decides for itself what a missing key means.
    bool Has() const { return in && in->ValueExists(section, key); }
    // Returns the untrimmed text; the conversions below trim it themselves.
    QString Raw() const { return in ? in->ReadString(section, key, QString()) : QString(); }
    void Issue(const QString &value, const QString &what) const
    {
        if (issues)
            issues->push_back({section, key, value, what, 0});
    }
    void Put(const QString &value) const
    {
        if (out)
            out->WriteString(section, key, value);
    }

    // Integer with default: a missing key gives the default quietly, an unusable value
    // gives it with an issue.
    qint64 Int(qint64 def) const
    {
        if (!Has())
            return def;
        const QString raw = Raw();
        bool ok = false;
        qint64 v = raw.trimmed().toLongLong(&ok);
        // The value must fit a 32-bit int even though it is returned as qint64: "3000000000"
        // parses, but it is above INT_MAX and gives the default with an issue. Surrounding spaces
        // are dropped, so " 12 " reads as 12.
        if (!ok || v < INT_MIN || v > INT_MAX) {
            Issue(raw, QStringLiteral("refused: not an integer; default %1 used").arg(def));
            return def;
        }
        return v;
    }
    bool Bool(bool def) const
    {
        if (!Has())
            return def;
        // Raw is read once and kept so the issue reports the exact text the file holds.
        const QString raw = Raw();
        bool ok = false;
        qint64 v = raw.trimmed().toLongLong(&ok);
        // For example "yes" fails to parse and gives def with an issue, while "2" gives true and
        // the issue below.
        if (!ok) {
            Issue(raw, QStringLiteral("refused: not 0 or 1; default %1 used").arg(def ? 1 : 0));
            return def;
        }
        // Any other number reads as on, as it always has; it is still not what was meant.
        if (v != 0 && v != 1)
            Issue(raw, QStringLiteral("not 0 or 1; read as 1"));
        return v != 0;
    }
    double Float(double def) const
    {
        if (!Has())
            return def;
        const QString raw = Raw();
        QString t = raw.trimmed();
        // A decimal comma is taken only when the text has no dot, so "2,5" reads as 2.5.
        if (!t.contains('.'))
            t.replace(',', '.');
        bool ok = false;
        double v = t.toDouble(&ok);
        // Text that parses to an infinite or NaN value is refused like text that does not parse.
        if (!ok || !std::isfinite(v)) {
            Issue(raw, QStringLiteral("refused: not a number; default used"));
            return def;
        }
        return v;
    }
    // Gives the raw text untrimmed and never reports an issue; an empty value in the file is
    // returned as empty, not as def.
    QString Str(const QString &def) const { return Has() ? Raw() : def; }
};

namespace {

// ---- Small conversions ------------------------------------------------------------------

template <std::size_t N> void Assign(char16_t (&d)[N], const QString &v) { vbbuf::CopyToFixed(d, v); }
// Assign, Text and Capacity each have one overload for fixed char16_t arrays and one for QString,
// so the Str and Path builders work with either kind of field. Capacity is one less than the array
// length, for example 255 for char16_t[256], and a QString counts as holding up to INT_MAX
// characters.
inline void Assign(QString &d, const QString &v) { d = v; }
template <std::size_t N> QString Text(const char16_t (&d)[N]) { return vbbuf::FromFixed(d); }
inline QString Text(const QString &s) { return s; }
template <std::size_t N> constexpr int Capacity(const char16_t (&)[N]) { return int(N) - 1; }
inline int Capacity(const QString &) { return INT_MAX; }

template <class T> QString FloatText(T v)
{
    // std::to_chars with no format gives the shortest text that reads back to the same value,
    // independent of locale: 2.0 gives "2" and 0.1 gives "0.1".
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, r.ptr - buf);
}

QString FixedText(double v, int decimals)
{
    // Always uses a dot and exactly `decimals` places: 0.75 with 2 gives "0.75", and 0.0000001
    // with 15 gives "0.000000100000000".
    return QString::number(v, 'f', decimals);
}

QString ToolSection(int tool)
{
    // The section name for a tool is its name in upper case, so the tool sections depend on
    // Tool_Name.
    return runtime::Tool_Name(tool).toUpper();
}

int IndexOfName(const QStringList &names, const QString &value)
{
    // Only the value is trimmed; names are compared case-insensitively as they stand, and the
    // first match wins. Returns -1 when nothing matches.
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(value.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool ParseSpan(const QString &value, int &a, int &b)
{
    const QString t = value.trimmed();
    // The search for the dash starts at index 1, so a leading minus belongs to the first number:
    // "-3-5" gives -3 and 5, "3--5" gives 3 and -5, "3-5" gives 3 and 5.
    const qsizetype dash = t.indexOf('-', 1);
    if (dash < 0)
        return false;
    bool ok1 = false, ok2 = false;
    const int x = t.left(dash).trimmed().toInt(&ok1);
    const int y = t.mid(dash + 1).trimmed().toInt(&ok2);
    // a and b are written only after both halves parse, so on failure the caller's values are
    // untouched.
    if (!ok1 || !ok2)
        return false;
    a = x;
    b = y;
    return true;
}

void MakeFolder(const WalkContext &c, const QString &folder)
{
    // Nothing is created unless the options ask for it, and paths starting with two slashes or two
    // backslashes are left alone. mkpath also makes any missing parent folders, and its result is
    // not checked.
    if (!c.opt.create_folders || folder.isEmpty() || folder.startsWith(QLatin1String("//")) ||
        folder.startsWith(QLatin1String("\\\\")))
        return;
    QDir().mkpath(folder);
}

// ---- The table builder --------------------------------------------------------------------

enum class Range { None, Clamp, Accept, AtLeast };

// Collects WalkEntry records in the order they are added. `section` works as a cursor: each
// section function sets it first, and Add stamps its current value on every entry.
struct Builder {
    std::vector<WalkEntry> table;
    QString section;

    WalkEntry &Add(const QString &key, const QString &kind, const QString &def,
                   std::function<void(WalkContext &)> read,
                   std::function<void(WalkContext &)> write)
    {
        // Add returns a reference into the vector, which stays valid only until the next
        // push_back; callers that set range or writeOnly do so at once, before adding another
        // entry.
        WalkEntry e;
        e.section = section;
        e.key = key;
        e.kind = kind;
        e.defaultText = def;
        e.read = std::move(read);
        e.write = std::move(write);
        table.push_back(std::move(e));
        return table.back();
    }

    template <class F> void Bool(const QString &key, bool def, F field)
    {
        // `field` is a callable that returns a reference into the image. The lambdas capture it
        // and def by value, so the entry does not depend on the builder after the table is
        // returned.
        Add(key, QStringLiteral("boolean"), def ? QStringLiteral("1") : QStringLiteral("0"),
            [=](WalkContext &c) { field(c.img) = c.Bool(def); },
            [=](WalkContext &c) { c.Put(field(c.img) ? QStringLiteral("1") : QStringLiteral("0")); });
    }

    template <class F>
    void Int(const QString &key, qint64 def, F field, Range mode = Range::None, qint64 lo = 0,
             qint64 hi = 0)
    {
        // Range modes: Clamp pulls values into lo..hi, AtLeast raises values below lo, Accept
        // refuses values outside lo..hi and leaves the field unchanged, and None takes any int.
        // This text is only the entry's description; the read lambda tests `mode` directly.
        QString range;
        if (mode == Range::Clamp)
            range = QStringLiteral("clamped %1..%2").arg(lo).arg(hi);
        else if (mode == Range::Accept)
            range = QStringLiteral("accepted %1..%2").arg(lo).arg(hi);
        else if (mode == Range::AtLeast)
            range = QStringLiteral("at least %1").arg(lo);
        auto &e = Add(
            key, QStringLiteral("integer"), QString::number(def),
            [=](WalkContext &c) {
                qint64 v = c.Int(def);
                // With Clamp 500..3000, for example, "200" is stored as 500 and "4000" as 3000,
                // each with a "clamped" issue; the default itself also passes through these
                // checks.
                if ((mode == Range::Clamp || mode == Range::AtLeast) && v < lo) {
                    c.Issue(c.Raw(), QStringLiteral("clamped to %1").arg(lo));
                    v = lo;
                } else if (mode == Range::Clamp && v > hi) {
                    c.Issue(c.Raw(), QStringLiteral("clamped to %1").arg(hi));
                    v = hi;
                } else if (mode == Range::Accept && (v < lo || v > hi)) {
                    c.Issue(c.Raw(), QStringLiteral("refused: outside %1..%2; setting left as it was")
                                         .arg(lo)
                                         .arg(hi));
                    return;
                }
                using T = std::remove_reference_t<decltype(field(c.img))>;
                // The checked value is converted to whatever integer type the field refers to.
                field(c.img) = static_cast<T>(v);
            },
            [=](WalkContext &c) { c.Put(QString::number(static_cast<qint64>(field(c.img)))); });
        // Set through the reference Add returned, before any later Add can move the table's
        // storage.
        e.range = range;
    }

    template <class F> void Float(const QString &key, double def, F field)
    {
        // The default text is shown in shortest form, so a default of 2.0 appears as "2".
        Add(key, QStringLiteral("float"), FloatText(def),
            [=](WalkContext &c) {
                using T = std::remove_reference_t<decltype(field(c.img))>;
                field(c.img) = static_cast<T>(c.Float(def));
            },
            [=](WalkContext &c) { c.Put(FloatText(field(c.img))); });
    }

    template <class F> void Fixed(const QString &key, int decimals, double def, F field)
    {
        // Reads like Float but always writes exactly `decimals` places, and the kind text records
        // how many.
        Add(key, QStringLiteral("fixed %1").arg(decimals), FixedText(def, decimals),
            [=](WalkContext &c) { field(c.img) = c.Float(def); },
            [=](WalkContext &c) { c.Put(FixedText(field(c.img), decimals)); });
    }

    // A string; a missing key gives `def`, or leaves the value when `keep` is set.
    template <class F> void Str(const QString &key, const QString &def, F field, bool keep = false)
    {
        Add(key, QStringLiteral("string"), def,
            [=](WalkContext &c) {
                // With keep set, a missing key leaves the field alone; an empty value that is
                // present still overwrites it.
                if (keep && !c.Has())
                    return;
                const QString v = c.Str(def);
                // The length test uses Capacity, so it never fires for QString fields; the issue
                // is reported before the value is stored.
                if (v.size() > Capacity(field(c.img)))
                    c.Issue(v, QStringLiteral("cut to %1 characters").arg(Capacity(field(c.img))));
                Assign(field(c.img), v);
            },
            [=](WalkContext &c) { c.Put(Text(field(c.img))); });
    }

    template <class F> void Path(const QString &key, F field)
    {
        Add(key, QStringLiteral("path"), QString(),
            [=](WalkContext &c) {
                const QString v = c.Str(QString());
                // An empty value stays empty and skips the user-folder marker; any other value is
                // expanded against the options' user folder.
                const QString path =
                    v.isEmpty() ? QString() : runtime::ExpandUserFolderMarker(v, c.opt.user_folder);
                // The test is on the expanded path, though the issue reports the text as the file
                // holds it.
                if (path.size() > Capacity(field(c.img)))
                    c.Issue(v, QStringLiteral("cut to %1 characters").arg(Capacity(field(c.img))));
                Assign(field(c.img), path);
            },
            [=](WalkContext &c) {
                const QString v = Text(field(c.img));
                // The reverse of the read: a non-empty path gets the user-folder marker put back
                // before it is written.
                c.Put(v.isEmpty() ? v : runtime::AddUserFolderMarker(v, c.opt.user_folder));
            });
    }

    // Two integers joined by "-"; a value without "-" leaves the pair as it was.
    template <class F, class G> void Span(const QString &key, F first, G second)
    {
        Add(key, QStringLiteral("span"), QString(),
            [=](WalkContext &c) {
                // Unlike most entries, a missing key changes nothing; there is no default pair.
                if (!c.Has())
                    return;
                int a = 0, b = 0;
                if (!ParseSpan(c.Raw(), a, b)) {
                    c.Issue(c.Raw(), QStringLiteral("refused: not two numbers joined by \"-\"; "
                                                    "setting left as it was"));
                    return;
                }
                using T = std::remove_reference_t<decltype(first(c.img))>;
                first(c.img) = static_cast<T>(a);
                second(c.img) = static_cast<T>(b);
            },
            [=](WalkContext &c) {
                c.Put(QString::number(first(c.img)) + '-' + QString::number(second(c.img)));
            });
    }

    // A colour that, when missing, keeps what the style reset gave it; written only when set.
    template <class F> void KeptColour(const QString &key, F field)
    {
        Add(key, QStringLiteral("colour"), QString(),
            [=](WalkContext &c) {
                // A missing or blank value keeps whatever ResetImageColours left, which for these
                // fields is kColourUnset.
                if (!c.Has() || c.Raw().trimmed().isEmpty())
                    return;
                auto colour = runtime::FindNamedColour(c.Raw().trimmed());
                if (!colour) {
                    c.Issue(c.Raw(), QStringLiteral("refused: unknown colour name"));
                    return;
                }
                field(c.img) = *colour;
            },
            [=](WalkContext &c) {
                // An unset colour writes nothing, so the key is absent from the file rather than
                // written with an empty value.
                if (field(c.img) != kColourUnset)
                    c.Put(runtime::ColourToName(field(c.img)));
            });
    }
};

// ---- Names the file spells as words -----------------------------------------------------------

QStringList KeywordSortNames()
{
    // Only the first letter of a name is stored (see "keyword sort"); the four names start with
    // different letters, so a letter leads back to one name.
    return {QStringLiteral("by keyness"), QStringLiteral("alphabetically"),
            QStringLiteral("frequency"), QStringLiteral("reference corpus frequency")};
}

QStringList KeynessStatisticNames()
{
    // Used through ChoiceKey, which stores the index, so this order decides the stored values.
    return {QStringLiteral("log likelihood"), QStringLiteral("chi-square")};
}

QStringList PCorrectionNames()
{
    // Stored by index through ChoiceKey as well; index 0 is the fallback when the key is missing.
    return {QStringLiteral("none"), QStringLiteral("Bonferroni"), QStringLiteral("Benjamini-Hochberg")};
}

} // namespace

QString HeaderSectionName()
{
    // The header section holds "version" and "defaults saved", which are not in the table;
    // WriteImageToIni writes them and KnownKeys adds them.
    return runtime::VerbariumControllerCaption().toUpper();
}

QStringList UpdateFrequencyNames()
{
    // The position in this list is what update_check_frequency stores; index 1 is the default and
    // index 3 is forced for network installations.
    return {QStringLiteral("at every start"), QStringLiteral("weekly"), QStringLiteral("monthly"),
            QStringLiteral("never")};
}

QStringList ColourStyleNames()
{
    // The position is the style number passed to the default-colour functions, and index 0 is the
    // fallback for unknown names.
    return {QStringLiteral("White"), QStringLiteral("Silver"), QStringLiteral("Blue"),
            QStringLiteral("Black")};
}

QStringList WordHandlingNames()
{
    // Each name is the key of one "text colours" entry in COLOURS, looked up by word-handling
    // index k.
    return {QStringLiteral("normal text"), QStringLiteral("highlighted"), QStringLiteral("tags"),
            QStringLiteral("search word"), QStringLiteral("main sort word"),
            QStringLiteral("second sort word"), QStringLiteral("third sort word"),
            QStringLiteral("context word"), QStringLiteral("deleted"),
            QStringLiteral("most frequent collocate"), QStringLiteral("viewing texts keywords"),
            QStringLiteral("viewing texts")};
}

QStringList WordCloudShapeNames()
{
    // The shape is stored as its position plus one, so 0 stands for no shape and is written as an
    // empty value.
    return {QStringLiteral("ellipse"), QStringLiteral("rectangle"), QStringLiteral("diamond")};
}

QStringList TagTreatmentNames()
{
    // Stored as an index by NamedChoice, so the order fixes the meaning of the stored number.
    return {QStringLiteral("excluded"), QStringLiteral("included"), QStringLiteral("only tags"),
            QStringLiteral("only tagged words")};
}

QStringList TagDisplayNames()
{
    // Stored as an index by NamedChoice, like the treatment names.
    return {QStringLiteral("hidden"), QStringLiteral("shown"), QStringLiteral("shown in colour")};
}

QStringList ColumnNames(int tool)
{
    // Tools 0, 1 and 2 have column names; any other number gets an empty list and so no column
    // keys.
    switch (tool) {
    case 0:
        // ToolListKeys makes "show … column" keys only from index 2 on, so the first two names
        // here never get a key.
        return {"N",         "Word",         "Freq.",    "%",       "Texts", "Texts %",
                "Dispersion", "Lemmas",      "Set",      "Length",  "Tag"};
    case 1:
        return {"N",         "Dazazevance", "Set",        "Tag",        "Word No.",  "Sent. No.",
                "Sent. Pos.", "Para. No.",  "Para. Pos.", "Head. No.",  "Head. Pos.", "Sect. No.",
                "Sect. Pos.", "File",       "Date",       "%"};
    case 2:
        return {"N",       "Key word", "Freq.", "%",      "Texts", "RC. Freq.",
                "RC. %",   "Keyness",  "P",     "Log_R",  "Lemmas", "Set"};
    default:
        return {};
    }
}

QStringList ConcSortKeyNames()
{
    // Stored as indexes in sort_keys; R1, R2 and R3 are positions 7, 8 and 9, which the
    // "dazazevance sort" default uses.
    return {"none", "search word", "L1", "L2", "L3", "L4", "L5", "R1", "R2",
            "R3",   "R4",          "R5", "file", "set", "tag", "date"};
}

QStringList ConcgramRelationNames()
{
    // Position k is also the index into the used and threshold arrays of the concgram checks
    // record.
    return {"specific MI", "MI3", "log likelihood", "T score", "Z score", "Dice"};
}

QStringList MediaLocationNames()
{
    // Stored as location_method; position 0, "tag", is the fallback for unknown names.
    return {QStringLiteral("tag"), QStringLiteral("text name"), QStringLiteral("lookup table")};
}

QString EncodedCRLFTAB(const QString &text)
{
    QString out;
    // Backslash, CR, LF and tab are escaped everywhere, and a space only at the first or last
    // position, so trimming the value does not lose it: " a<TAB>b" becomes "\sa\tb", and a text
    // that is one space becomes "\s".
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == '\\')
            out += QStringLiteral("\\\\");
        else if (c == '\r')
            out += QStringLiteral("\\r");
        else if (c == '\n')
            out += QStringLiteral("\\n");
        else if (c == '\t')
            out += QStringLiteral("\\t");
        else if (c == ' ' && (i == 0 || i == text.size() - 1))
            out += QStringLiteral("\\s");
        else
            out += c;
    }
    return out;
}

QString DecodedCRLFTAB(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A backslash at the very end is copied as is, and an escape it does not know keeps both
        // characters, so "\x" stays "\x".
        if (c != '\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar n = text.at(++i);
        // Decoding undoes EncodedCRLFTAB: a literal backslash followed by n is encoded as two
        // backslashes and an n, and this loop turns that back into one backslash and an n instead
        // of a newline.
        if (n == 'r')
            out += '\r';
        else if (n == 'n')
            out += '\n';
        else if (n == 't')
            out += '\t';
        else if (n == 's')
            out += ' ';
        else if (n == '\\')
            out += '\\';
        else {
            out += c;
            out += n;
        }
    }
    return out;
}

QString TypefaceToText(std::uint8_t styles)
{
    // The text always starts with "[]" and then adds "+name" per set bit in a fixed order: bold
    // and underline give "[]+bold+underline", and no bits give "[]".
    QString t = QStringLiteral("[]");
    if (styles & vbbuf::kBold)
        t += QStringLiteral("+bold");
    if (styles & vbbuf::kItalics)
        t += QStringLiteral("+italics");
    if (styles & vbbuf::kStrikeout)
        t += QStringLiteral("+strikeout");
    if (styles & vbbuf::kUnderline)
        t += QStringLiteral("+underline");
    return t;
}

std::uint8_t TextToTypeface(const QString &text)
{
    std::uint8_t s = 0;
    // Each style is found by a case-sensitive substring test, so the "[]" prefix and the order of
    // the names do not matter, and "Bold" sets nothing.
    if (text.contains(QLatin1String("bold")))
        s |= vbbuf::kBold;
    if (text.contains(QLatin1String("italics")))
        s |= vbbuf::kItalics;
    if (text.contains(QLatin1String("strikeout")))
        s |= vbbuf::kStrikeout;
    if (text.contains(QLatin1String("underline")))
        s |= vbbuf::kUnderline;
    return s;
}

double DefaultMarginForUnits(std::uint8_t units)
{
    // Inches give 0.75 and every other unit gives 2.0; the margin entries use this as the default
    // for a missing key.
    return units == vbbuf::kInches ? 0.75 : 2.0;
}

namespace {

using I = SettingsImage;

void GeneralSection(Builder &b)
{
    b.section = QStringLiteral("GENERAL");
    b.Bool("save preparsed text files", false, [](I &i) -> auto & { return i.may_save_vbbuffer_file; });
    b.Bool("never warn about slow network read", false,
           [](I &i) -> auto & { return i.never_warn_slow_network; });
    // The read matches the value case-insensitively against "never", "weekly" and "monthly";
    // anything else, "at every start" included, gives 0, and "Monthly" gives 2, for example. A
    // network installation gets 3 whatever the file says.
    b.Add("check for updates", "string", UpdateFrequencyNames().at(1),
          [](WalkContext &c) {
              const QStringList names = UpdateFrequencyNames();
              const QString v = c.Str(names.at(1)).trimmed();
              int f = 0;
              for (int k : {3, 1, 2})
                  if (v.compare(names.at(k), Qt::CaseInsensitive) == 0)
                      f = k;
              if (c.opt.network_install)
                  f = 3;
              c.img.update_check_frequency = f;
          },
          [](WalkContext &c) {
              const int f = c.img.update_check_frequency;
              // An out-of-range stored value is written as the name at index 0.
              c.Put(UpdateFrequencyNames().value(f >= 0 && f <= 3 ? f : 0));
          });
    b.Int("interface language", 0, [](I &i) -> auto & { return i.interface_language; });
    b.Add("help access", "string", "CHM",
          [](WalkContext &c) {
              if (c.opt.network_install)
                  return; // network installations read it in NETWORK
              const QString v = c.Str(QStringLiteral("CHM")).trimmed();
              // help_access_mode becomes 1 only for "URL"; any other text gives 0, and only text
              // that is not "CHM" is also reported.
              c.img.help_access_mode = v.compare(QLatin1String("URL"), Qt::CaseInsensitive) == 0;
              if (c.img.help_access_mode == 0 &&
                  v.compare(QLatin1String("CHM"), Qt::CaseInsensitive) != 0)
                  c.Issue(v, QStringLiteral("refused: neither CHM nor URL; CHM used"));
          },
          [](WalkContext &c) { c.Put(c.img.help_access_mode == 1 ? "URL" : "CHM"); });
    b.Bool("keep everything simple", true, [](I &i) -> auto & { return i.settings_simple; });
    b.Bool("remember screen position", true,
           [](I &i) -> auto & { return i.startup.remember_screen_position; });
    b.Bool("restore last file", false, [](I &i) -> auto & { return i.startup.restore_last_file; });
    b.Bool("show help automatically", false, [](I &i) -> auto & { return i.startup.show_help; });
    b.Bool("show toolbar", false, [](I &i) -> auto & { return i.startup.show_toolbar; });
    b.Bool("show statusbar", true, [](I &i) -> auto & { return i.startup.show_statusbar; });
    // Only 2, 3 or 4 are stored, and "3" gives 3. A missing key or 0 leaves the field as it was
    // without a report; "1" or "7" is refused with an issue.
    auto &e = b.Add("show percentages in columns", "integer", "0",
                    [](WalkContext &c) {
                        const qint64 v = c.Int(0);
                        if (v >= 2 && v <= 4)
                            c.img.words_per_million = int(v);
                        else if (c.Has() && v != 0) // 0 is how "off" is written
                            c.Issue(c.Raw(), QStringLiteral("refused: only 2, 3 or 4 are taken; "
                                                            "setting left as it was"));
                    },
                    [](WalkContext &c) { c.Put(QString::number(c.img.words_per_million)); });
    e.range = QStringLiteral("accepted 2..4");
    // Values outside 0..6 are refused and leave the stored format unchanged.
    b.Int("open or save format", 0, [](I &i) -> auto & { return i.open_save_option; }, Range::Accept,
          0, 6);
}

void NetworkSection(Builder &b)
{
    // Added to the table only for network installations, and then before GENERAL, so these entries
    // are read first.
    b.section = QStringLiteral("NETWORK");
    b.Str("instructions folder", QString(), [](I &i) -> auto & { return i.instructions_folder; });
    // The user folder is fixed from this key before the walk starts (see ReadWriteIni).
    b.Add("network-read/write folder", "string", QString(), [](WalkContext &) {},
          [](WalkContext &c) { c.Put(c.opt.user_folder); });
    // Any value other than "CHM" gives URL (1), with no issue for unknown text.
    b.Add("help access", "string", "URL",
          [](WalkContext &c) {
              c.img.help_access_mode =
                  c.Str(QStringLiteral("URL")).trimmed().compare(QLatin1String("CHM"),
                                                                 Qt::CaseInsensitive) != 0;
          },
          [](WalkContext &c) { c.Put(c.img.help_access_mode == 1 ? "URL" : "CHM"); });
}

// Each key here maps one-to-one to a chargram field; the INT_MAX defaults are the largest value
// Int accepts.
void CharGramSection(Builder &b)
{
    b.section = ToolSection(runtime::tool_chargrams);
    b.Bool("omit chargrams with few contexts", true, [](I &i) -> auto & { return i.chargram.omit_few_contexts; });
    b.Int("min. freq.", 1, [](I &i) -> auto & { return i.chargram.min_freq; });
    b.Int("max. freq.", INT_MAX, [](I &i) -> auto & { return i.chargram.max_freq; });
    b.Int("min. texts", 1, [](I &i) -> auto & { return i.chargram.min_texts; });
    b.Int("max. texts", INT_MAX, [](I &i) -> auto & { return i.chargram.max_texts; });
    b.Int("min. characters", 3, [](I &i) -> auto & { return i.chargram.min_characters; });
    b.Int("max. characters", 3, [](I &i) -> auto & { return i.chargram.max_characters; });
    b.Int("min. context occurrences", 3, [](I &i) -> auto & { return i.chargram.min_context_occurrences; });
    b.Int("max. context words", 20, [](I &i) -> auto & { return i.chargram.max_context_words; });
    b.Int("min. pattern frequency", 2, [](I &i) -> auto & { return i.chargram.min_pattern_frequency; });
    b.Bool("word-initial", true, [](I &i) -> auto & { return i.chargram.word_initial; });
    b.Bool("word-medial", true, [](I &i) -> auto & { return i.chargram.word_medial; });
    b.Bool("word-final", true, [](I &i) -> auto & { return i.chargram.word_final; });
    b.Bool("include punctuation", false, [](I &i) -> auto & { return i.chargram.include_punctuation; });
    b.Bool("include digits", false, [](I &i) -> auto & { return i.chargram.include_digits; });
    b.Bool("ignore word-positions", false, [](I &i) -> auto & { return i.chargram.ignore_word_positions; });
}

QString ConcgramChecksText(const vbbuf::TConcgramMutualChecksRec &r)
{
    // Produces name,threshold pairs for the relations marked used, joined by commas: only MI3 used
    // with 3 gives "MI3,3", and none used gives an empty value.
    const QStringList names = ConcgramRelationNames();
    QStringList parts;
    for (int k = 0; k < vbbuf::kConcgramRelationCount; ++k)
        if (r.used[k])
            parts << names.at(k) << FloatText(r.threshold[k]);
    return parts.join(',');
}

void ConcgramSection(Builder &b)
{
    // The section name is fixed text here, not built by ToolSection.
    b.section = QStringLiteral("VBCONCGRAM");
    b.Bool("show concgrams as tree", true, [](I &i) -> auto & { return i.concgram.show_as_tree; });
    b.Bool("always show concgrams by frequency", true,
           [](I &i) -> auto & { return i.concgram.sort_by_frequency; });
    b.Str("separator for copying to clipboard", QStringLiteral("\\t"),
          [](I &i) -> auto & { return i.concgram.separator; });
    // The value is read as relation,threshold pairs into a zeroed record, so relations not named
    // become unused. "MI3,3,Dice,0.5" marks indexes 1 and 5. One bad pair or an odd number of
    // fields refuses the whole value and keeps the old record; an empty value splits into one
    // empty field and clears every relation.
    b.Add("concgram procedures and thresholds", "string", QString(),
          [](WalkContext &c) {
              if (!c.Has())
                  return;
              const QStringList parts = c.Raw().split(',');
              vbbuf::TConcgramMutualChecksRec r{};
              const QStringList names = ConcgramRelationNames();
              for (qsizetype k = 0; k + 1 < parts.size(); k += 2) {
                  const int rel = IndexOfName(names, parts[k]);
                  bool ok = false;
                  const float t = parts[k + 1].trimmed().toFloat(&ok);
                  if (rel < 0 || !ok) {
                      c.Issue(c.Raw(), QStringLiteral("refused: \"%1,%2\" is no relation and "
                                                      "threshold; settings left as they were")
                                           .arg(parts[k], parts[k + 1]));
                      return;
                  }
                  r.used[rel] = true;
                  r.threshold[rel] = t;
              }
              if (parts.size() % 2 != 0 && !c.Raw().trimmed().isEmpty()) {
                  c.Issue(c.Raw(), QStringLiteral("refused: odd number of fields; settings left "
                                                  "as they were"));
                  return;
              }
              c.img.concgram_checks = r;
          },
          [](WalkContext &c) { c.Put(ConcgramChecksText(c.img.concgram_checks)); });
    b.Bool("process all words in concgram", false,
           [](I &i) -> auto & { return i.concgram.process_all_words; });
}

// Holds the settings for playing media linked to texts; the folder entry falls back to the folder
// already in the image.
void MediaSection(Builder &b)
{
    b.section = QStringLiteral("MEDIA FILES");
    b.Float("media files grow/shrink by", 2.0, [](I &i) -> auto & { return i.media.grow_shrink; });
    b.Int("media default duration", 10, [](I &i) -> auto & { return i.media.default_duration; });
    b.Str("marker of start of filename", QString(), [](I &i) -> auto & { return i.media.filename_start; });
    b.Path("media file containing lookup table", [](I &i) -> auto & { return i.media.lookup_table_file; });
    b.Add("media folder", "path", QString(),
          [](WalkContext &c) {
              // A missing or empty value falls back to the folder already in
              // download_media_folder. The result is kept both as a QString and in the fixed
              // media_folder array, and the folder is created when the options allow.
              QString v = c.Str(QString());
              if (!v.isEmpty())
                  v = runtime::ExpandUserFolderMarker(v, c.opt.user_folder);
              if (v.isEmpty())
                  v = c.img.download_media_folder;
              c.img.download_media_folder = v;
              vbbuf::CopyToFixed(c.img.media.media_folder, v);
              MakeFolder(c, v);
          },
          [](WalkContext &c) {
              const QString v = c.img.download_media_folder;
              c.Put(v.isEmpty() ? v : runtime::AddUserFolderMarker(v, c.opt.user_folder));
          });
    // An unknown method is reported and set to 0 ("tag"), unlike NamedChoice, which keeps the old
    // value.
    b.Add("media filename location method", "string", "tag",
          [](WalkContext &c) {
              const QString v = c.Str(QStringLiteral("tag"));
              const int k = IndexOfName(MediaLocationNames(), v);
              if (k < 0) {
                  c.Issue(v, QStringLiteral("refused: unknown method; \"tag\" used"));
                  c.img.media.location_method = 0;
              } else {
                  c.img.media.location_method = std::uint8_t(k);
              }
          },
          [](WalkContext &c) { c.Put(MediaLocationNames().value(c.img.media.location_method, "tag")); });
    b.Str("marker of duration", QStringLiteral("+"), [](I &i) -> auto & { return i.media.duration_marker; });
    b.Str("marker of where to start playing", QStringLiteral("+"),
          [](I &i) -> auto & { return i.media.start_marker; });
    // All extension slots are cleared first, then up to six comma-separated parts are stored
    // trimmed and in lower case: ".MP3, .wav" gives ".mp3" and ".wav". A seventh part stops the
    // loop with an issue.
    b.Add("media filename extensions", "string", ".mp3,.wav,.mp4",
          [](WalkContext &c) {
              const QStringList parts = c.Str(QStringLiteral(".mp3,.wav,.mp4")).split(',', Qt::SkipEmptyParts);
              for (auto &e : c.img.media.extensions)
                  vbbuf::CopyToFixed(e, QString());
              int n = 0;
              for (const QString &p : parts) {
                  if (n >= 6) {
                      c.Issue(c.Raw(), QStringLiteral("cut to 6 extensions"));
                      break;
                  }
                  vbbuf::CopyToFixed(c.img.media.extensions[n++], p.trimmed().toLower());
              }
          },
          [](WalkContext &c) {
              QStringList parts;
              // Only non-empty slots are written, joined by commas.
              for (const auto &e : c.img.media.extensions)
                  if (!vbbuf::FixedView(e).empty())
                      parts << vbbuf::FromFixed(e);
              c.Put(parts.join(','));
          });
}

void PrintingSection(Builder &b)
{
    b.section = QStringLiteral("PRINTING");
    b.Bool("in colour", true, [](I &i) -> auto & { return i.printer.in_colour; });
    b.Bool("confirm printing", true, [](I &i) -> auto & { return i.printer.confirm_printing; });
    // Any value starting with L or l gives landscape; everything else, empty included, gives
    // portrait.
    b.Add("print orientation", "string", "P",
          [](WalkContext &c) {
              const QString v = c.Str(QStringLiteral("P")).trimmed();
              c.img.printer.orientation =
                  v.startsWith('L', Qt::CaseInsensitive) ? vbbuf::kLandscape : vbbuf::kPortrait;
          },
          [](WalkContext &c) { c.Put(c.img.printer.orientation == vbbuf::kLandscape ? "L" : "P"); });
    b.Add("print units", "string", "C",
          [](WalkContext &c) {
              const QString v = c.Str(QStringLiteral("C")).trimmed();
              c.img.printer.units = v.startsWith('I', Qt::CaseInsensitive) ? vbbuf::kInches : vbbuf::kCentimetres;
          },
          [](WalkContext &c) { c.Put(c.img.printer.units == vbbuf::kInches ? "I" : "C"); });
    const char *margins[] = {"print left margin", "print right margin", "print top margin",
                             "print bottom margin"};
    for (int m = 0; m < 4; ++m) {
        // `m` picks the margin field, so the four keys share one pair of lambdas.
        auto field = [m](I &i) -> double & {
            return m == 0 ? i.printer.margin_left : m == 1 ? i.printer.margin_right
                                                 : m == 2 ? i.printer.margin_top
                                                          : i.printer.margin_bottom;
        };
        b.Add(margins[m], "fixed 2", FixedText(2.0, 2),
              [field](WalkContext &c) {
                  // A missing margin gets the default for the units already read, 0.75 for inches
                  // and 2.0 otherwise; the listed default text shows the centimetre value.
                  field(c.img) = c.Float(DefaultMarginForUnits(c.img.printer.units));
              },
              [field](WalkContext &c) { c.Put(FixedText(field(c.img), 2)); });
    }
    // keep is set, so a missing header or footer leaves the current text instead of clearing it.
    b.Str("print header", QString(), [](I &i) -> auto & { return i.printer.header; }, true);
    b.Str("print footer", QString(), [](I &i) -> auto & { return i.printer.footer; }, true);
}

// Gives every colour the default of the image's style.
void ResetImageColours(SettingsImage &img)
{
    // Called by the "general colour style" read, which comes first in COLOURS. Both word-handling
    // arrays get the style's defaults, and the features and percentage bands become kColourUnset,
    // so KeptColour keys missing from the file stay unset and are not written back.
    const int style = img.colours.style;
    for (int k = 0; k < vbbuf::kWordHandlingCount; ++k) {
        img.colours.word_handling1[k] = vbbuf::DefaultWordHandling1Colour(style, k);
        img.colours.word_handling4[k] = vbbuf::DefaultWordHandling4(style, k);
    }
    auto &f = img.colours.features;
    for (auto *c : {&f.plot_marks, &f.ruler_marks, &f.margins, &f.wordcloud_shapes,
                    &f.wordcloud_window, &f.matched, &f.joined, &f.marked_head, &f.marked_member})
        *c = kColourUnset;
    for (auto &band : img.colours.percent.band)
        band = kColourUnset;
}

QString TextColourEntry(const vbbuf::TWordHandling4Rec &r)
{
    // Six fields: the two typeface texts, then the four colour names.
    QStringList f;
    f << TypefaceToText(r.typeface[0]) << TypefaceToText(r.typeface[1]);
    for (auto c : r.colours)
        f << runtime::ColourToName(c);
    return f.join(',');
}

void ColoursSection(Builder &b)
{
    b.section = QStringLiteral("COLOURS");
    // The style entry resets all colours, so it must come before the other COLOURS entries, which
    // then override the reset values. An unknown style name is reported and treated as the first
    // name.
    b.Add("general colour style", "string", ColourStyleNames().at(0),
          [](WalkContext &c) {
              const QString v = c.Str(ColourStyleNames().at(0));
              int s = IndexOfName(ColourStyleNames(), v);
              if (s < 0) {
                  c.Issue(v, QStringLiteral("refused: unknown style; \"%1\" used").arg(ColourStyleNames().at(0)));
                  s = 0;
              }
              c.img.colours.style = s;
              ResetImageColours(c.img);
          },
          [](WalkContext &c) { c.Put(ColourStyleNames().value(c.img.colours.style, ColourStyleNames().at(0))); });
    // Values below 2 are raised to 2 with an issue.
    b.Int("ruler divisions", 8, [](I &i) -> auto & { return i.colours.features.ruler_divisions; },
          Range::AtLeast, 2);
    // Pairs each key with a member pointer into the features record; the lambda captures the
    // member pointer by value and applies it to the image.
    struct Named {
        const char *key;
        vbbuf::Colour vbbuf::TRulerPlotWordCloudFeaturesRec::*field;
    };
    using F = vbbuf::TRulerPlotWordCloudFeaturesRec;
    const Named features[] = {{"plot marks", &F::plot_marks},       {"ruler marks", &F::ruler_marks},
                              {"margins", &F::margins},             {"wordcloud shapes", &F::wordcloud_shapes},
                              {"wordcloud window", &F::wordcloud_window}, {"matched", &F::matched},
                              {"joined", &F::joined},               {"marked head", &F::marked_head},
                              {"marked member", &F::marked_member}};
    for (const Named &n : features) {
        auto m = n.field;
        b.KeptColour(n.key, [m](I &i) -> auto & { return i.colours.features.*m; });
    }
    const char *bands[] = {"percentages 0-33", "percentages 34-67", "percentages 68-85",
                           "percentages 86-100"};
    // Bands 0 to 3 follow the order of the keys.
    for (int k = 0; k < 4; ++k)
        b.KeptColour(bands[k], [k](I &i) -> auto & { return i.colours.percent.band[k]; });
    // A missing or blank value keeps the shape; a known name is stored as its position plus one,
    // so "rectangle" gives 2.
    b.Add("word cloud background shape", "string", QString(),
          [](WalkContext &c) {
              if (!c.Has() || c.Raw().trimmed().isEmpty())
                  return;
              const int k = IndexOfName(WordCloudShapeNames(), c.Raw());
              if (k < 0)
                  c.Issue(c.Raw(), QStringLiteral("refused: unknown shape; shape left as it was"));
              else
                  c.img.colours.features.wordcloud_shape = std::uint8_t(k + 1);
          },
          [](WalkContext &c) {
              const int s = c.img.colours.features.wordcloud_shape;
              c.Put(s >= 1 && s <= 3 ? WordCloudShapeNames().at(s - 1) : QString());
          });
    b.Bool("word clouds frequency coloured", true,
           [](I &i) -> auto & { return i.colours.features.wordcloud_frequency_coloured; });
    b.Bool("background filled", true,
           [](I &i) -> auto & { return i.colours.features.wordcloud_background_filled; });
    const char *singles[] = {"timeline hits line",     "timeline hits blob",   "timeline quantity line",
                             "timeline quantity blob", "timeline quantity fill", "timeline year divider",
                             "timeline horiz divider", "sort_triangle",         "wont_fit",
                             "gradient_start",         "gradient_end",          "unused"};
    // One key per word_handling1 index. Unlike KeptColour, a missing key gives the style's colour.
    // An unknown name is reported and also gives the style's colour.
    for (int k = 0; k < vbbuf::kWordHandlingCount; ++k) {
        b.Add(singles[k], "colour", QStringLiteral("(the style's colour)"),
              [k](WalkContext &c) {
                  const vbbuf::Colour def = vbbuf::DefaultWordHandling1Colour(c.img.colours.style, k);
                  if (!c.Has()) {
                      c.img.colours.word_handling1[k] = def;
                      return;
                  }
                  auto colour = runtime::FindNamedColour(c.Raw().trimmed());
                  if (!colour)
                      c.Issue(c.Raw(), QStringLiteral("refused: unknown colour name; the style's colour used"));
                  c.img.colours.word_handling1[k] = colour ? *colour : def;
              },
              [k](WalkContext &c) {
                  const vbbuf::Colour v = c.img.colours.word_handling1[k];
                  // Only colours that differ from the style's default are written, unless
                  // write_all is set, as it is for ShowImage.
                  if (c.opt.write_all || v != vbbuf::DefaultWordHandling1Colour(c.img.colours.style, k))
                      c.Put(runtime::ColourToName(v));
              });
    }
    const QStringList texts = WordHandlingNames();
    // One key per word_handling4 index. A missing key leaves the style's record; a present value
    // is split at commas into typeface, typeface and four colours.
    for (int k = 0; k < vbbuf::kWordHandlingCount; ++k) {
        b.Add(texts[k], "text colours", QStringLiteral("(the style's colours)"),
              [k](WalkContext &c) {
                  const vbbuf::TWordHandling4Rec def = vbbuf::DefaultWordHandling4(c.img.colours.style, k);
                  vbbuf::TWordHandling4Rec r = def;
                  if (c.Has()) {
                      const QStringList f = c.Raw().split(',');
                      // A short value fills only the fields it has: "[]+bold,[]" sets two
                      // typefaces, keeps the style's four colours and is still reported; fields
                      // past the sixth are ignored.
                      if (f.size() != 6)
                          c.Issue(c.Raw(), QStringLiteral("refused: not six fields; missing fields "
                                                          "keep the style's values"));
                      for (int j = 0; j < 2 && j < f.size(); ++j)
                          r.typeface[j] = TextToTypeface(f[j]);
                      for (int j = 0; j < 4 && j + 2 < f.size(); ++j) {
                          auto colour = runtime::FindNamedColour(f[j + 2].trimmed());
                          if (!colour)
                              c.Issue(c.Raw(), QStringLiteral("refused: unknown colour \"%1\"; the "
                                                              "style's colour used")
                                                   .arg(f[j + 2]));
                          // Each unknown colour is reported separately and replaced by the style's
                          // colour in that position.
                          r.colours[j] = colour ? *colour : def.colours[j];
                      }
                  }
                  c.img.colours.word_handling4[k] = r;
              },
              [k](WalkContext &c) {
                  const auto &r = c.img.colours.word_handling4[k];
                  // As for the single colours, a record equal to the style default is left out
                  // unless write_all is set.
                  if (c.opt.write_all || !(r == vbbuf::DefaultWordHandling4(c.img.colours.style, k)))
                      c.Put(TextColourEntry(r));
              });
    }
}

void FoldersSection(Builder &b, const QString &userFolder)
{
    b.section = QStringLiteral("FOLDERS");
    // `b` is captured by reference and used only while this function runs; the entry lambdas copy
    // def, field and logIt. A missing or empty value gives the default folder under the user
    // folder, and logIt makes each read of that key log the folder in use.
    auto folder = [&b](const QString &key, const QString &def, auto field, bool logIt) {
        b.Add(key, "path", def,
              [=](WalkContext &c) {
                  QString v = c.Str(QString());
                  v = v.isEmpty() ? def : runtime::ExpandUserFolderMarker(v, c.opt.user_folder);
                  field(c.img) = v;
                  if (logIt)
                      runtime::AddToLogFile(QStringLiteral("texts folder is ") + v);
                  MakeFolder(c, v);
              },
              [=](WalkContext &c) {
                  const QString v = field(c.img);
                  c.Put(v.isEmpty() ? v : runtime::AddUserFolderMarker(v, c.opt.user_folder));
              });
    };
    // The defaults are fixed when the table is built: with a user folder of /u, "Texts" defaults
    // to /u/text.
    const QDir user(userFolder);
    folder(QStringLiteral("Texts"), user.filePath(QStringLiteral("text")),
           [](I &i) -> QString & { return i.default_text_folder; }, true);
    folder(QStringLiteral("Aligner"), user.filePath(runtime::Tool_Name(runtime::tool_viewer)),
           [](I &i) -> QString & { return i.default_folder[runtime::tool_viewer]; }, false);
    // These four tools use their tool name both as the key and as the folder name under the user
    // folder.
    for (int t : {int(runtime::tool_contexa), int(runtime::tool_salient), int(runtime::tool_tallier),
                  int(runtime::tool_chargrams)})
        folder(runtime::Tool_Name(t), user.filePath(runtime::Tool_Name(t)),
               [t](I &i) -> QString & { return i.default_folder[t]; }, false);
}

// A tag file: used only when the file exists.
template <class F> void TagFile(Builder &b, const QString &key, F field)
{
    // An empty or missing value changes nothing. A non-empty one is expanded and stored only if it
    // names an existing file, checked with QFileInfo::isFile; otherwise it is reported and the old
    // value kept.
    b.Add(key, "path", QString(),
          [=](WalkContext &c) {
              QString v = c.Str(QString());
              if (v.isEmpty())
                  return;
              v = runtime::ExpandUserFolderMarker(v, c.opt.user_folder);
              if (!QFileInfo(v).isFile()) {
                  c.Issue(c.Raw(), QStringLiteral("refused: no such file; setting left as it was"));
                  return;
              }
              vbbuf::CopyToFixed(field(c.img), v);
          },
          [=](WalkContext &c) {
              const QString v = vbbuf::FromFixed(field(c.img));
              c.Put(v.isEmpty() ? v : runtime::AddUserFolderMarker(v, c.opt.user_folder));
          });
}

template <class F> void NamedChoice(Builder &b, const QString &key, QStringList (*names)(), F field)
{
    // A missing key keeps the current choice, which is why the default text is "(current)". A
    // known name is stored as its index in one byte, and an unknown one is refused.
    b.Add(key, "string", QStringLiteral("(current)"),
          [=](WalkContext &c) {
              if (!c.Has())
                  return;
              const int k = IndexOfName(names(), c.Raw());
              if (k < 0) {
                  c.Issue(c.Raw(), QStringLiteral("refused: one of \"%1\" expected; setting left "
                                                  "as it was")
                                       .arg(names().join(QStringLiteral("\", \""))));
                  return;
              }
              field(c.img) = std::uint8_t(k);
          },
          [=](WalkContext &c) { c.Put(names().value(field(c.img), names().at(0))); });
}

void TagsSection(Builder &b)
{
    b.section = QStringLiteral("TAGS");
    // A plain integer with no range check.
    b.Int("tag search span", 200, [](I &i) -> auto & { return i.text.ignore_tags_span; });
    NamedChoice(b, "tag display", &TagDisplayNames, [](I &i) -> auto & { return i.text.tag_visibility; });
    NamedChoice(b, "tag treatment", &TagTreatmentNames, [](I &i) -> auto & { return i.text.tag_treatment; });
    TagFile(b, "tags to exclude filename", [](I &i) -> auto & { return i.tags.exclude_filename; });
    TagFile(b, "tags to keep filename", [](I &i) -> auto & { return i.tags.include_filename; });
    // The value is trimmed, and a value longer than kMarkerChars - 1 is reported before it is
    // stored in the fixed array.
    b.Add("tags to ignore", "string", "<*>",
          [](WalkContext &c) {
              const QString v = c.Str(QStringLiteral("<*>")).trimmed();
              if (v.size() > int(vbbuf::kMarkerChars) - 1)
                  c.Issue(v, QStringLiteral("cut to %1 characters").arg(vbbuf::kMarkerChars - 1));
              vbbuf::CopyToFixed(c.img.text.ignore_tags, v);
          },
          [](WalkContext &c) { c.Put(vbbuf::FromFixed(c.img.text.ignore_tags)); });
    // The key's wording and the field's name differ; the value goes straight into
    // clearing_default_markup.
    b.Bool("tags to ignore activated", true, [](I &i) -> auto & { return i.text.clearing_default_markup; });
    TagFile(b, "tags to translate filename", [](I &i) -> auto & { return i.tags.translate_filename; });
    b.Str("HTML/XML/SGML header end", QString(), [](I &i) -> auto & { return i.text.end_of_header; });
    b.Bool("cut HTML/XML/SGML header", true, [](I &i) -> auto & { return i.text.cut_header; });
}

void TextCharacteristicsSection(Builder &b)
{
    // Marker values are stored decoded and written encoded, so "\n" in the file becomes a real
    // newline in the image and is turned back into "\n" on writing.
    b.section = QStringLiteral("TEXT CHARACTERISTICS");
    const char *keys[vbbuf::kTextMarkerCount] = {
        "end of sentence marker",  "start of sentence marker", "start of heading marker",
        "end of heading marker",   "start of paragraph marker", "end of paragraph marker",
        "start of section marker", "end of section marker"};
    for (int m = 0; m < vbbuf::kTextMarkerCount; ++m) {
        // Only the end-of-sentence marker defaults to "auto"; the others default to empty.
        const QString def = m == vbbuf::kEndOfSentence ? QStringLiteral("auto") : QString();
        b.Add(keys[m], "string", def,
              [m, def](WalkContext &c) {
                  const QString v = DecodedCRLFTAB(c.Str(def));
                  if (v.size() > int(vbbuf::kMarkerChars) - 1)
                      c.Issue(c.Raw(), QStringLiteral("cut to %1 characters").arg(vbbuf::kMarkerChars - 1));
                  vbbuf::CopyToFixed(c.img.text.markers[m], v);
                  // The end-of-sentence entry comes first and sets auto_sentence_detection to
                  // whether its value is "auto". The start-of-sentence entry, read next, can only
                  // turn it on, so "auto" in either key ends with detection on.
                  if (m == vbbuf::kEndOfSentence)
                      c.img.text.auto_sentence_detection =
                          v.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0;
                  else if (m == vbbuf::kStartOfSentence && v.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0)
                      c.img.text.auto_sentence_detection = true;
              },
              [m](WalkContext &c) {
                  // While detection is on, the end-of-sentence key is written as "auto" whatever
                  // the marker array holds.
                  if (m == vbbuf::kEndOfSentence && c.img.text.auto_sentence_detection)
                      c.Put(QStringLiteral("auto"));
                  else
                      c.Put(EncodedCRLFTAB(vbbuf::FromFixed(c.img.text.markers[m])));
              });
    }
    b.Add("default text file specifications", "string", QString(),
          [](WalkContext &c) {
              // A missing or empty value keeps the current specifications.
              const QString v = c.Str(QString());
              if (!v.isEmpty())
                  c.img.default_text_specs = v;
          },
          [](WalkContext &c) { c.Put(c.img.default_text_specs); });
    // The read does nothing and is skipped anyway; the key is always written as "UTF-8".
    auto &e = b.Add("text format", "string", QStringLiteral("UTF-8"), [](WalkContext &) {},
                    [](WalkContext &c) { c.Put(QStringLiteral("UTF-8")); });
    e.writeOnly = true;
}

// tool: 0 word lists, 1 dazazevances, 2 key words (the same numbers as the tool table).
void ToolListKeys(Builder &b, int tool)
{
    // Four list file paths per tool, kept in list_files[tool][k]; an empty or missing value does
    // not overwrite the stored path.
    const char *files[vbbuf::kListKindCount] = {"lemma match list file", "match list file",
                                                "stop list file", "relation word file"};
    for (int k = 0; k < vbbuf::kListKindCount; ++k) {
        b.Add(files[k], "path", QString(),
              [tool, k](WalkContext &c) {
                  const QString v = c.Str(QString());
                  if (!v.isEmpty())
                      c.img.list_files[tool][k] = runtime::ExpandUserFolderMarker(v, c.opt.user_folder);
              },
              [tool, k](WalkContext &c) {
                  const QString v = c.img.list_files[tool][k];
                  c.Put(v.isEmpty() ? v : runtime::AddUserFolderMarker(v, c.opt.user_folder));
              });
    }
    // The case-sensitivity flags are indexed by the same tool number as list_files.
    b.Bool("stoplist is case sensitive", false, [tool](I &i) -> auto & { return i.stop[tool].case_sensitivity; });
    b.Bool("matchlist is case sensitive", false, [tool](I &i) -> auto & { return i.match[tool].case_sensitivity; });
    b.Bool("lemmalist is case sensitive", false, [tool](I &i) -> auto & { return i.lemma[tool].case_sensitivity; });
    const QStringList columns = ColumnNames(tool);
    // Column keys run from index 2 to at most index 20. Tool 0's eleven names give nine keys, from
    // "show Freq. column" to "show Tag column", built from the names verbatim.
    for (int col = 2; col <= 20 && col < columns.size(); ++col)
        b.Bool(QStringLiteral("show ") + columns[col] + QStringLiteral(" column"), true,
               [tool, col](I &i) -> auto & { return i.column_visible[tool][col]; });
}

QString ConcSortText(const vbbuf::TConcSaveRec &r)
{
    const QStringList names = ConcSortKeyNames();
    QStringList parts;
    // A stored index with no name is written as "none".
    for (auto k : r.sort_keys)
        parts << names.value(k, names.at(0));
    return parts.join(',');
}

// The statistics a tool shows beyond its usual set, as bits of its record and as names in the
// file (the names a script's "statistics=" uses). Written comma-separated, "none" when no bit
// is set; reading takes the names in any case and order, "all" for every one, and reports a
// name it does not know (the known ones are kept).
struct StatisticName {
    const char *name;
    std::uint32_t bit;
};
// Within each table every bit is a different power of two, so OR-ing them makes a set; the tables
// reuse the same bit values because each one fills its own field.
const StatisticName kDispersionStatistics[] = {{"dp", 1u}, {"arf", 2u}};
const StatisticName kCollocateStatistics[] = {
    {"delta_p", 1u}, {"mi2", 2u}, {"log_odds_ratio", 4u}, {"min_sensitivity", 8u}};
const StatisticName kKeynessStatistics[] = {{"log_ratio_ci", 1u}, {"odds_ratio", 2u},
                                            {"yates", 4u},        {"fisher", 8u},
                                            {"ell", 16u},         {"simple_maths", 32u}};

template <std::size_t N, class F>
void StatisticsKey(Builder &b, const QString &key, const StatisticName (&names)[N], F field)
{
    b.Add(key, QStringLiteral("string"), QStringLiteral("none"),
          [=](WalkContext &c) {
              // The field is rebuilt from scratch, so a missing key gives 0. "ARF, foo" gives bit
              // 2 and reports foo; "all" sets every bit; "none" and whitespace-only parts are
              // accepted and add nothing.
              std::uint32_t bits = 0;
              QStringList unknown;
              for (const QString &part : c.Str(QString()).split(',', Qt::SkipEmptyParts)) {
                  const QString word = part.trimmed();
                  const bool all = word.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0;
                  bool known = all || word.isEmpty() ||
                               word.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0;
                  for (const StatisticName &n : names)
                      if (all || word.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
                          bits |= n.bit;
                          known = true;
                      }
                  if (!known)
                      unknown << word;
              }
              if (!unknown.isEmpty())
                  c.Issue(c.Raw(), QStringLiteral("unknown statistics left out: ") + unknown.join(','));
              // Known names are kept even when unknown ones were reported.
              field(c.img) = bits;
          },
          [=](WalkContext &c) {
              QStringList shown;
              for (const StatisticName &n : names)
                  if (field(c.img) & n.bit)
                      shown << QString::fromLatin1(n.name);
              // Written in table order, not in the order the file had: "arf,dp" comes back as
              // "dp,arf".
              c.Put(shown.isEmpty() ? QStringLiteral("none") : shown.join(','));
          });
}

// A choice among names, stored as its index; an unknown name keeps the setting as it was.
template <class F> void ChoiceKey(Builder &b, const QString &key, const QStringList &names, F field)
{
    // A missing key reads as the first name and so resets the field to 0, unlike NamedChoice. An
    // unknown name is refused and leaves the field as it was. The names list is copied into the
    // lambdas.
    b.Add(key, QStringLiteral("string"), names.at(0),
          [=](WalkContext &c) {
              const int n = IndexOfName(names, c.Str(names.at(0)));
              using T = std::remove_reference_t<decltype(field(c.img))>;
              if (n >= 0)
                  field(c.img) = static_cast<T>(n);
              else
                  c.Issue(c.Raw(), QStringLiteral("refused: one of ") + names.join(", ") +
                                       QStringLiteral(" expected; setting left as it was"));
          },
          [=](WalkContext &c) { c.Put(names.value(int(field(c.img)), names.at(0))); });
}

// One word of the "default dazazevance display" list. shownWhenSet tells whether naming it sets
// the bool to true, for the show_ fields, or to false, for the hide_ fields.
struct DisplayFlag {
    const char *name;
    bool vbbuf::TConcSaveRec::*field;
    bool shownWhenSet;
};
// The listed names are the parts that are displayed: "words,percentages" clears hide_words, sets
// every other hide_ field, sets show_percentages and clears the other show_ fields.
const DisplayFlag kDisplayFlags[] = {
    {"undefined tags", &vbbuf::TConcSaveRec::hide_undefined_tags, false},
    {"tag file tags", &vbbuf::TConcSaveRec::hide_tag_file_tags, false},
    {"words", &vbbuf::TConcSaveRec::hide_words, false},
    {"search word", &vbbuf::TConcSaveRec::hide_search_word, false},
    {"sentence only", &vbbuf::TConcSaveRec::show_sentence_only, true},
    {"percentages", &vbbuf::TConcSaveRec::show_percentages, true},
    {"files before search words", &vbbuf::TConcSaveRec::plot_files_before_search_words, true},
};

void ContexaSection(Builder &b)
{
    const int t = runtime::tool_contexa;
    // The section name comes from the tool name, and ToolListKeys adds the list-file, case and
    // column keys first.
    b.section = ToolSection(t);
    ToolListKeys(b, t);
    b.Bool("contexa stop list file affects search-words too", false,
           [](I &i) -> auto & { return i.conc.stop_list_affects_search_words; });
    b.Str("search word", QString(), [](I &i) -> auto & { return i.conc.search_word; });
    b.Str("excluding", QString(), [](I &i) -> auto & { return i.conc.excluding; });
    b.Str("context word", QString(), [](I &i) -> auto & { return i.conc.context_word; });
    b.Int("max. dazazevance entries wanted", INT_MAX, [](I &i) -> auto & { return i.conc.entries_wanted_per_sw; });
    // The value must hold exactly three known sort names: "L1,R1,file" gives 2, 7, 12. Anything
    // else gives R1, R2, R3; it is reported only when the value is present and not blank, so a
    // missing key falls back without a report.
    b.Add("dazazevance sort", "string", "R1,R2,R3",
          [](WalkContext &c) {
              const QStringList names = ConcSortKeyNames();
              const QStringList parts = c.Str(QString()).split(',', Qt::SkipEmptyParts);
              std::uint8_t keys[3] = {7, 8, 9}; // R1, R2, R3
              bool valid = parts.size() == 3;
              for (int k = 0; valid && k < 3; ++k) {
                  const int n = IndexOfName(names, parts[k]);
                  valid = n >= 0;
                  if (valid)
                      keys[k] = std::uint8_t(n);
              }
              if (!valid) {
                  if (c.Has() && !c.Raw().trimmed().isEmpty())
                      c.Issue(c.Raw(), QStringLiteral("refused: three sort keys expected; default sort used"));
                  keys[0] = 7;
                  keys[1] = 8;
                  keys[2] = 9;
              }
              std::copy(keys, keys + 3, c.img.conc.sort_keys);
          },
          [](WalkContext &c) { c.Put(ConcSortText(c.img.conc)); });
    b.Add("default dazazevance display", "string", QString(),
          [](WalkContext &c) {
              // A missing or blank value leaves every display flag unchanged, while "none" sets
              // each flag to its hidden state.
              if (!c.Has() || c.Raw().trimmed().isEmpty())
                  return;
              QStringList names;
              for (const QString &p : c.Raw().split(','))
                  names << p.trimmed().toLower();
              for (const DisplayFlag &f : kDisplayFlags) {
                  const bool named = names.contains(QString::fromLatin1(f.name));
                  // Names are compared trimmed and in lower case against the table's lower-case
                  // names.
                  c.img.conc.*f.field = f.shownWhenSet ? named : !named;
              }
          },
          [](WalkContext &c) {
              QStringList names;
              for (const DisplayFlag &f : kDisplayFlags)
                  if ((c.img.conc.*f.field) == f.shownWhenSet)
                      names << QString::fromLatin1(f.name);
              // "none" is written when no flag is in its shown state, and reads back to the same
              // flags.
              c.Put(names.isEmpty() ? QStringLiteral("none") : names.join(','));
          });
    b.Int("width (print units) of dazazevance column", 5, [](I &i) -> auto & { return i.base_headings_width[1]; });
    b.Bool("in dazazevance window show filename with path", false,
           [](I &i) -> auto & { return i.conc.show_filename_with_path; });
    b.Bool("pad search-word with a space left and right", false, [](I &i) -> auto & { return i.conc.pad_search_word; });
    b.Bool("dazazevance blanking", false, [](I &i) -> auto & { return i.conc.blanking; });
    b.Int("min. collocate length", 4, [](I &i) -> auto & { return i.conc.min_collocate_length; });
    b.Int("min. collocate frequency", 10, [](I &i) -> auto & { return i.conc.min_collocate_frequency; });
    // Left and right horizons are read as "left-right"; a value without a dash is refused and
    // leaves both unchanged.
    b.Span("collocate horizons", [](I &i) -> auto & { return i.conc.collocate_horizon_left; },
           [](I &i) -> auto & { return i.conc.collocate_horizon_right; });
    b.Bool("collocates case sensitive", false, [](I &i) -> auto & { return i.conc.collocates_case_sensitive; });
    b.Span("context horizons", [](I &i) -> auto & { return i.conc.context_horizon_left; },
           [](I &i) -> auto & { return i.conc.context_horizon_right; });
    b.Str("save as text search-word marker", QString(), [](I &i) -> auto & { return i.conc_sw_marker; });
    b.Str("save as text context-word marker", QString(), [](I &i) -> auto & { return i.conc_context_marker; });
    b.Int("dazazevance save as text characters", 80, [](I &i) -> auto & { return i.conc_chars_text_only; });
    // Values outside 500..3000 are pulled to the nearer end with an issue.
    b.Int("characters to save", 1000, [](I &i) -> auto & { return i.conc.characters_to_save; }, Range::Clamp, 500, 3000);
    // Values outside 100..1000 are pulled to the nearer end, like characters to save.
    b.Int("max. tag gap", 250, [](I &i) -> auto & { return i.conc.max_tag_gap; }, Range::Clamp, 100, 1000);
    b.Bool("ignore punctuation in word clusters", false, [](I &i) -> auto & { return i.conc.skip_punctuation; });
    // The default is -1, and there is no range check, so any negative value is stored as read.
    b.Int("avoid hits within X words", -1, [](I &i) -> auto & { return i.conc.avoid_hits_within; });
    b.Bool("show collocate zero frequencies", false,
           [](I &i) -> auto & { return i.conc.show_collocate_zero_frequencies; });
    b.Bool("merge search-words in collocation", false,
           [](I &i) -> auto & { return i.conc.merge_search_words_in_collocation; });
    b.Bool("fast minimal processing", false, [](I &i) -> auto & { return i.fast_minimal[1]; });
    // The minimum and maximum cluster sizes come from one "min-max" value.
    b.Span("cluster sizes", [](I &i) -> auto & { return i.conc.cluster_n_min; },
           [](I &i) -> auto & { return i.conc.cluster_n_max; });
    b.Bool("zip all results", false, [](I &i) -> auto & { return i.zip_all[1]; });
    StatisticsKey(b, QStringLiteral("further collocate statistics"), kCollocateStatistics,
                  [](I &i) -> auto & { return i.conc.collocate_statistics; });
}

void SalientSection(Builder &b)
{
    const int t = runtime::tool_salient;
    // Index 2 of the per-tool arrays (zip_all, fast_minimal, base_headings_width) belongs to this
    // section's entries.
    b.section = ToolSection(t);
    ToolListKeys(b, t);
    b.Path("reference corpus", [](I &i) -> auto & { return i.keywords.reference_corpus; });
    b.Int("max. keywords", 500, [](I &i) -> auto & { return i.keywords.max_keywords; });
    b.Int("min. keywords frequency", 3, [](I &i) -> auto & { return i.keywords.min_frequency; });
    b.Float("min. keywords percent of texts", 5.0, [](I &i) -> auto & { return i.keywords.min_percent_of_texts; });
    b.Float("min. BIC score", 2.5, [](I &i) -> auto & { return i.keywords.min_bic; });
    b.Float("min. log ratio", 1.5, [](I &i) -> auto & { return i.keywords.min_log_ratio; });
    // Written with 15 decimals so the small default keeps its digits.
    b.Fixed("max. p value", 15, 0.0000001, [](I &i) -> auto & { return i.keywords.max_p; });
    b.Bool("use BIC score for plot keyness", true, [](I &i) -> auto & { return i.keywords.bic_for_plot_keyness; });
    b.Bool("full lemma processing", true, [](I &i) -> auto & { return i.keywords.full_lemma_processing; });
    b.Int("min. keywords link type frequency", 2, [](I &i) -> auto & { return i.keywords.min_link_type_frequency; });
    b.Int("min. keywords link distance", 0, [](I &i) -> auto & { return i.keywords.min_link_distance; });
    b.Int("max. keywords link distance", 5, [](I &i) -> auto & { return i.keywords.max_link_distance; });
    b.Int("min. keywords link strength", 3, [](I &i) -> auto & { return i.keywords.min_link_strength; });
    b.Int("max. keywords compute link frequency", 2000,
          [](I &i) -> auto & { return i.keywords.max_compute_link_frequency; });
    b.Int("min. keywords cluster frequency", 2, [](I &i) -> auto & { return i.keywords.min_cluster_frequency; });
    b.Bool("text dispersion keyness", false, [](I &i) -> auto & { return i.keywords.text_dispersion_keyness; });
    b.Bool("compute followup scores", true, [](I &i) -> auto & { return i.keywords_db.compute_followup_scores; });
    b.Int("max. database followups", 100, [](I &i) -> auto & { return i.keywords_db.max_followups; });
    b.Int("min. database clump match percent", 30,
          [](I &i) -> auto & { return i.keywords_db.min_clump_match_percent; });
    b.Int("min. database KWs per text", 5, [](I &i) -> auto & { return i.keywords_db.min_kws_per_text; });
    b.Int("min. database frequency", 5, [](I &i) -> auto & { return i.keywords_db.min_frequency; });
    b.Int("min. associates texts", 3, [](I &i) -> auto & { return i.keywords_db.min_associates_texts; });
    b.Bool("exclude negative KWs", false, [](I &i) -> auto & { return i.keywords.exclude_negative; });
    b.Bool("output all to 1 results file", false, [](I &i) -> auto & { return i.keywords.output_all_to_one_file; });
    b.Int("width (print units) of keyword column", 2, [](I &i) -> auto & { return i.base_headings_width[2]; });
    // Only the first letter is stored, in upper case: "frequency" gives 'F', an empty value gives
    // 'B', and an unknown word such as "xyz" gives 'X' without a report.
    b.Add("keyword sort", "string", "by keyness",
          [](WalkContext &c) {
              const QString v = c.Str(QStringLiteral("by keyness")).trimmed();
              c.img.keywords.sort = v.isEmpty() ? u'B' : char16_t(v.at(0).toUpper().unicode());
          },
          [](WalkContext &c) {
              // A stored letter that matches a name's first letter is written as that name, any
              // other letter as itself, and a null character as "by keyness".
              const QChar s(c.img.keywords.sort);
              QString name = s.isNull() ? KeywordSortNames().at(0) : QString(s);
              for (const QString &n : KeywordSortNames())
                  if (n.at(0).toUpper() == s)
                      name = n;
              c.Put(name);
          });
    b.Bool("zip all results", false, [](I &i) -> auto & { return i.zip_all[2]; });
    b.Bool("fast minimal processing", false, [](I &i) -> auto & { return i.fast_minimal[2]; });
    ChoiceKey(b, QStringLiteral("keyness statistic"), KeynessStatisticNames(),
              [](I &i) -> auto & { return i.keywords.keyness_statistic; });
    StatisticsKey(b, QStringLiteral("further keyword statistics"), kKeynessStatistics,
                  [](I &i) -> auto & { return i.keywords.extra_statistics; });
    ChoiceKey(b, QStringLiteral("p value correction"), PCorrectionNames(),
              [](I &i) -> auto & { return i.keywords.p_correction; });
    // Must be above 0: a missing key gives 1 through Float's default, and 0 or a negative value is
    // reported and replaced by 1.
    b.Add("Simple Maths constant", "float", FloatText(1.0),
          [](WalkContext &c) {
              const double k = c.Float(1.0);
              if (k > 0) {
                  c.img.keywords.simple_maths_k = k;
                  return;
              }
              c.Issue(c.Raw(), QStringLiteral("refused: not above 0; default 1 used"));
              c.img.keywords.simple_maths_k = 1.0;
          },
          [](WalkContext &c) {
              const double k = c.img.keywords.simple_maths_k;
              // Writing also falls back to 1 for a stored value that is not a positive finite
              // number.
              c.Put(FloatText(k > 0 && std::isfinite(k) ? k : 1.0));
          });
}

void TallierSection(Builder &b)
{
    const int t = runtime::tool_tallier;
    // Index 0 of the per-tool arrays (stop, zip_all, base_headings_width, use_user_filter) belongs
    // to these word list entries.
    b.section = ToolSection(t);
    ToolListKeys(b, t);
    b.Bool("numbers included in word lists", true, [](I &i) -> auto & { return i.text.numbers_included; });
    b.Int("min. texts", 1, [](I &i) -> auto & { return i.wordlist.min_texts; });
    b.Int("max. texts", INT_MAX, [](I &i) -> auto & { return i.text.max_texts; });
    b.Int("min. word length", 1, [](I &i) -> auto & { return i.wordlist.min_word_length; });
    b.Int("max. word length", 50, [](I &i) -> auto & { return i.wordlist.max_word_length; });
    b.Int("min. word frequency", 1, [](I &i) -> auto & { return i.wordlist.min_frequency; });
    b.Int("max. word frequency", INT_MAX, [](I &i) -> auto & { return i.wordlist.max_frequency; });
    // Only negative values are raised, to 0, with an issue.
    b.Int("dispersion divisions", 8, [](I &i) -> auto & { return i.dispersion_divisions; }, Range::AtLeast, 0);
    b.Int("type/token basis", 1000, [](I &i) -> auto & { return i.wordlist.type_token_basis; });
    b.Bool("omit phrase frames", true, [](I &i) -> auto & { return i.wordlist.omit_phrase_frames; });
    b.Bool("include dispersion", false, [](I &i) -> auto & { return i.wordlist.include_dispersion; });
    b.Span("cluster sizes", [](I &i) -> auto & { return i.wordlist.cluster_n_min; },
           [](I &i) -> auto & { return i.wordlist.cluster_n_max; });
    b.Bool("continuous stoplist processing", false, [](I &i) -> auto & { return i.stop[0].continuous; });
    b.Bool("subtract stoplist word frequencies", false,
           [](I &i) -> auto & { return i.stop[0].subtract_word_lengths; });
    b.Bool("store capitalised words only", false, [](I &i) -> auto & { return i.cut_low_case; });
    b.Bool("zip all results", false, [](I &i) -> auto & { return i.zip_all[0]; });
    b.Bool("case sensitive wordlisting", false, [](I &i) -> auto & { return i.wordlist.case_sensitive; });
    b.Int("width (print units) of word column", 2, [](I &i) -> auto & { return i.base_headings_width[0]; });
    b.Bool("show lemma headword frequency only", false,
           [](I &i) -> auto & { return i.wordlist.lemma_headword_frequency_only; });
    b.Bool("omit headword from lemma column", false,
           [](I &i) -> auto & { return i.wordlist.omit_headword_from_lemma_column; });
    StatisticsKey(b, QStringLiteral("further dispersion statistics"), kDispersionStatistics,
                  [](I &i) -> auto & { return i.wordlist.extra_statistics; });
}

void IndexingSection(Builder &b)
{
    // This one key lives in SPLITTER; the cursor then moves to INDEXING for the rest.
    b.section = QStringLiteral("SPLITTER");
    b.Str("end of text marker", QStringLiteral("[EOT]"), [](I &i) -> auto & { return i.splitter_eot; });
    b.section = QStringLiteral("INDEXING");
    // The file holds the opposite of the stored flag: "0" sets ignore_conc_text_stats to true, and
    // a missing key reads as 1 and sets it to false.
    b.Add("thorough statistics when index-based dazazevancing", "boolean", "1",
          [](WalkContext &c) { c.img.conc.ignore_conc_text_stats = !c.Bool(true); },
          [](WalkContext &c) { c.Put(c.img.conc.ignore_conc_text_stats ? "0" : "1"); });
    b.Add("index filename", "path", QString(),
          [](WalkContext &c) {
              // A missing or empty value keeps the current index filename.
              const QString v = c.Str(QString());
              if (!v.isEmpty())
                  c.img.index_filename = runtime::ExpandUserFolderMarker(v, c.opt.user_folder);
          },
          [](WalkContext &c) {
              const QString v = c.img.index_filename;
              c.Put(v.isEmpty() ? v : runtime::AddUserFolderMarker(v, c.opt.user_folder));
          });
    b.Int("min. texts", 1, [](I &i) -> auto & { return i.index.min_texts; });
    b.Int("index min. to show", 5, [](I &i) -> auto & { return i.index.min_to_show; });
    b.Bool("omit if word1 and word2 are the same", true, [](I &i) -> auto & { return i.index.omit_same_pair; });
    b.Bool("omit any containing #", true, [](I &i) -> auto & { return i.index.omit_numbers; });
    b.Bool("recompute token count", false, [](I &i) -> auto & { return i.index.recompute_tokens; });
    b.Int("span", 5, [](I &i) -> auto & { return i.index.span; });
    b.Int("minimum joint frequency", 5, [](I &i) -> auto & { return i.index.min_joint_freq; });
    b.Int("minimum word 2 frequency", 5, [](I &i) -> auto & { return i.index.min_word2_freq; });
    // A Float entry can write into one element of the thresholds array as easily as into a plain
    // field.
    b.Float("minimum mutual info", 3.0, [](I &i) -> auto & { return i.index.thresholds[vbbuf::kMutualInfo]; });
    b.Float("maximum percent", 2.0, [](I &i) -> auto & { return i.index.max_percent; });
}

void AdvancedSection(Builder &b)
{
    b.section = QStringLiteral("ADVANCED");
    b.Int("string loading safety limit", 5000, [](I &i) -> auto & { return i.string_loading_limit; });
    b.Bool("check network data files exist", false, [](I &i) -> auto & { return i.unc_checking; });
    b.Bool("include plot contexts", true, [](I &i) -> auto & { return i.plot.include_contexts; });
    b.Bool("uniform plot", false, [](I &i) -> auto & { return i.plot.uniform; });
    b.Bool("plot context hover", true, [](I &i) -> auto & { return i.plot.hover; });
    b.Int("max plot contexts", 5000, [](I &i) -> auto & { return i.plot.max_contexts; });
    b.Int("plot context length", 100, [](I &i) -> auto & { return i.plot.context_length; });
    b.Bool("prompt to save dazazevances computed for Tools", true,
           [](I &i) -> auto & { return i.ask_save_run_conc; });
    b.Bool("save text file data after dazazevancing", false, [](I &i) -> auto & { return i.post_process_save; });
    b.Bool("prompt to save", true, [](I &i) -> auto & { return i.ask_save_modified; });
    b.Bool("timeline date rounding", true, [](I &i) -> auto & { return i.timeline_rounding; });
    b.Int("timeline date delicacy", 0, [](I &i) -> auto & { return i.timeline_base; });
    b.Str("proxy server", QString(), [](I &i) -> auto & { return i.proxy.server; });
    b.Add("proxy port", "integer", "0",
          [](WalkContext &c) {
              // The port is kept as text: 0, a missing key or an unusable value clears it, and
              // 8080 is stored as "8080".
              const qint64 v = c.Int(0);
              vbbuf::CopyToFixed(c.img.proxy.port, v == 0 ? QString() : QString::number(v));
          },
          [](WalkContext &c) {
              bool ok = false;
              // Text that does not parse back to an int is written as 0.
              const int v = vbbuf::FromFixed(c.img.proxy.port).trimmed().toInt(&ok);
              c.Put(QString::number(ok ? v : 0));
          });
    const char *convert[] = {"convert text files in place", "convert text files into temporary folder",
                             "convert text files confirm each one", "convert text files UTF8 to Unicode",
                             "convert text files other"};
    // Each key owns one bit of convert_options: a "1" in the third key sets bit 2 (value 4), and a
    // missing key clears its bit because Bool defaults to false.
    for (int bit = 0; bit < 5; ++bit)
        b.Add(convert[bit], "boolean", "0",
              [bit](WalkContext &c) {
                  if (c.Bool(false))
                      c.img.convert_options |= std::uint8_t(1u << bit);
                  else
                      c.img.convert_options &= std::uint8_t(~(1u << bit));
              },
              [bit](WalkContext &c) { c.Put((c.img.convert_options >> bit) & 1 ? "1" : "0"); });
    b.Path("User .dll filename", [](I &i) -> auto & { return i.user_dll; });
    // The three tools use indexes 1, 2 and 0 of use_user_filter, the same numbering as the other
    // per-tool arrays.
    b.Bool("use it to lemmatise in Contexa", false, [](I &i) -> auto & { return i.use_user_filter[1]; });
    b.Bool("use it to lemmatise in Salient", false, [](I &i) -> auto & { return i.use_user_filter[2]; });
    b.Bool("use it to lemmatise in Tallier", false, [](I &i) -> auto & { return i.use_user_filter[0]; });
    b.Str("right-click actions", QString(), [](I &i) -> auto & { return i.right_click_actions; });
    b.Str("menu shortcuts", QString(), [](I &i) -> auto & { return i.menu_shortcuts; });
    b.Bool("save deadkey list", false, [](I &i) -> auto & { return i.deadkey_customised; });
    b.Int("force keyboard language", 0, [](I &i) -> auto & { return i.keyboard_choice; });
    b.Bool("force precomposed characters", false, [](I &i) -> auto & { return i.text.require_precomposed; });
    using C = vbbuf::TCollocateScriptSettingsRec;
    // Each row is a key, a member pointer into the collocate script record and a default; every
    // row becomes an Int entry with no range check.
    struct Script {
        const char *key;
        std::int32_t C::*field;
        qint64 def;
    };
    const Script script[] = {
        {"collocate script max. word length", &C::WordMaxLength, 100},
        {"collocate script min. word length", &C::WordMinLength, 1},
        {"collocate script max. word frequency", &C::WordMaxFreq, INT_MAX},
        {"collocate script min. word frequency", &C::WordMinFreq, 10},
        {"collocate script max. files", &C::MaxNFiles, INT_MAX},
        {"collocate script min. files", &C::MinNFiles, 1},
        {"collocate script collocate-list max. total", &C::MaxCollocList, INT_MAX},
        {"collocate script collocate-list min. total", &C::MinCollocList, 10},
        {"collocate script max. collocate total column", &C::MaxInTotalCol, INT_MAX},
        {"collocate script min. collocate total column", &C::MinInTotalCol, 1},
    };
    for (const Script &s : script) {
        auto m = s.field;
        // The lambda captures the member pointer, not the row, so the row array may go out of
        // scope after the table is built.
        b.Int(s.key, s.def, [m](I &i) -> auto & { return i.collocate_script.*m; });
    }
}

} // namespace

std::vector<WalkEntry> SettingsTable(const WalkOptions &options)
{
    // A new table is built on every call; ReadImageFromIni, WriteImageToIni, KnownKeys and
    // ShowImage each build their own.
    Builder b;
    if (options.network_install)
        NetworkSection(b);
    // The section order is also the read order, which the entries rely on: print units before
    // margins, colour style before the other colours, end-of-sentence marker before
    // start-of-sentence marker.
    GeneralSection(b);
    CharGramSection(b);
    ConcgramSection(b);
    MediaSection(b);
    PrintingSection(b);
    ColoursSection(b);
    FoldersSection(b, options.user_folder);
    TagsSection(b);
    TextCharacteristicsSection(b);
    ContexaSection(b);
    SalientSection(b);
    TallierSection(b);
    IndexingSection(b);
    AdvancedSection(b);
    // Moving the member out avoids copying every entry and its lambdas.
    return std::move(b.table);
}

void ReadImageFromIni(const TMyMemIniFile &ini, SettingsImage &image, const WalkOptions &options,
                      std::vector<WalkIssue> *issues)
{
    // Aggregate order is input file, no output, image, options, issues, then empty section and
    // key; with out null, every Put in the read lambdas does nothing.
    WalkContext c{&ini, nullptr, image, options, issues, {}, {}};
    for (const WalkEntry &e : SettingsTable(options)) {
        // Write-only entries, such as "text format", are never read.
        if (e.writeOnly)
            continue;
        c.section = e.section;
        c.key = e.key;
        // An overlong value is refused before its read lambda runs, so the field keeps its value,
        // and the issue shows only its first 200 characters.
        if (c.Has() && c.Raw().size() > kMaxSettingValueChars) {
            c.Issue(c.Raw().left(200), QStringLiteral("refused: %1 characters long, more than %2; "
                                                      "setting left as it was")
                                           .arg(c.Raw().size())
                                           .arg(kMaxSettingValueChars));
            continue;
        }
        // Keys missing from the file still go through their read lambda, so most fields take
        // defaults, while "keep" entries leave the image's current values. The caller's starting
        // image therefore matters.
        e.read(c);
    }
}

namespace {

// Calls f(section, key, hasEquals, lineNumber) for every line of a settings file's text that
// is neither blank, a comment nor a section heading.
template <class F> void ForEachKeyLine(const QString &text, F f)
{
    // Splits on LF and trims each line, which also drops a trailing CR, and counts lines from 1.
    // Lines starting with ';' or '#' are skipped. A heading's section is the text between '[' and
    // the first ']', or the rest of the line when there is no ']'. Keys before any heading get an
    // empty section. "[A]\nk=1" calls f("A", "k", "1", true, 2).
    QString section;
    int lineNo = 0;
    qsizetype start = 0;
    // The loop also visits the empty piece after a final newline; it is blank, so it is skipped,
    // and the break ends the loop at the end of the text.
    while (start <= text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        ++lineNo;
        const QString line = text.mid(start, end - start).trimmed();
        start = end + 1;
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) {
        } else if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            section = (close > 0 ? line.mid(1, close - 1) : line.mid(1)).trimmed();
        } else {
            // Only the first '=' splits the line, so a value may itself contain '='. A line
            // without one passes the whole line as the key, with hasEquals false.
            const qsizetype eq = line.indexOf('=');
            f(section, (eq < 0 ? line : line.left(eq)).trimmed(),
              eq < 0 ? QString() : line.mid(eq + 1).trimmed(), eq >= 0, lineNo);
        }
        if (end >= text.size())
            break;
    }
}

QString KeyId(const QString &section, const QString &key)
{
    // Lower case makes the lookup ignore case, and the control-character separator keeps section
    // "a" with key "bc" apart from section "ab" with key "c".
    return section.toLower() + '\x1f' + key.toLower();
}

std::set<QString> KnownKeys(const WalkOptions &options)
{
    std::set<QString> known;
    for (const WalkEntry &e : SettingsTable(options))
        known.insert(KeyId(e.section, e.key));
    // The two header keys are accepted even though the table does not hold them.
    known.insert(KeyId(HeaderSectionName(), QStringLiteral("version")));
    known.insert(KeyId(HeaderSectionName(), QStringLiteral("defaults saved")));
    return known;
}

} // namespace

QString SettingsFileProblem(const QByteArray &fileBytes, const WalkOptions &options)
{
    // Only the first kMaxBytes bytes are decoded. An empty or whitespace-only text is reported as
    // empty.
    const QString text = DecodeSettingsText(fileBytes.left(TMyMemIniFile::kMaxBytes));
    if (text.trimmed().isEmpty())
        return QStringLiteral("is empty");
    const std::set<QString> known = KnownKeys(options);
    bool any = false;
    ForEachKeyLine(text, [&](const QString &section, const QString &key, const QString &, bool hasEquals, int) {
        // At least one line with '=' must name a known key under its own section; "[GENERAL]\nshow
        // toolbar=1" is enough. An empty result means the file is acceptable.
        any |= hasEquals && known.count(KeyId(section, key)) > 0;
    });
    return any ? QString() : QStringLiteral("is not a settings file: no line holds a known setting");
}

void WriteImageToIni(TMyMemIniFile &ini, const SettingsImage &image, const WalkOptions &options)
{
    // The write lambdas take a non-const image reference, so they run on a copy and the caller's
    // image is never touched.
    SettingsImage copy = image;
    // Clearing first means the file holds only what this walk writes: the header, then every entry
    // whose write puts a value.
    ini.Clear();
    const QString header = HeaderSectionName();
    ini.WriteString(header, QStringLiteral("version"), QStringLiteral("7"));
    // The date uses the system locale's short format, so its text depends on the machine that
    // saves.
    ini.WriteString(header, QStringLiteral("defaults saved"),
                    QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
    WalkContext c{nullptr, &ini, copy, options, nullptr, {}, {}};
    for (const WalkEntry &e : SettingsTable(options)) {
        c.section = e.section;
        c.key = e.key;
        // Each write lambda decides for itself whether to Put; entries that put nothing are left
        // out of the file.
        e.write(c);
    }
}

QStringList ShowImage(const SettingsImage &image, const WalkOptions &options)
{
    WalkOptions all = options;
    // write_all makes the colour entries write even values equal to the style's defaults; unset
    // KeptColour fields still write nothing.
    all.write_all = true;
    TMyMemIniFile ini;
    WriteImageToIni(ini, image, all);
    QStringList lines;
    for (const WalkEntry &e : SettingsTable(all))
        lines << e.section + '/' + e.key + '=' + ini.ReadString(e.section, e.key, QString());
    return lines;
}

void AddUnknownKeys(const QByteArray &fileBytes, const WalkOptions &options,
                    std::vector<WalkIssue> &issues)
{
    const std::set<QString> known = KnownKeys(options);
    // Line numbers of the keys as the file holds them.
    std::map<QString, int> lineOf;
    std::vector<WalkIssue> unknown;
    const QString text = DecodeSettingsText(fileBytes.left(TMyMemIniFile::kMaxBytes));
    ForEachKeyLine(text, [&](const QString &section, const QString &key, const QString &value,
                             bool hasEquals, int lineNo) {
        const QString k = KeyId(section, key);
        if (!lineOf.count(k))
            lineOf[k] = lineNo;
        // Lines without '=' are reported only when their text is not a known key id; a bare known
        // key name on its own line passes without a report.
        if (!known.count(k))
            unknown.push_back({section, key, value,
                               hasEquals ? QStringLiteral("unknown key")
                                         : QStringLiteral("not a key=value line"),
                               lineNo});
    });
    for (WalkIssue &i : issues) {
        auto it = lineOf.find(KeyId(i.section, i.key));
        if (it != lineOf.end())
            i.line = it->second;
    }
    issues.insert(issues.end(), unknown.begin(), unknown.end());
    std::stable_sort(issues.begin(), issues.end(),
                     [](const WalkIssue &a, const WalkIssue &b) { return a.line < b.line; });
}

} // namespace vb::settings
