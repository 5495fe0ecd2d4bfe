#pragma once

// The settings-file walk: one table of every section and key of the settings file, in file
// order, that reading and writing both go through.

#include "settings/mem_ini_file.h"
#include "settings/settings_image.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace vb::settings {

// Something a reading noticed: a value that was clamped, refused (default or previous value
// kept) or a key the walk does not know.
struct WalkIssue {
    QString section;
    QString key;
    QString value;
    QString what; // "clamped to N", "refused: ...", "unknown key"
    int line = 0; // 1-based line in the file, 0 when not known
};

struct WalkOptions {
    QString user_folder;          // replaces the user-folder marker in paths
    bool network_install = false; // read and write the NETWORK section
    bool create_folders = false;  // create the folders read from FOLDERS and MEDIA FILES
    bool write_all = false;       // write colours equal to the style's defaults too
};

struct WalkContext;

// One key of the walk.
struct WalkEntry {
    QString section;
    QString key;
    QString kind;        // "boolean", "integer", "float", "fixed 2", "string", "path", ...
    QString defaultText; // as the file would hold it
    QString range;       // "clamped 500..3000", "accepted 0..6", or empty
    bool writeOnly = false;
    std::function<void(WalkContext &)> read;
    std::function<void(WalkContext &)> write;
};

// The table for these options, in file order (the header section is not part of it).
std::vector<WalkEntry> SettingsTable(const WalkOptions &options);

// Reads every key of the table from `ini` into `image` (defaults where a value is missing
// or unusable). Issues are appended when `issues` is given.
void ReadImageFromIni(const TMyMemIniFile &ini, SettingsImage &image, const WalkOptions &options,
                      std::vector<WalkIssue> *issues = nullptr);
// Empties `ini` and writes the header section and every key of the table from `image`.
void WriteImageToIni(TMyMemIniFile &ini, const SettingsImage &image, const WalkOptions &options);

// "SECTION/key=value" for every key of the table, in walk order, defaults included.
QStringList ShowImage(const SettingsImage &image, const WalkOptions &options);

// Unknown keys and sections of a file, and the line numbers of known ones.
void AddUnknownKeys(const QByteArray &fileBytes, const WalkOptions &options,
                    std::vector<WalkIssue> &issues);

// Why a file's bytes cannot be a settings file ("is empty", "is not a settings file: ..."
// when no line holds a key of the table), or an empty text when they can.
QString SettingsFileProblem(const QByteArray &fileBytes, const WalkOptions &options);

// Values longer than this are refused whatever their key (the setting keeps its value): no
// setting needs more, and a file of such values is not one the suite wrote.
inline constexpr int kMaxSettingValueChars = 65536;

// Names the walk uses for things the file spells as words.
QString HeaderSectionName();
QStringList UpdateFrequencyNames(); // frequencies 0..3
QStringList ColourStyleNames();     // styles 0..
QStringList WordHandlingNames();    // the coloured list features 0..11, as the settings file names them
QStringList WordCloudShapeNames();  // shapes 1..3
QStringList TagTreatmentNames();    // treatments 0..3
QStringList TagDisplayNames();      // displays 0..
QStringList ColumnNames(int tool);  // result-list columns of tools 0..2
QStringList ConcSortKeyNames();
QStringList ConcgramRelationNames();
QStringList MediaLocationNames();

// Encodes line breaks, tabs, backslashes and blanks at either end so that a text fits on one
// line; DecodedCRLFTAB reverses it.
QString EncodedCRLFTAB(const QString &text);
QString DecodedCRLFTAB(const QString &text);

// The typeface form "[]+bold+italics"; reading sets a style when its word occurs anywhere.
QString TypefaceToText(std::uint8_t styles);
std::uint8_t TextToTypeface(const QString &text);

// Default print margin for units (0 centimetres, 1 inches).
double DefaultMarginForUnits(std::uint8_t units);

} // namespace vb::settings
