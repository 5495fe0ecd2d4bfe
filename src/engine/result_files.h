#pragma once
// The engine's own result files. All share one frame (little-endian throughout):
//
//   8 bytes   magic "VBRESULT"
//   u32       kind: 1 word list (".lst"), 2 dazazevance (".cnc"), 3 key words (".kws"),
//             4 index tokens (".tokens"), 5 index types (".types")
//   u32       format version (1)
//   header    u32 n, n x (str key, str value)   settings and statistic variants
//             u32 n, n x str                    source texts
//             str                               creation time
//   payload   per kind (result_files.cpp writes and reads them field by field)
//   columns   only when a result shows statistics beyond its usual set (word lists: DP, ARF;
//             dazazevances: collocate statistics; key words): "XCOL", u32 n, n x str heading,
//             u64 rows (= the entries, or the collocates), rows x n x f64. Readers that know
//             no such columns stop before them, so the files stay readable by older programs
//             (version 1 still); the header's "extra columns" names them.
//
// A str is a u32 byte count and that many UTF-8 bytes. Readers check every count against the
// bytes left, so a damaged file fails with a message and never allocates beyond its size.
// Files are written to a temporary name and renamed, so a result is whole or absent.
#include "engine/results.h"

#include <string>
#include <string_view>

namespace vb::engine {

enum ResultKind : uint32_t {
    kKindWordList = 1,
    kKindConc = 2,
    kKindKeywords = 3,
    kKindIndexTokens = 4,
    kKindIndexTypes = 5,
};

bool WriteWordListFile(const WordListResult &r, const std::string &path, std::string &error);
bool ReadWordListFile(const std::string &path, WordListResult &r, std::string &error);
bool WriteConcFile(const ConcResult &r, const std::string &path, std::string &error);
// One dazazevance line as the .cnc file stores it (the parts of a run in pieces too).
class BinaryWriter;
class BinaryReader;
void WriteConcLine(BinaryWriter &w, const ConcLine &l);
// The same with the line's context given (a line whose context is in its result's spill).
void WriteConcLine(BinaryWriter &w, const ConcLine &l, std::string_view context);
ConcLine ReadConcLine(BinaryReader &r);
bool ReadConcFile(const std::string &path, ConcResult &r, std::string &error);
bool WriteKeywordFile(const KeywordResult &r, const std::string &path, std::string &error);
bool ReadKeywordFile(const std::string &path, KeywordResult &r, std::string &error);
// An index is two files: "<stem>.tokens" and "<stem>.types".
bool WriteIndexFiles(const CorpusIndex &r, const std::string &tokensPath, std::string &error);
bool ReadIndexFiles(const std::string &tokensPath, CorpusIndex &r, std::string &error);

// In-memory forms, for the fuzz targets and tests.
bool ParseWordList(std::string_view data, WordListResult &r, std::string &error);
// A word list read for key words only: the words stay in `bytes`, which must outlive `study`.
bool ParseKeywordStudy(std::string_view data, KeywordStudy &study, std::string &error);
bool ReadKeywordStudyFile(const std::string &path, std::string &bytes, KeywordStudy &study,
                          std::string &error);
bool ParseConc(std::string_view data, ConcResult &r, std::string &error);
bool ParseKeywords(std::string_view data, KeywordResult &r, std::string &error);
bool ParseIndexTokens(std::string_view data, CorpusIndex &r, std::string &error);
bool ParseIndexTypes(std::string_view data, CorpusIndex &r, std::string &error);

// Writes bytes whole or not at all (temporary file, then rename).
bool WriteFileAtomically(const std::string &path, const std::string &bytes, std::string &error);

// The same for output written piece by piece: nothing appears at `path` until Commit(), and
// the temporary file is removed when the writer ends without one.
//
// The temporary file lies beside `path` as "<path>.part<pid>-<16 random hex digits>" (in a
// folder others can write to as well): it is created with O_CREAT | O_EXCL | O_NOFOLLOW, so a
// name planted there beforehand, link or file, is never opened; another random name is tried
// instead. Commit() flushes it to the disk (fsync) and renames it over `path`; a link found at
// `path` is replaced, never followed.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;
    bool Ok() const { return m_fd >= 0 && !m_failed; }
    void Append(std::string_view bytes);
    bool Commit(std::string &error);
    // The temporary file's name (empty when it could not be created).
    const std::string &TemporaryName() const { return m_tmp; }

private:
    std::string m_path, m_tmp;
    int m_fd = -1;
    bool m_failed = false;
    int m_errno = 0;
};

// Creates a new file beside `path` for writing, exclusively and without following links, as
// AtomicFileWriter names it; returns the descriptor (or -1 with errno set) and its name.
int CreateTemporaryBeside(const std::string &path, std::string &tmpName);
// Flushes `fd` to the disk and closes it; false (errno set) when either fails.
bool SyncAndClose(int fd);

std::string ReplaceExtension(const std::string &path, const std::string &ext);
std::string CurrentTimeIso();

} // namespace vb::engine
