#pragma once
// Finding the texts of a file specification and reading them into clean UTF-8.
#include "engine/settings.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vb::engine {

// One text to process: a file, or a member of a zip archive.
struct TextItem {
    std::string path;   // the file (the archive for a member)
    std::string member; // member name inside the archive, "" for a plain file
    std::string Name() const { return member.empty() ? path : path + "/" + member; }
};

// Expands a file specification: several specifications may be joined by ";"; each is a file,
// a folder (all its files) or a path whose last part holds "*" and "?" wildcards. Zip archives
// that match contribute their members. `excluded` names sub-folders to leave out (joined by
// ";" or ",", wildcards allowed). The result is sorted by name and free of duplicates. Entries
// that are neither files nor folders (FIFOs, sockets, devices) are listed too, so that reading
// refuses them by name; a damaged archive is one item whose reading fails.
std::vector<TextItem> ExpandFileSpecification(const std::string &spec, const std::string &excluded,
                                              bool includeSubfolders);

// Simple wildcard match: "*" any run, "?" one character (bytes; case sensitive).
bool WildcardMatch(std::string_view pattern, std::string_view text);

// Byte-level decoding of a text into UTF-8: byte-order marks (UTF-8, UTF-16 LE/BE), valid
// UTF-8, else the 8-bit code page. Returns false for binary content (with a reason).
bool DecodeToUtf8(std::string &bytes, const std::string &ansiCodepage, std::string &reason);

// How much ReadTextBytes takes, and whether it refuses binary data as soon as the first bytes
// show it (with DecodeToUtf8's rule and reason), so that a large binary file or member is
// never read whole.
struct ReadLimits {
    uint64_t fileBytes = uint64_t(1) << 31;
    uint64_t memberBytes = kDefaultZipMemberLimit;
    uint64_t archiveBytes = kDefaultZipArchiveLimit;
    bool refuseBinary = false;
};

// Reads a whole regular file or zip member into `out`. The kind of file is checked before
// anything is read (opening never waits, so a FIFO is refused at once, as are folders and
// devices), and no more than the cap plus one byte is ever read. A member larger than
// memberBytes, or of an archive whose members state more than archiveBytes together, is
// refused. The last archive read stays open in each thread, and members are found through
// the archive's name table, so reading every member of a large archive takes time linear in
// its size.
bool ReadTextBytes(const TextItem &item, std::string &out, std::string &reason,
                   const ReadLimits &limits);
// The same with a cap of maxBytes for files and members alike (members at most
// kDefaultZipMemberLimit).
bool ReadTextBytes(const TextItem &item, std::string &out, std::string &reason,
                   uint64_t maxBytes = (uint64_t(1) << 31));

// DecodeToUtf8's binary test on the first bytes of a text (at most the first 8 KB count):
// zero bytes without a byte-order mark and without the pattern of UTF-16.
constexpr size_t kBinaryProbeBytes = 8192;
bool LooksBinary(std::string_view firstBytes);

// Mark-up lists read from the swap files that the settings window writes.
struct MarkupLists {
    struct Stretch {
        std::string open;  // literal start of the opening tag (up to any "*")
        std::string close; // closing tag
    };
    std::vector<Stretch> exclude;
    std::vector<std::pair<std::string, std::string>> entities; // long form -> UTF-8 character
    bool Load(const TextSettings &settings, std::string &reason);
};

// A section mark found in a text: its tag and where it starts in the cleaned text.
struct SectionMark {
    std::string name;
    size_t offset = 0;
};

// The characters that stand for the text format's sentence and paragraph markers in a cleaned
// text (information separators, which texts do not otherwise hold: any already there become
// blanks when markers are in use).
constexpr char kSentenceMark = '\x1E';
constexpr char kParagraphMark = '\x1D';

// Applies the mark-up rules of the text settings to a UTF-8 text in place: header cut,
// end-of-text marker, sentence and paragraph markers (each replaced by its mark character),
// stretches to exclude, entities, tags to ignore (each replaced by one blank). Section marks
// are collected when the settings name a section marker.
void CleanMarkup(std::string &text, const TextSettings &settings, const MarkupLists &lists,
                 std::vector<SectionMark> *sections);

// Reads (with the settings' zip limits, binary data refused early), decodes and cleans one
// text. Returns false with a reason for unreadable or binary texts.
bool LoadText(const TextItem &item, const TextSettings &settings, const MarkupLists &lists,
              std::string &text, std::vector<SectionMark> *sections, std::string &reason);

// UTF-8 helpers.
void AppendUtf8(std::string &out, char32_t c);
char32_t DecodeUtf8At(const char *p, const char *end, int &length);
size_t Utf8Length(std::string_view s);
std::string Utf32ToUtf8(std::u32string_view s);
std::u32string Utf8ToUtf32(std::string_view s);

} // namespace vb::engine
