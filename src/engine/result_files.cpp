/*
 * Writes and reads the program's binary result files: word lists, concordances, key words and
 * corpus indexes. Each file starts with a frame (magic bytes, kind, format version, settings, text
 * names, creation time), then a payload whose field order each Write function and its Parse
 * counterpart must keep identical, then optionally the extra columns block. Writing goes through
 * AtomicFileWriter, which fills a temporary file beside the target, syncs it and renames it over
 * the target only on success, so readers see either the old file or the whole new one. Reading
 * loads the file whole (at most 4 GiB) and parses it with BinaryReader, checking each stored count
 * against the bytes left before anything is sized by it.
 */
#include "engine/result_files.h"

#include "engine/binary_io.h"
#include "engine/text_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sys/random.h>
#include <unistd.h>

namespace vb::engine {

namespace {

// Identifies files of this program; ReadFrame refuses anything else before reading further.
constexpr char kMagic[8] = {'V', 'B', 'R', 'E', 'S', 'U', 'L', 'T'};
// The only format version written; readers take versions 1 up to this one.
constexpr uint32_t kVersion = 1;

// The frame every result file starts with; ReadFrame reads these fields back in exactly this
// order.
void WriteFrame(BinaryWriter &w, ResultKind kind, const ResultHeader &h)
{
    w.Raw(kMagic, 8);
    w.U32(kind);
    w.U32(kVersion);
    w.U32(uint32_t(h.settings.size()));
    for (const auto &[k, v] : h.settings) {
        w.Str(k);
        w.Str(v);
    }
    w.U32(uint32_t(h.texts.size()));
    for (const auto &t : h.texts)
        w.Str(t);
    w.Str(h.created);
}

// Fills `h` from a frame, failing when the kind is not `kind`, the version is outside 1..kVersion,
// or the frame is cut short or damaged.
bool ReadFrame(BinaryReader &r, ResultKind kind, ResultHeader &h, std::string &error)
{
    char magic[8];
    r.Raw(magic, 8);
    if (!r.Ok() || std::memcmp(magic, kMagic, 8) != 0) {
        error = "not a result file of this program";
        return false;
    }
    const uint32_t k = r.U32();
    const uint32_t version = r.U32();
    if (k != kind) {
        error = "a result file of another kind";
        return false;
    }
    if (version == 0 || version > kVersion) {
        error = "a result file of a newer version";
        return false;
    }
    uint32_t n = r.U32();
    // A setting is two strings, so at least 8 bytes (two empty strings' 4-byte lengths); a count
    // that could not fit in what is left marks the file damaged before the loop reads it.
    if (!r.CountFits(n, 8)) {
        error = "damaged result file";
        return false;
    }
    // Settings and texts are cleared first, so a reused header holds only this file's values.
    h.settings.clear();
    for (uint32_t i = 0; i < n && r.Ok(); ++i) {
        std::string key = r.Str();
        std::string value = r.Str();
        h.settings.emplace_back(std::move(key), std::move(value));
    }
    n = r.U32();
    if (!r.CountFits(n, 4)) {
        error = "damaged result file";
        return false;
    }
    h.texts.clear();
    for (uint32_t i = 0; i < n && r.Ok(); ++i)
        h.texts.push_back(r.Str());
    h.created = r.Str();
    if (!r.Ok()) {
        error = "damaged result file";
        return false;
    }
    return true;
}

// One text's statistics row. ReadStats reads it in the same order, and ParseWordListWith counts at
// least 100 bytes for it.
void WriteStats(BinaryWriter &w, const TextStatistics &s)
{
    w.Str(s.name);
    w.U64(s.characters);
    w.U64(s.tokens);
    w.U64(s.tokensUsed);
    w.U64(s.types);
    w.U64(s.sentences);
    w.U64(s.paragraphs);
    w.U64(s.sections);
    w.F64(s.sumLength);
    w.F64(s.sumLengthSq);
    w.F64(s.sttrSum);
    w.F64(s.sttrSqSum);
    w.U64(s.sttrChunks);
    w.U32(uint32_t(s.lengths.size()));
    for (uint64_t v : s.lengths)
        w.U64(v);
}

// Reads a row written by WriteStats; errors show up as the reader no longer being Ok, which the
// caller checks.
void ReadStats(BinaryReader &r, TextStatistics &s)
{
    s.name = r.Str();
    s.characters = r.U64();
    s.tokens = r.U64();
    s.tokensUsed = r.U64();
    s.types = r.U64();
    s.sentences = r.U64();
    s.paragraphs = r.U64();
    s.sections = r.U64();
    s.sumLength = r.F64();
    s.sumLengthSq = r.F64();
    s.sttrSum = r.F64();
    s.sttrSqSum = r.F64();
    s.sttrChunks = r.U64();
    uint32_t n = r.U32();
    if (!r.CountFits(n, 8))
        return;
    s.lengths.assign(n, 0);
    for (auto &v : s.lengths)
        v = r.U64();
    // Files holding fewer length buckets are padded with zeros to kMaxLengthBucket + 1, so code
    // that indexes by bucket finds every one.
    if (s.lengths.size() < kMaxLengthBucket + 1)
        s.lengths.resize(kMaxLengthBucket + 1, 0);
}

// Reads a whole file of up to 4 GiB through the text reader; the error names the path.
bool ReadWhole(const std::string &path, std::string &data, std::string &error)
{
    std::string reason;
    if (!ReadTextBytes(TextItem{path, ""}, data, reason, uint64_t(4) << 30)) {
        error = path + ": " + reason;
        return false;
    }
    return true;
}

// Reads a result file whole into `bytes` and parses it; errors name the file.
template <class Parse>
bool ReadResultFile(const std::string &path, std::string &bytes, std::string &error, Parse &&parse)
{
    // ReadWhole already prefixes its own errors with the path, so only parse errors are prefixed
    // below.
    if (!ReadWhole(path, bytes, error))
        return false;
    if (!parse(std::string_view(bytes))) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// Sets the one message used for every structural error and returns false, so callers can `return
// Damaged(error)`.
bool Damaged(std::string &error)
{
    error = "damaged result file";
    return false;
}

// Marks the start of the extra columns block that may follow a payload.
constexpr char kExtraColumnsTag[4] = {'X', 'C', 'O', 'L'};

// The columns asked for beyond the usual set follow the payload (readers of files without
// them stop before): "XCOL", u32 n, n x str heading, u64 rows, rows x n x f64.
template <class Entry>
void WriteExtraColumns(BinaryWriter &w, const std::vector<ExtraColumn<Entry>> &table, uint32_t bits,
                       const std::vector<Entry> &entries)
{
    // Only the table's columns whose bit is set in `bits` are written, in table order. With none
    // set, nothing is written and the file ends with the payload.
    std::vector<const ExtraColumn<Entry> *> columns;
    for (const auto &c : table)
        if (bits & c.bit)
            columns.push_back(&c);
    if (columns.empty())
        return;
    w.Raw(kExtraColumnsTag, 4);
    w.U32(uint32_t(columns.size()));
    for (const auto *c : columns)
        w.Str(c->heading);
    // The row count lets the reader check that the block matches its entries; values follow row by
    // row, one f64 per chosen column.
    w.U64(entries.size());
    for (const auto &e : entries)
        for (const auto *c : columns)
            w.F64(c->get(e));
}

// Reads the columns WriteExtraColumns wrote, when there are any; columns this program does
// not know are passed over.
template <class Entry>
bool ReadExtraColumns(BinaryReader &rd, const std::vector<ExtraColumn<Entry>> &table, uint32_t &bits,
                      std::vector<Entry> &entries)
{
    // `bits` ends up holding only the known columns actually found, so a file without the block
    // reads as having no extra columns.
    bits = 0;
    // Fewer than 4 bytes left means no block: success as long as the reader is still sound.
    if (!rd.Ok() || rd.Left() < 4)
        return rd.Ok();
    char tag[4];
    rd.Raw(tag, 4);
    if (std::memcmp(tag, kExtraColumnsTag, 4) != 0)
        return true; // bytes of no meaning after the payload, as older readers take them
    const uint32_t n = rd.U32();
    if (!rd.CountFits(n, 4))
        return false;
    // Each heading is matched against the table by name. A heading with no match stays null, and
    // its values are read and thrown away below.
    std::vector<const ExtraColumn<Entry> *> columns(n, nullptr);
    for (auto &column : columns) {
        const std::string heading = rd.Str();
        for (const auto &c : table)
            if (heading == c.heading)
                column = &c;
    }
    const uint64_t rows = rd.U64();
    // The block must have one row per entry already read. For example, 500 entries with 3 columns
    // need rows == 500 and room for 1500 f64 values, or the file is damaged.
    if (!rd.Ok() || rows != entries.size() || (n > 0 && !rd.CountFits(rows * n, 8)))
        return false;
    for (auto &e : entries)
        for (const auto *c : columns) {
            const double v = rd.F64();
            if (c)
                c->set(e, v);
        }
    // Only columns this program knows are reported back as present.
    for (const auto *c : columns)
        if (c)
            bits |= c->bit;
    return rd.Ok();
}

} // namespace

// Local time as year-month-day, then T, then hours:minutes:seconds, with no time-zone offset.
std::string CurrentTimeIso()
{
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    return buf;
}

// Swaps the last extension using std::filesystem rules, e.g. "corpus.idx" with ".types" gives
// "corpus.types"; a path without an extension gains one.
std::string ReplaceExtension(const std::string &path, const std::string &ext)
{
    std::filesystem::path p(path);
    p.replace_extension(ext);
    return p.string();
}

// Writes `bytes` in one go through AtomicFileWriter, so a failed write leaves any existing file at
// `path` unchanged.
bool WriteFileAtomically(const std::string &path, const std::string &bytes, std::string &error)
{
    AtomicFileWriter out(path);
    out.Append(bytes);
    return out.Commit(error);
}

namespace {

// 64 random bits as 16 zero-padded lowercase hex digits, used to make temporary names unlikely to
// collide.
std::string RandomHex()
{
    uint64_t v = 0;
    // When getrandom cannot supply all 8 bytes, two draws from std::random_device fill the high
    // and low halves instead.
    if (::getrandom(&v, sizeof v, 0) != ssize_t(sizeof v)) {
        std::random_device device;
        v = (uint64_t(device()) << 32) ^ device();
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// The longest file name the folders we write to take.
constexpr size_t kMaxNameBytes = 255;

} // namespace

// Creates and opens a new temporary file in the target's folder, so the later rename stays within
// one file system. Returns the descriptor, or -1 with errno set; `tmpName` holds the last name
// tried.
int CreateTemporaryBeside(const std::string &path, std::string &tmpName)
{
    const std::filesystem::path target(path);
    const std::string name = target.filename().string();
    for (int attempt = 0; attempt < 32; ++attempt) {
        // The suffix has the form ".part<pid>-<16 hex digits>", which keeps names from different
        // processes apart.
        const std::string suffix = ".part" + std::to_string(::getpid()) + "-" + RandomHex();
        // A name at the length limit cannot take the suffix: a hidden name in the same folder.
        std::string file = name + suffix;
        if (file.size() > kMaxNameBytes)
            file = suffix;
        tmpName = (target.parent_path() / file).string();
        // O_EXCL makes the open fail instead of reusing an existing file, and O_NOFOLLOW refuses a
        // symbolic link at that name.
        const int fd =
            ::open(tmpName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Only a name clash (EEXIST) leads to another try with fresh random digits; any other
        // error is returned at once with its errno.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    // After 32 clashes the caller sees EEXIST as the reason.
    errno = EEXIST;
    return -1;
}

// Syncs and always closes `fd`. errno ends up as the first error met (fsync before close), or 0
// when both succeeded.
bool SyncAndClose(int fd)
{
    int err = 0;
    if (::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && !err)
        err = errno;
    errno = err;
    return err == 0;
}

// A failed create is not reported here: the errno is kept, and Append and Commit then do nothing
// but report it.
AtomicFileWriter::AtomicFileWriter(std::string path) : m_path(std::move(path))
{
    m_fd = CreateTemporaryBeside(m_path, m_tmp);
    if (m_fd < 0) {
        m_errno = errno;
        m_tmp.clear();
    }
}

// A writer dropped without Commit still holds its descriptor: the temporary file is closed and
// removed, and the target stays untouched.
AtomicFileWriter::~AtomicFileWriter()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_tmp.c_str());
    }
}

// After the first failed write, later calls do nothing; the failure is reported only by Commit.
void AtomicFileWriter::Append(std::string_view bytes)
{
    if (m_fd < 0 || m_failed)
        return;
    while (!bytes.empty()) {
        const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
        // A write interrupted by a signal before writing anything is simply retried.
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes would loop forever, so it counts as an I/O error (EIO).
        if (n <= 0) {
            m_failed = true;
            m_errno = n < 0 ? errno : EIO;
            return;
        }
        bytes.remove_prefix(size_t(n));
    }
}

// Finishes the file: syncs and closes the temporary file, then renames it over `path`. On any
// failure the temporary file is removed and `error` names the target path and the system's reason.
bool AtomicFileWriter::Commit(std::string &error)
{
    if (m_fd < 0) {
        error = m_path + ": " + std::strerror(m_errno ? m_errno : EBADF);
        return false;
    }
    bool ok = !m_failed;
    // Close is done even after a failed Append, so the descriptor is never leaked. The first
    // recorded errno is kept.
    if (!SyncAndClose(m_fd) && ok) {
        ok = false;
        m_errno = errno;
    }
    // Marks the descriptor closed, so the destructor does not close it again or remove the file
    // after a successful rename.
    m_fd = -1;
    if (ok && ::rename(m_tmp.c_str(), m_path.c_str()) != 0) {
        ok = false;
        m_errno = errno;
    }
    if (!ok) {
        error = m_path + ": " + std::strerror(m_errno);
        ::unlink(m_tmp.c_str());
    }
    return ok;
}

namespace {

// Hands what the writer holds to the file once it holds `atLeast` bytes.
void Spill(BinaryWriter &w, AtomicFileWriter &out, size_t atLeast = size_t(1) << 20)
{
    // With atLeast = 0, everything buffered is flushed, as done before Commit and before raw
    // appends. Otherwise the buffer is handed over only once it has reached about a megabyte.
    if (w.Data().size() >= atLeast) {
        out.Append(w.Data());
        w.Data().clear();
    }
}

} // namespace

// ---- word lists ----

bool WriteWordListFile(const WordListResult &r, const std::string &path, std::string &error)
{
    // The field order here must match ParseWordListWith and the entry loop in ParseWordList.
    // ParseKeywordStudy also skips fields by their fixed sizes, so adding a field changes it too.
    BinaryWriter w;
    WriteFrame(w, kKindWordList, r.header);
    w.U32(uint32_t(r.divisions));
    w.U32(uint32_t(r.ttrBasis));
    w.U8(r.clusters ? 1 : 0);
    WriteStats(w, r.overall);
    w.U32(uint32_t(r.perText.size()));
    for (const auto &s : r.perText)
        WriteStats(w, s);
    w.U64(r.entries.size());
    for (const auto &e : r.entries) {
        w.Str(e.word);
        w.U64(e.freq);
        w.U32(e.texts);
        w.F64(e.dispersion);
        w.U8(e.matched ? 1 : 0);
        w.Str(e.lemmas);
    }
    // Extra columns come last, so readers that stop after the entries still read the file.
    WriteExtraColumns(w, WordListExtraColumns(), r.extraColumns, r.entries);
    return WriteFileAtomically(path, w.Data(), error);
}

namespace {

// A word list's frame and statistics into r; then entries(reader, count) reads the entries.
template <class Entries>
bool ParseWordListWith(std::string_view data, WordListResult &r, std::string &error, Entries &&entries)
{
    // Reads everything shared by word list readers, then leaves the entries to the callback, which
    // gets the entry count already checked against the bytes left.
    BinaryReader rd(data);
    if (!ReadFrame(rd, kKindWordList, r.header, error))
        return false;
    r.divisions = int(rd.U32());
    r.ttrBasis = int(rd.U32());
    r.clusters = rd.U8() != 0;
    ReadStats(rd, r.overall);
    uint32_t n = rd.U32();
    // 100 is a lower bound on the bytes of a statistics row, so a damaged count cannot size
    // perText beyond what the file could hold.
    if (!rd.CountFits(n, 100))
        return Damaged(error);
    r.perText.assign(n, {});
    for (auto &s : r.perText)
        ReadStats(rd, s);
    uint64_t m = rd.U64();
    // 29 is the fewest bytes an entry takes: two empty strings' lengths (4 + 4), frequency 8,
    // texts 4, dispersion 8, matched 1.
    if (!rd.CountFits(m, 29))
        return Damaged(error);
    // The callback's own result and the reader's state both count: any short read makes the whole
    // file damaged.
    if (!entries(rd, m) || !rd.Ok())
        return Damaged(error);
    return true;
}

} // namespace

bool ParseWordList(std::string_view data, WordListResult &r, std::string &error)
{
    return ParseWordListWith(data, r, error, [&](BinaryReader &rd, uint64_t m) {
        r.entries.clear();
        r.entries.reserve(size_t(m));
        for (uint64_t i = 0; i < m && rd.Ok(); ++i) {
            WordEntry &e = r.entries.emplace_back();
            e.word = rd.Str();
            e.freq = rd.U64();
            e.texts = rd.U32();
            e.dispersion = rd.F64();
            e.matched = rd.U8() != 0;
            e.lemmas = rd.Str();
        }
        // Any extra columns are read into the entries just filled, which fixes their row count.
        return ReadExtraColumns(rd, WordListExtraColumns(), r.extraColumns, r.entries);
    });
}

// Reads only what a keyword comparison needs from a word list: each word with its frequency and
// text count, the tokens used and the text names. The other fields are skipped without being
// copied.
bool ParseKeywordStudy(std::string_view data, KeywordStudy &study, std::string &error)
{
    WordListResult r;
    const bool ok = ParseWordListWith(data, r, error, [&](BinaryReader &rd, uint64_t m) {
        study.words.clear();
        study.words.reserve(size_t(m));
        for (uint64_t i = 0; i < m && rd.Ok(); ++i) {
            KeywordStudy::Word &w = study.words.emplace_back();
            // The word is taken with View instead of Str. This is why ReadKeywordStudyFile hands
            // the read bytes back to the caller, who keeps them alive for as long as `study` is
            // used.
            w.word = rd.View();
            w.freq = rd.U64();
            w.texts = rd.U32();
            // The skipped bytes are dispersion (f64) and matched (u8), fixed by
            // WriteWordListFile's entry layout.
            rd.Skip(8 + 1); // dispersion, matched
            rd.View();      // lemmas
        }
        return true; // the columns after the entries are not needed
    });
    study.tokensUsed = r.overall.tokensUsed;
    // The number of texts is taken from whichever is larger, the header's names or the statistics
    // rows, so a file with only one of them still gives a count.
    study.texts = uint32_t(std::max<size_t>(r.header.texts.size(), r.perText.size()));
    study.textNames = std::move(r.header.texts);
    return ok;
}

bool ReadKeywordStudyFile(const std::string &path, std::string &bytes, KeywordStudy &study,
                          std::string &error)
{
    return ReadResultFile(path, bytes, error,
                          [&](std::string_view data) { return ParseKeywordStudy(data, study, error); });
}

bool ReadWordListFile(const std::string &path, WordListResult &r, std::string &error)
{
    std::string data;
    return ReadResultFile(path, data, error,
                          [&](std::string_view d) { return ParseWordList(d, r, error); });
}

// ---- dazazevances ----

void WriteConcLine(BinaryWriter &w, const ConcLine &l)
{
    // Writes the line with the context it carries itself.
    WriteConcLine(w, l, l.context);
}

// The context is passed separately, so WriteConcFile can write contexts fetched by
// ConcResult::Context one line at a time. ReadConcLine reads these fields in the same order.
void WriteConcLine(BinaryWriter &w, const ConcLine &l, std::string_view context)
{
    w.U32(l.text);
    w.U32(l.searchWord);
    w.U64(l.wordNumber);
    w.U64(l.sentence);
    w.U64(l.paragraph);
    w.F32(l.position);
    w.Str(context);
    w.U32(l.hitStart);
    w.U32(l.hitLength);
}

// Reads one line in WriteConcLine's order; ParseConc checks its hit range afterwards.
ConcLine ReadConcLine(BinaryReader &r)
{
    ConcLine l;
    l.text = r.U32();
    l.searchWord = r.U32();
    l.wordNumber = r.U64();
    l.sentence = r.U64();
    l.paragraph = r.U64();
    l.position = r.F32();
    l.context = r.Str();
    l.hitStart = r.U32();
    l.hitLength = r.U32();
    return l;
}

bool WriteConcFile(const ConcResult &r, const std::string &path, std::string &error)
{
    // The lines' contexts are most of the file (hundreds of megabytes for a frequent word):
    // it goes to the file a megabyte at a time.
    AtomicFileWriter out(path);
    BinaryWriter w;
    WriteFrame(w, kKindConc, r.header);
    w.U32(uint32_t(r.searchWords.size()));
    for (const auto &s : r.searchWords)
        w.Str(s);
    w.U64(r.hitsFound);
    w.U64(r.corpusTokens);
    w.I32(r.collocateLeft);
    w.I32(r.collocateRight);
    w.U64(r.lines.size());
    std::string context;
    for (const auto &l : r.lines) {
        // When a context cannot be fetched, the writer is dropped uncommitted, so the temporary
        // file is removed and the target is not replaced.
        if (!r.Context(l, context, error))
            return false;
        WriteConcLine(w, l, context);
        // Buffered bytes go to the file each time they reach about a megabyte, so memory use stays
        // near one megabyte, not the size of the file.
        Spill(w, out);
    }
    w.U64(r.collocates.size());
    for (const auto &c : r.collocates) {
        w.Str(c.word);
        w.U64(c.total);
        w.U64(c.left);
        w.U64(c.right);
        w.U64(c.corpusFreq);
        w.U32(uint32_t(c.byPosition.size()));
        for (uint32_t v : c.byPosition)
            w.U32(v);
        w.F64(c.stats.mi);
        w.F64(c.stats.mi3);
        w.F64(c.stats.t);
        w.F64(c.stats.z);
        w.F64(c.stats.logLikelihood);
        w.F64(c.stats.dice);
        w.F64(c.stats.logDice);
    }
    w.U64(r.clusters.size());
    for (const auto &c : r.clusters) {
        w.Str(c.words);
        w.U64(c.freq);
    }
    WriteExtraColumns(w, CollocateExtraColumns(), r.collocateColumns, r.collocates);
    // Flushes whatever remains below a megabyte before Commit, or the file's tail would be lost.
    Spill(w, out, 0);
    return out.Commit(error);
}

// Reads a concordance in WriteConcFile's order: search words, counts, collocate span, lines,
// collocates, clusters and optional extra columns.
bool ParseConc(std::string_view data, ConcResult &r, std::string &error)
{
    BinaryReader rd(data);
    if (!ReadFrame(rd, kKindConc, r.header, error))
        return false;
    uint32_t n = rd.U32();
    if (!rd.CountFits(n, 4))
        return Damaged(error);
    r.searchWords.clear();
    for (uint32_t i = 0; i < n && rd.Ok(); ++i)
        r.searchWords.push_back(rd.Str());
    r.hitsFound = rd.U64();
    r.corpusTokens = rd.U64();
    r.collocateLeft = rd.I32();
    r.collocateRight = rd.I32();
    uint64_t m = rd.U64();
    // 48 is the fewest bytes of a line: 4 + 4 + 8 + 8 + 8 + 4 (position f32) + 4 (empty context
    // length) + 4 + 4.
    if (!rd.CountFits(m, 48))
        return Damaged(error);
    r.lines.clear();
    for (uint64_t i = 0; i < m && rd.Ok(); ++i) {
        ConcLine l = ReadConcLine(rd);
        // A hit range reaching past its context is cleared instead of rejected, so code that
        // highlights the hit never slices outside the context. The sum is taken in 64 bits so two
        // large 32-bit values cannot wrap around.
        if (uint64_t(l.hitStart) + l.hitLength > l.context.size()) {
            l.hitStart = 0;
            l.hitLength = 0;
        }
        r.lines.push_back(std::move(l));
    }
    m = rd.U64();
    // 96 is the fewest bytes of a collocate: word length 4, four u64 counts 32, position count 4,
    // seven f64 statistics 56.
    if (!rd.CountFits(m, 96))
        return Damaged(error);
    r.collocates.clear();
    for (uint64_t i = 0; i < m && rd.Ok(); ++i) {
        CollocateEntry c;
        c.word = rd.Str();
        c.total = rd.U64();
        c.left = rd.U64();
        c.right = rd.U64();
        c.corpusFreq = rd.U64();
        uint32_t k = rd.U32();
        if (!rd.CountFits(k, 4))
            break;
        c.byPosition.resize(k);
        for (auto &v : c.byPosition)
            v = rd.U32();
        c.stats.mi = rd.F64();
        c.stats.mi3 = rd.F64();
        c.stats.t = rd.F64();
        c.stats.z = rd.F64();
        c.stats.logLikelihood = rd.F64();
        c.stats.dice = rd.F64();
        c.stats.logDice = rd.F64();
        r.collocates.push_back(std::move(c));
    }
    m = rd.U64();
    // A cluster takes at least 12 bytes: an empty string's length 4 and the frequency 8.
    if (!rd.CountFits(m, 12))
        return Damaged(error);
    r.clusters.clear();
    for (uint64_t i = 0; i < m && rd.Ok(); ++i) {
        ClusterEntry c;
        c.words = rd.Str();
        c.freq = rd.U64();
        r.clusters.push_back(std::move(c));
    }
    // Extra collocate columns must match the collocates read, one row each.
    if (!ReadExtraColumns(rd, CollocateExtraColumns(), r.collocateColumns, r.collocates) || !rd.Ok())
        return Damaged(error);
    return true;
}

bool ReadConcFile(const std::string &path, ConcResult &r, std::string &error)
{
    std::string data;
    return ReadResultFile(path, data, error, [&](std::string_view d) { return ParseConc(d, r, error); });
}

// ---- key words ----

bool WriteKeywordFile(const KeywordResult &r, const std::string &path, std::string &error)
{
    // The field order must match ParseKeywords, whose lower bound of 113 bytes per entry follows
    // from this layout: 4 + 8 + 8 + 4 + eleven f64 values (88) + 1.
    BinaryWriter w;
    WriteFrame(w, kKindKeywords, r.header);
    w.Str(r.studyList);
    w.Str(r.referenceList);
    w.U64(r.studyTokens);
    w.U64(r.referenceTokens);
    w.U32(r.studyTexts);
    w.U64(r.entries.size());
    for (const auto &e : r.entries) {
        w.Str(e.word);
        w.U64(e.freq);
        w.U64(e.refFreq);
        w.U32(e.texts);
        w.F64(e.percent);
        w.F64(e.refPercent);
        w.F64(e.keyness);
        w.F64(e.p);
        w.F64(e.k.logLikelihood);
        w.F64(e.k.chiSquare);
        w.F64(e.k.pLogLikelihood);
        w.F64(e.k.pChiSquare);
        w.F64(e.k.logRatio);
        w.F64(e.k.bic);
        w.F64(e.k.percentDiff);
        w.U8(e.k.positive ? 1 : 0);
    }
    WriteExtraColumns(w, KeywordExtraColumns(), r.extraColumns, r.entries);
    return WriteFileAtomically(path, w.Data(), error);
}

bool ParseKeywords(std::string_view data, KeywordResult &r, std::string &error)
{
    BinaryReader rd(data);
    if (!ReadFrame(rd, kKindKeywords, r.header, error))
        return false;
    r.studyList = rd.Str();
    r.referenceList = rd.Str();
    r.studyTokens = rd.U64();
    r.referenceTokens = rd.U64();
    r.studyTexts = rd.U32();
    uint64_t m = rd.U64();
    if (!rd.CountFits(m, 113))
        return Damaged(error);
    r.entries.clear();
    for (uint64_t i = 0; i < m && rd.Ok(); ++i) {
        KeywordEntry e;
        e.word = rd.Str();
        e.freq = rd.U64();
        e.refFreq = rd.U64();
        e.texts = rd.U32();
        e.percent = rd.F64();
        e.refPercent = rd.F64();
        e.keyness = rd.F64();
        e.p = rd.F64();
        e.k.logLikelihood = rd.F64();
        e.k.chiSquare = rd.F64();
        e.k.pLogLikelihood = rd.F64();
        e.k.pChiSquare = rd.F64();
        e.k.logRatio = rd.F64();
        e.k.bic = rd.F64();
        e.k.percentDiff = rd.F64();
        e.k.positive = rd.U8() != 0;
        r.entries.push_back(std::move(e));
    }
    // Extra keyword columns must match the entries read, one row each.
    if (!ReadExtraColumns(rd, KeywordExtraColumns(), r.extraColumns, r.entries) || !rd.Ok())
        return Damaged(error);
    return true;
}

bool ReadKeywordFile(const std::string &path, KeywordResult &r, std::string &error)
{
    std::string data;
    return ReadResultFile(path, data, error,
                          [&](std::string_view d) { return ParseKeywords(d, r, error); });
}

// ---- index ----

bool WriteIndexFiles(const CorpusIndex &r, const std::string &tokensPath, std::string &error)
{
    // The token numbers go straight from the index to the file.
    AtomicFileWriter tokens(tokensPath);
    // An index takes two files: this one with each text's name, sections and token ids, and the
    // ".types" file beside it with each type's string, frequency and text count.
    BinaryWriter tw;
    WriteFrame(tw, kKindIndexTokens, r.header);
    tw.U64(r.totalTokens);
    tw.U32(uint32_t(r.texts.size()));
    for (const auto &t : r.texts) {
        tw.Str(t.name);
        tw.U32(uint32_t(t.sections.size()));
        for (const auto &[name, at] : t.sections) {
            tw.Str(name);
            tw.U32(at);
        }
        tw.U64(t.tokens.size());
        // Flushes the text's header fields first, so they land in the file ahead of the raw token
        // ids appended next.
        Spill(tw, tokens, 0);
        // Token ids are written as raw 4-byte values in this machine's byte order, with no copy
        // into the buffer; ParseIndexTokens reads them back with Raw.
        tokens.Append(std::string_view(reinterpret_cast<const char *>(t.tokens.data()), t.tokens.size() * 4));
    }
    Spill(tw, tokens, 0);
    BinaryWriter yw;
    WriteFrame(yw, kKindIndexTypes, r.header);
    yw.U32(uint32_t(r.types.size()));
    for (size_t i = 0; i < r.types.size(); ++i) {
        yw.Str(r.types[i]);
        yw.U64(r.typeFreq[i]);
        yw.U32(r.typeTexts[i]);
    }
    // The types file is committed first. If it fails, the tokens writer is dropped uncommitted and
    // its temporary file removed, so neither target is replaced.
    return WriteFileAtomically(ReplaceExtension(tokensPath, ".types"), yw.Data(), error) &&
           tokens.Commit(error);
}

// Fills the type tables only; the frame's header is read into a local and dropped, because the
// index's header comes from the tokens file.
bool ParseIndexTypes(std::string_view data, CorpusIndex &r, std::string &error)
{
    BinaryReader rd(data);
    ResultHeader h;
    if (!ReadFrame(rd, kKindIndexTypes, h, error))
        return false;
    uint32_t n = rd.U32();
    // A type takes at least 16 bytes: string length 4, frequency 8, text count 4.
    if (!rd.CountFits(n, 16))
        return Damaged(error);
    r.types.resize(n);
    r.typeFreq.resize(n);
    r.typeTexts.resize(n);
    for (uint32_t i = 0; i < n && rd.Ok(); ++i) {
        r.types[i] = rd.Str();
        r.typeFreq[i] = rd.U64();
        r.typeTexts[i] = rd.U32();
    }
    if (!rd.Ok())
        return Damaged(error);
    return true;
}

// Expects r.types already filled by ParseIndexTypes, so each token id can be checked against the
// number of types.
bool ParseIndexTokens(std::string_view data, CorpusIndex &r, std::string &error)
{
    BinaryReader rd(data);
    if (!ReadFrame(rd, kKindIndexTokens, r.header, error))
        return false;
    r.totalTokens = rd.U64();
    uint32_t n = rd.U32();
    // A text takes at least 16 bytes: name length 4, section count 4, token count 8.
    if (!rd.CountFits(n, 16))
        return Damaged(error);
    r.texts.assign(n, {});
    for (auto &t : r.texts) {
        t.name = rd.Str();
        uint32_t s = rd.U32();
        // A section is a name and a u32 token position, so at least 8 bytes.
        if (!rd.CountFits(s, 8))
            return Damaged(error);
        for (uint32_t i = 0; i < s && rd.Ok(); ++i) {
            std::string name = rd.Str();
            uint32_t at = rd.U32();
            t.sections.emplace_back(std::move(name), at);
        }
        uint64_t m = rd.U64();
        if (!rd.CountFits(m, 4))
            return Damaged(error);
        t.tokens.resize(size_t(m));
        // An empty list has no storage to copy into: a text without running words is valid.
        if (m > 0)
            rd.Raw(t.tokens.data(), size_t(m) * 4);
        // Each id must name a type or be the sentence break marker. With no types loaded this
        // check is passed over, and ReadIndexFiles checks again afterwards.
        for (uint32_t &id : t.tokens)
            if (id != CorpusIndex::kSentenceBreak && id >= r.types.size() && !r.types.empty())
                return Damaged(error);
    }
    if (!rd.Ok())
        return Damaged(error);
    return true;
}

// Loads both files whole before parsing. The types file goes first so the tokens can be checked
// against it, and parse errors from either file are reported with the tokens file's path.
bool ReadIndexFiles(const std::string &tokensPath, CorpusIndex &r, std::string &error)
{
    std::string types, tokens;
    if (!ReadWhole(ReplaceExtension(tokensPath, ".types"), types, error) ||
        !ReadWhole(tokensPath, tokens, error))
        return false;
    if (!ParseIndexTypes(types, r, error) || !ParseIndexTokens(tokens, r, error)) {
        error = tokensPath + ": " + error;
        return false;
    }
    // Repeats the id check without the exception for an empty type list: an index with no types
    // may then hold only sentence breaks.
    for (const auto &t : r.texts)
        for (uint32_t id : t.tokens)
            if (id != CorpusIndex::kSentenceBreak && id >= r.types.size()) {
                error = tokensPath + ": damaged result file";
                return false;
            }
    return true;
}

} // namespace vb::engine
