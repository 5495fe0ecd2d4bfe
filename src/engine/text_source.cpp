/*
 * Turns a file specification into a sorted list of texts (plain files and zip members), reads each
 * text's bytes under size caps, decodes them to UTF-8 and takes out mark-up. LoadText runs these
 * stages in a fixed order: ReadTextBytes (a plain file, or a member through a per-thread cached
 * archive), then DecodeToUtf8 (byte-order marks, UTF-16 without one, valid UTF-8, else an 8-bit
 * code page through ICU), then CleanMarkup. Binary data is refused at reading, judged from its
 * first kBinaryProbeBytes, and again at decoding, from zero bytes in the first 8192. AppendUtf8
 * and DecodeUtf8At turn surrogates, out-of-range code points and malformed bytes into U+FFFD.
 */
#include "engine/text_source.h"
#include "engine/tag_end.h"

#include "engine/binary_io.h"
#include "engine/bits.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unicode/ucnv.h>
#include <unistd.h>
#include <zip.h>

namespace fs = std::filesystem;

namespace vb::engine {

// ---- UTF-8 helpers ----

void AppendUtf8(std::string &out, char32_t c)
{
    // Encodes one code point in one to four bytes; for example, U+00E9 gives 0xC3 (0xC0 | 0xE9 >>
    // 6) and 0xA9 (0x80 | 0x29).
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // Surrogate halves have no UTF-8 form of their own, so they are written as U+FFFD, as are
        // code points above U+10FFFF below.
        if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x110000) {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        AppendUtf8(out, 0xFFFD);
    }
}

// Decodes the character at p (p must lie before end) and sets length to its byte count. A
// truncated, overlong, surrogate or out-of-range sequence, or a stray continuation byte, yields
// U+FFFD with length 1, so the caller resumes at the very next byte.
char32_t DecodeUtf8At(const char *p, const char *end, int &length)
{
    const auto *s = reinterpret_cast<const unsigned char *>(p);
    const auto avail = end - p;
    unsigned char b = s[0];
    if (b < 0x80) {
        length = 1;
        return b;
    }
    // cont never reads at or past end, so a sequence cut off by the end of the buffer fails
    // instead of overrunning it.
    auto cont = [&](int i) { return i < avail && (s[i] & 0xC0) == 0x80; };
    // Lead bytes 0xC0 and 0xC1 could only encode values below 0x80, so the two-byte range starts
    // at 0xC2.
    if (b >= 0xC2 && b < 0xE0 && cont(1)) {
        length = 2;
        return char32_t(((b & 0x1F) << 6) | (s[1] & 0x3F));
    }
    if (b >= 0xE0 && b < 0xF0 && cont(1) && cont(2)) {
        char32_t c = ((b & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F);
        if (c >= 0x800 && !(c >= 0xD800 && c < 0xE000)) {
            length = 3;
            return c;
        }
    }
    if (b >= 0xF0 && b < 0xF5 && cont(1) && cont(2) && cont(3)) {
        char32_t c = ((b & 0x07) << 18) | ((s[1] & 0x3F) << 12) | ((s[2] & 0x3F) << 6) | (s[3] & 0x3F);
        if (c >= 0x10000 && c < 0x110000) {
            length = 4;
            return c;
        }
    }
    length = 1;
    return 0xFFFD;
}

size_t Utf8Length(std::string_view s)
{
    // Characters = bytes - continuation bytes (10xxxxxx), eight bytes at a time: a byte's
    // top bit set and the bit below it clear.
    size_t n = s.size();
    const char *p = s.data();
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        // Shifting left by one moves each byte's bit 6 into its bit 7, so the mask keeps bit 7
        // only where bit 6 is clear; byte order does not matter, as only the count is used.
        n -= CountBits(v & ~(v << 1) & 0x8080808080808080ull);
    }
    for (; i < s.size(); ++i)
        n -= (static_cast<unsigned char>(p[i]) & 0xC0) == 0x80;
    return n;
}

std::string Utf32ToUtf8(std::u32string_view s)
{
    std::string out;
    for (char32_t c : s)
        AppendUtf8(out, c);
    return out;
}

std::u32string Utf8ToUtf32(std::string_view s)
{
    std::u32string out;
    const char *p = s.data(), *end = s.data() + s.size();
    // Each invalid byte becomes one U+FFFD, as DecodeUtf8At then reports length 1.
    while (p < end) {
        int len = 1;
        out.push_back(DecodeUtf8At(p, end, len));
        p += len;
    }
    return out;
}

// ---- wildcards and file specifications ----

bool WildcardMatch(std::string_view pattern, std::string_view text)
{
    // Greedy matching with backtracking to the last '*': on a mismatch, the star takes one more
    // text byte and matching resumes after it. '?' matches a single byte, and the comparison is
    // case-sensitive, so callers lower-case both sides. Example: for "*.txt" against "a.txt", the
    // star first takes nothing and fails at 'a', then takes "a", and the rest matches.
    size_t p = 0, t = 0, starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starT = t;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

namespace {

// Lower-cases ASCII letters only; other bytes, including UTF-8 sequences, stay as they are.
std::string Lower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// Splits at any of the separator characters, trims spaces, tabs and line ends from each piece and
// drops pieces left empty: "a; ;b" split at ";" gives "a" and "b".
std::vector<std::string> SplitAny(const std::string &s, const char *seps)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char c : s) {
        if (std::strchr(seps, c)) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    parts.push_back(cur);
    std::vector<std::string> out;
    for (auto &p : parts) {
        size_t a = p.find_first_not_of(" \t\r\n");
        if (a == std::string::npos)
            continue;
        size_t b = p.find_last_not_of(" \t\r\n");
        out.push_back(p.substr(a, b - a + 1));
    }
    return out;
}

bool IsZipName(const std::string &path)
{
    // Case-insensitive; the name must be longer than ".zip" itself.
    return path.size() > 4 && Lower(path.substr(path.size() - 4)) == ".zip";
}

// Adds one item per file member. Directory entries (a trailing '/') and nameless entries are
// skipped, and a non-empty pattern is matched case-insensitively against the member's base name
// only, not its folders.
void AddZipMembers(const std::string &path, const std::string &memberPattern,
                   std::vector<TextItem> &out)
{
    int err = 0;
    zip_t *z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!z) {
        // A damaged archive still appears as one item, so that its failure is reported.
        out.push_back({path, "?"});
        return;
    }
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char *name = zip_get_name(z, zip_uint64_t(i), 0);
        if (!name)
            continue;
        std::string m = name;
        if (m.empty() || m.back() == '/')
            continue;
        std::string base = m.substr(m.find_last_of('/') == std::string::npos ? 0 : m.find_last_of('/') + 1);
        if (!memberPattern.empty() && !WildcardMatch(Lower(memberPattern), Lower(base)))
            continue;
        out.push_back({path, m});
    }
    zip_close(z);
}

// A zip file gives one item per member; any other file gives one item with an empty member.
void AddFile(const fs::path &p, const std::string &pattern, std::vector<TextItem> &out)
{
    const std::string s = p.string();
    if (IsZipName(s)) {
        // "*.zip" asks for the archives' members; a member pattern may follow "*.txt".
        AddZipMembers(s, "", out);
    } else {
        (void)pattern;
        out.push_back({s, ""});
    }
}

// A folder's files are added as they are listed, and its subfolders are walked afterwards.
// Symbolic links to folders are not followed, walking stops below depth 64, and a folder that
// cannot be listed adds nothing.
void Walk(const fs::path &dir, const std::string &pattern, const std::vector<std::string> &excluded,
          bool recurse, std::vector<TextItem> &out, int depth)
{
    std::error_code ec;
    if (depth > 64)
        return;
    fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    if (ec)
        return;
    std::vector<fs::path> subdirs;
    for (const auto &entry : it) {
        std::error_code e2;
        const auto name = entry.path().filename().string();
        if (entry.is_directory(e2)) {
            if (recurse && !entry.is_symlink(e2))
                subdirs.push_back(entry.path());
            continue;
        }
        // Anything else that matches (a FIFO, socket or device) is kept, so that reading it
        // refuses it by name instead of leaving it out unsaid.
        if (!entry.is_regular_file(e2)) {
            if (pattern.empty() || WildcardMatch(Lower(pattern), Lower(name)))
                out.push_back({entry.path().string(), ""});
            continue;
        }
        // When an archive's own name misses a wildcard pattern other than "*.zip", the pattern is
        // tried on its members, so "*.txt" finds the .txt members of every archive.
        if (pattern.empty() || WildcardMatch(Lower(pattern), Lower(name)))
            AddFile(entry.path(), pattern, out);
        else if (IsZipName(name) && !pattern.empty() && Lower(pattern) != "*.zip" &&
                 pattern.find('*') != std::string::npos)
            AddZipMembers(entry.path().string(), pattern, out);
    }
    for (const auto &sd : subdirs) {
        const auto name = sd.filename().string();
        // Excluded entries are matched case-insensitively, as wildcards against the subfolder's
        // name or as its whole path; the folder named in the specification itself is never
        // checked.
        bool skip = false;
        for (const auto &ex : excluded)
            if (WildcardMatch(Lower(ex), Lower(name)) || Lower(ex) == Lower(sd.string()))
                skip = true;
        if (!skip)
            Walk(sd, pattern, excluded, recurse, out, depth + 1);
    }
}

} // namespace

// Each ';'-separated part, with backslashes turned into '/', is one of the following: a folder
// (all its files), a wildcard pattern (matched in its parent folder, or in "." when it names
// none), a file, or something else that exists. A part that does not exist adds nothing.
std::vector<TextItem> ExpandFileSpecification(const std::string &spec, const std::string &excluded,
                                              bool includeSubfolders)
{
    std::vector<TextItem> out;
    const auto excl = SplitAny(excluded, ";,");
    for (std::string one : SplitAny(spec, ";")) {
        for (char &c : one)
            if (c == '\\')
                c = '/';
        std::error_code ec;
        fs::path p(one);
        if (fs::is_directory(p, ec)) {
            Walk(p, "", excl, includeSubfolders, out, 0);
        } else if (one.find_first_of("*?") != std::string::npos) {
            fs::path dir = p.parent_path();
            if (dir.empty())
                dir = ".";
            Walk(dir, p.filename().string(), excl, includeSubfolders, out, 0);
        } else if (fs::is_regular_file(p, ec)) {
            AddFile(p, "", out);
        } else if (fs::exists(p, ec)) {
            out.push_back({one, ""}); // not a regular file: refused by name when read
        }
    }
    // Sorted by path, then member, so that duplicates from overlapping parts lie together and are
    // removed.
    std::sort(out.begin(), out.end(), [](const TextItem &a, const TextItem &b) {
        return a.path != b.path ? a.path < b.path : a.member < b.member;
    });
    out.erase(std::unique(out.begin(), out.end(),
                          [](const TextItem &a, const TextItem &b) {
                              return a.path == b.path && a.member == b.member;
                          }),
              out.end());
    return out;
}

// ---- reading ----

namespace {

std::string OpenFailure(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return "no such file";
    case EACCES:
    case EPERM:
        return "permission denied (the file may not be read)";
    default:
        return std::string("cannot open: ") + std::strerror(error);
    }
}

std::string Bytes(uint64_t n) { return std::to_string(n) + " bytes"; }

struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
};

// Collects the bytes of a text with its cap, and tells binary data from its first bytes.
class TextCollector {
public:
    // Without refuseBinary, the collector counts as already probed, so Probe never refuses
    // anything.
    TextCollector(std::string &out, uint64_t cap, bool refuseBinary)
        : m_out(out), m_cap(cap), m_probed(!refuseBinary)
    {
    }
    // How many bytes the next read may bring: up to the end of the probe first.
    size_t Want(size_t room) const
    {
        // Before the probe, a read is cut short at the end of the probe block, so the probe sees
        // exactly the first kBinaryProbeBytes.
        return m_probed || m_out.size() >= kBinaryProbeBytes
                   ? room
                   : std::min(room, kBinaryProbeBytes - m_out.size());
    }
    bool Append(const char *p, size_t n, std::string &reason, const char *tooLarge)
    {
        // The cap is checked before appending: with a cap of 100 and 60 bytes held, a read of 50
        // is refused and none of it is kept.
        if (m_out.size() + n > m_cap) {
            reason = std::string(tooLarge) + " (more than " + Bytes(m_cap) + ")";
            return false;
        }
        m_out.append(p, n);
        return Probe(false, reason);
    }
    // Called after bytes were placed at the end of `out` directly.
    bool Probe(bool atEnd, std::string &reason)
    {
        // Probes once only: when the probe block is full, or at the end (atEnd) for a text shorter
        // than that block.
        if (m_probed || (!atEnd && m_out.size() < kBinaryProbeBytes))
            return true;
        m_probed = true;
        if (!LooksBinary(m_out))
            return true;
        reason = "binary file (not a text)";
        return false;
    }

private:
    std::string &m_out;
    uint64_t m_cap;
    bool m_probed;
};

bool ReadPlainFile(const std::string &path, std::string &out, std::string &reason,
                   uint64_t cap, bool refuseBinary)
{
    // O_NONBLOCK: a FIFO without a writer would otherwise keep the open waiting for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        reason = OpenFailure(errno);
        return false;
    }
    FdCloser closer{fd};
    struct stat st {};
    // The type is checked on the opened descriptor, so the file that must be regular is the one
    // actually read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = "not a regular file (a folder, FIFO, socket or device)";
        return false;
    }
    // Blocking reads are restored once the file is known to be regular.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // A stated size over the cap is refused before anything is read.
    if (uint64_t(st.st_size) > cap) {
        reason = "file too large (" + Bytes(uint64_t(st.st_size)) + ", at most " + Bytes(cap) + ")";
        return false;
    }
#ifdef POSIX_FADV_SEQUENTIAL
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    // The stated size is a first guess: a file may grow while it is read, and files of the
    // system state none. One byte beyond the cap is room enough to tell.
    out.resize(size_t(std::min<uint64_t>(uint64_t(st.st_size), cap) + 1));
    size_t done = 0;
    bool probed = !refuseBinary;
    auto refuse = [&](std::string why) {
        reason = std::move(why);
        out.clear();
        return false;
    };
    while (true) {
        // When the buffer is full, a full buffer of cap + 1 bytes means the file is over the cap.
        // Otherwise the buffer grows to twice its size, at least 64 KiB and at most cap + 1. A
        // file stating size 0 starts with a 1-byte buffer, which grows to 64 KiB after its first
        // byte.
        if (done == out.size()) {
            if (done > cap)
                break;
            out.resize(size_t(std::min<uint64_t>(cap + 1, std::max<uint64_t>(done * 2, 1 << 16))));
        }
        // Up to the end of the binary probe first, so that binary data is refused early.
        const size_t want = probed ? out.size() - done
                                   : std::min(out.size() - done, kBinaryProbeBytes - done);
        const ssize_t r = ::read(fd, out.data() + done, want);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return refuse(std::string("read error: ") + std::strerror(errno));
        if (r == 0)
            break;
        done += size_t(r);
        // The probe runs once, on exactly the first kBinaryProbeBytes, since the reads above stop
        // at that point.
        if (!probed && done >= kBinaryProbeBytes) {
            probed = true;
            if (LooksBinary(std::string_view(out.data(), done)))
                return refuse("binary file (not a text)");
        }
    }
    out.resize(done);
    // More than cap bytes can only come from a file longer than it stated.
    if (done > cap)
        return refuse("file too large (more than " + Bytes(cap) + ")");
    // A file shorter than the probe block is probed here, whole.
    if (!probed && LooksBinary(out))
        return refuse("binary file (not a text)");
    return true;
}

// The last archive read in this thread, kept open: reading the members of one archive one
// after another opens it (and reads its directory) once. It is taken again only while the
// file is the same (device, inode, size and time of last change).
class OpenArchive {
public:
    // Discards the archive still open when the thread ends.
    ~OpenArchive() { Close(); }
    // Returns the cached archive, or reopens it when none is open or the path or the file's
    // identity has changed; statedTotal, the sum of all members' stated sizes, is worked out once
    // per opening. A failed stat or a non-regular file also drops the cached archive.
    zip_t *Get(const std::string &path, uint64_t &statedTotal, std::string &reason)
    {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            Close();
            reason = OpenFailure(errno);
            return nullptr;
        }
        if (!S_ISREG(st.st_mode)) {
            Close();
            reason = "not a regular file (a folder, FIFO, socket or device)";
            return nullptr;
        }
        if (!m_zip || path != m_path || st.st_dev != m_st.st_dev || st.st_ino != m_st.st_ino ||
            st.st_size != m_st.st_size || st.st_mtim.tv_sec != m_st.st_mtim.tv_sec ||
            st.st_mtim.tv_nsec != m_st.st_mtim.tv_nsec) {
            Close();
            int err = 0;
            m_zip = zip_open(path.c_str(), ZIP_RDONLY, &err);
            if (!m_zip) {
                reason = "damaged or unreadable zip archive";
                return nullptr;
            }
            m_path = path;
            m_st = st;
            m_total = 0;
            const zip_int64_t n = zip_get_num_entries(m_zip, 0);
            for (zip_int64_t i = 0; i < n; ++i) {
                zip_stat_t ms;
                zip_stat_init(&ms);
                if (zip_stat_index(m_zip, zip_uint64_t(i), 0, &ms) == 0 && (ms.valid & ZIP_STAT_SIZE))
                    m_total += ms.size;
            }
        }
        statedTotal = m_total;
        return m_zip;
    }

private:
    void Close()
    {
        if (m_zip)
            zip_discard(m_zip);
        m_zip = nullptr;
        m_path.clear();
    }
    zip_t *m_zip = nullptr;
    std::string m_path;
    struct stat m_st {};
    uint64_t m_total = 0;
};

struct ZipFileCloser {
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};

bool ReadZipMember(const TextItem &item, std::string &out, std::string &reason,
                   const ReadLimits &limits)
{
    // Being thread_local, each thread keeps its own open archive and its own zip_t.
    thread_local OpenArchive archive;
    uint64_t statedTotal = 0;
    zip_t *z = archive.Get(item.path, statedTotal, reason);
    if (!z)
        return false;
    // The check is made for every member read, against the total of all members, not only the ones
    // asked for.
    if (statedTotal > limits.archiveBytes) {
        reason = "zip archive too large: its members unpack to " + Bytes(statedTotal) +
                 ", at most " + Bytes(limits.archiveBytes) + " are read from one archive";
        return false;
    }
    const zip_int64_t index = zip_name_locate(z, item.member.c_str(), 0);
    zip_stat_t st;
    zip_stat_init(&st);
    if (index < 0 || zip_stat_index(z, zip_uint64_t(index), 0, &st) != 0) {
        reason = "zip member not readable";
        return false;
    }
    // A member with no stated size counts as 0 bytes, so in that case only an empty member can be
    // read.
    const uint64_t stated = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    if (stated > limits.memberBytes) {
        reason = "zip member too large (" + Bytes(stated) + ", at most " + Bytes(limits.memberBytes) + ")";
        return false;
    }
    std::unique_ptr<zip_file_t, ZipFileCloser> f(zip_fopen_index(z, zip_uint64_t(index), 0));
    if (!f) {
        reason = "zip member not readable";
        return false;
    }
    // Never more than the member states: data beyond it is a damaged (or forged) member.
    out.reserve(size_t(stated));
    TextCollector collect(out, stated, limits.refuseBinary);
    char buf[1 << 16];
    while (true) {
        const zip_int64_t got = zip_fread(f.get(), buf, collect.Want(sizeof buf));
        if (got < 0) {
            reason = "damaged zip member";
            out.clear();
            return false;
        }
        if (got == 0)
            break;
        if (!collect.Append(buf, size_t(got), reason, "damaged zip member: more data than it states")) {
            out.clear();
            return false;
        }
    }
    if (out.size() != stated) {
        reason = "damaged zip member: less data than it states";
        out.clear();
        return false;
    }
    // A member shorter than the probe block is probed here, once all its data is in.
    if (!collect.Probe(true, reason)) {
        out.clear();
        return false;
    }
    return true;
}

} // namespace

// Judges the first kBinaryProbeBytes: a UTF-16 or UTF-8 byte-order mark, or no zero byte at all,
// means text; otherwise only a UTF-16 pattern of zeros does.
bool LooksBinary(std::string_view firstBytes)
{
    const auto *b = reinterpret_cast<const unsigned char *>(firstBytes.data());
    const size_t n = firstBytes.size();
    if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF)))
        return false;
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return false;
    const size_t probe = std::min(n, kBinaryProbeBytes);
    if (std::memchr(b, 0, probe) == nullptr)
        return false;
    size_t evenZero = 0, oddZero = 0;
    for (size_t i = 0; i + 1 < probe; i += 2) {
        evenZero += b[i] == 0;
        oddZero += b[i + 1] == 0;
    }
    // For a probe of 100 bytes (50 pairs), little-endian needs at least 45 zeros at odd offsets
    // and none at even ones; big-endian needs the reverse.
    const bool utf16le = probe >= 4 && oddZero * 10 >= probe / 2 * 9 && evenZero == 0;
    const bool utf16be = probe >= 4 && evenZero * 10 >= probe / 2 * 9 && oddZero == 0;
    return !utf16le && !utf16be;
}

// A non-empty member names a zip member of item.path; otherwise item.path is a plain file held to
// fileBytes.
bool ReadTextBytes(const TextItem &item, std::string &out, std::string &reason,
                   const ReadLimits &limits)
{
    out.clear();
    if (!item.member.empty())
        return ReadZipMember(item, out, reason, limits);
    return ReadPlainFile(item.path, out, reason, limits.fileBytes, limits.refuseBinary);
}

// The plain file is held to maxBytes and a zip member to the smaller of maxBytes and
// kDefaultZipMemberLimit; the other limits keep ReadLimits' defaults.
bool ReadTextBytes(const TextItem &item, std::string &out, std::string &reason, uint64_t maxBytes)
{
    ReadLimits limits;
    limits.fileBytes = maxBytes;
    limits.memberBytes = std::min(maxBytes, kDefaultZipMemberLimit);
    return ReadTextBytes(item, out, reason, limits);
}

namespace {

// True when every sequence decodes. DecodeUtf8At signals a bad sequence with U+FFFD, so only the
// three bytes EF BF BD, which are U+FFFD itself, may decode to it.
bool IsValidUtf8(const std::string &s)
{
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const auto *end = p + s.size();
    while (p < end) {
        // Fast ASCII skip, eight bytes at a time.
        while (end - p >= 8) {
            uint64_t v;
            std::memcpy(&v, p, 8);
            if (v & 0x8080808080808080ull)
                break;
            p += 8;
        }
        if (p >= end)
            break;
        if (*p < 0x80) {
            ++p;
            continue;
        }
        int len = 1;
        char32_t c = DecodeUtf8At(reinterpret_cast<const char *>(p), reinterpret_cast<const char *>(end), len);
        if (c == 0xFFFD && !(len == 3 && p[0] == 0xEF && p[1] == 0xBF && p[2] == 0xBD))
            return false;
        p += len;
    }
    return true;
}

// Converts the UTF-16 units that start at byte offset start, which must not exceed the size. A
// last odd byte is dropped, a high surrogate followed by a low one makes one code point, and a
// lone surrogate becomes U+FFFD through AppendUtf8.
void Utf16ToUtf8(const std::string &bytes, size_t start, bool bigEndian, std::string &out)
{
    out.clear();
    out.reserve((bytes.size() - start) * 3 / 2);
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.data());
    size_t n = (bytes.size() - start) / 2;
    auto unit = [&](size_t i) -> char16_t {
        size_t o = start + 2 * i;
        return bigEndian ? char16_t((b[o] << 8) | b[o + 1]) : char16_t(b[o] | (b[o + 1] << 8));
    };
    for (size_t i = 0; i < n; ++i) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n) {
            char32_t d = unit(i + 1);
            if (d >= 0xDC00 && d < 0xE000) {
                // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
                ++i;
            }
        }
        AppendUtf8(out, c);
    }
}

} // namespace

// Replaces bytes with their UTF-8, trying these in turn: a UTF-16 byte-order mark; a UTF-8
// byte-order mark (dropped, with bad bytes repaired); zero bytes in the first 8192 bytes (UTF-16
// without a mark, or else refused as binary); valid UTF-8 as it stands; and finally the code page
// ansiCodepage, or windows-1252 when that is empty or unknown to ICU.
bool DecodeToUtf8(std::string &bytes, const std::string &ansiCodepage, std::string &reason)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.data());
    if (bytes.size() >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
        std::string out;
        Utf16ToUtf8(bytes, 2, b[0] == 0xFE, out);
        bytes.swap(out);
        return true;
    }
    if (bytes.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        bytes.erase(0, 3);
        if (!IsValidUtf8(bytes)) {
            // Repair rather than refuse: each bad byte becomes U+FFFD.
            std::string out;
            const char *p = bytes.data(), *end = p + bytes.size();
            while (p < end) {
                int len = 1;
                AppendUtf8(out, DecodeUtf8At(p, end, len));
                p += len;
            }
            bytes.swap(out);
        }
        return true;
    }
    // Binary content: zero bytes in the first block of an 8-bit text.
    const size_t probe = std::min<size_t>(bytes.size(), 8192);
    size_t zeros = 0;
    for (size_t i = 0; i < probe; ++i)
        zeros += b[i] == 0;
    if (zeros > 0) {
        // UTF-16 without a byte-order mark: every other byte zero in mostly-ASCII text.
        size_t evenZero = 0, oddZero = 0;
        for (size_t i = 0; i + 1 < probe; i += 2) {
            evenZero += b[i] == 0;
            oddZero += b[i + 1] == 0;
        }
        // At least 90% of the odd bytes zero and no even byte zero reads as little-endian UTF-16;
        // the mirror case below reads as big-endian.
        if (probe >= 4 && oddZero * 10 >= probe / 2 * 9 && evenZero == 0) {
            std::string out;
            Utf16ToUtf8(bytes, 0, false, out);
            bytes.swap(out);
            return true;
        }
        if (probe >= 4 && evenZero * 10 >= probe / 2 * 9 && oddZero == 0) {
            std::string out;
            Utf16ToUtf8(bytes, 0, true, out);
            bytes.swap(out);
            return true;
        }
        reason = "binary file (not a text)";
        return false;
    }
    if (IsValidUtf8(bytes))
        return true;
    UErrorCode status = U_ZERO_ERROR;
    UConverter *conv = ucnv_open(ansiCodepage.empty() ? "windows-1252" : ansiCodepage.c_str(), &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        conv = ucnv_open("windows-1252", &status);
        if (U_FAILURE(status)) {
            reason = "no converter for the 8-bit code page";
            return false;
        }
    }
    // The buffer holds one UTF-16 unit per input byte plus one; a conversion needing more sets a
    // failing status.
    std::u16string u16(bytes.size() + 1, u'\0');
    int32_t len = ucnv_toUChars(conv, reinterpret_cast<UChar *>(u16.data()), int32_t(u16.size()),
                                bytes.data(), int32_t(bytes.size()), &status);
    ucnv_close(conv);
    if (U_FAILURE(status)) {
        reason = "cannot convert from the 8-bit code page";
        return false;
    }
    std::string out;
    out.reserve(size_t(len) * 2);
    for (int32_t i = 0; i < len; ++i) {
        char32_t c = u16[size_t(i)];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < len) {
            char32_t d = u16[size_t(i) + 1];
            if (d >= 0xDC00 && d < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
                ++i;
            }
        }
        AppendUtf8(out, c);
    }
    bytes.swap(out);
    return true;
}

// ---- mark-up ----

bool MarkupLists::Load(const TextSettings &settings, std::string &reason)
{
    // Fills exclude and entities from two binary list files, each read with a 64 MiB cap; a file
    // that cannot be read leaves its list empty and sets no reason. In both files, a negative
    // count means a version field follows, and the count is its absolute value. The result is
    // false whenever reason is non-empty, including a reason set before the call.
    exclude.clear();
    entities.clear();
    auto readFile = [&](const std::string &path, std::string &data) {
        TextItem item{path, ""};
        std::string why;
        return ReadTextBytes(item, data, why, 64u << 20);
    };
    if (!settings.tagsToExcludeFile.empty()) {
        std::string data;
        if (readFile(settings.tagsToExcludeFile, data)) {
            BinaryReader r(data);
            int32_t count = r.I32();
            int32_t version = 0;
            if (count < 0) {
                version = r.I32();
                count = -count;
            }
            for (int32_t i = 0; i < count && r.Ok(); ++i) {
                // Each record holds 84 bytes before its tag in versioned files and 12 in the
                // others; these are skipped unread.
                r.Skip(version > 0 ? 84 : 12);
                std::string tag = r.AString();
                r.AString(); // description
                if (!r.Ok())
                    break;
                Stretch st;
                // "<note>*</note>": opening part, then the closing tag after the last "*".
                size_t star = tag.find('*');
                // Example: "<note>*</note>" gives an open part of "<note>" (cut at the star),
                // which becomes "<note" once the trailing '>' is removed, and a close part of
                // "</note>". "<b>", with no "</", gives "<b" and an empty close part, so the
                // stretch ends at the next '>'.
                size_t closeAt = tag.rfind("</");
                if (closeAt != std::string::npos && closeAt > 0) {
                    st.open = tag.substr(0, std::min(closeAt, star));
                    st.close = tag.substr(closeAt);
                } else {
                    st.open = tag.substr(0, star);
                    st.close = "";
                }
                while (!st.open.empty() && (st.open.back() == '*' || st.open.back() == '>'))
                    st.open.pop_back();
                if (!st.open.empty())
                    exclude.push_back(st);
            }
            if (!r.Ok())
                reason = "damaged mark-up exclusion list";
        }
    }
    if (!settings.entitiesFile.empty()) {
        std::string data;
        if (readFile(settings.entitiesFile, data)) {
            BinaryReader r(data);
            int32_t count = r.I32();
            if (count < 0) {
                r.I32();
                count = -count;
            }
            for (int32_t i = 0; i < count && r.Ok(); ++i) {
                // The short form is one UTF-16 unit, encoded to UTF-8 below; the unit after it is
                // skipped.
                char16_t shortForm = char16_t(r.U16());
                r.U16();
                std::string longForm = r.AString();
                if (!r.Ok())
                    break;
                // Entries without a long form are left out, so every long form has a first
                // character for CleanMarkup to test.
                if (longForm.empty())
                    continue;
                std::string s;
                AppendUtf8(s, shortForm);
                entities.emplace_back(longForm, s);
            }
            // Longest forms first, so that "&amp;amp;"-like prefixes do not shadow longer ones.
            std::stable_sort(entities.begin(), entities.end(), [](const auto &a, const auto &b) {
                return a.first.size() > b.first.size();
            });
        }
    }
    return reason.empty();
}

namespace {

// Each occurrence of a sentence or paragraph marker becomes its mark character, before any
// mark-up is taken out (markers such as "<s>" look like tags). The longest marker wins where
// two start at the same place.
void MarkStructure(std::string &text, const TextSettings &settings)
{
    if (settings.sentenceMarkers.empty() && settings.paragraphMarkers.empty())
        return;
    std::vector<std::pair<std::string_view, char>> markers;
    for (const auto &m : settings.sentenceMarkers)
        if (!m.empty())
            markers.emplace_back(m, kSentenceMark);
    for (const auto &m : settings.paragraphMarkers)
        if (!m.empty())
            markers.emplace_back(m, kParagraphMark);
    std::sort(markers.begin(), markers.end(),
              [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
    // firsts holds each distinct first byte of the markers, so find_first_of skips straight to
    // places where a marker may start.
    std::string firsts;
    for (const auto &m : markers)
        if (firsts.find(m.first[0]) == std::string::npos)
            firsts.push_back(m.first[0]);
    // Mark characters already in the text become spaces, so that afterwards only markers produce
    // them.
    for (char &c : text)
        if (c == kSentenceMark || c == kParagraphMark)
            c = ' ';
    std::string out;
    out.reserve(text.size());
    size_t copied = 0, pos = 0;
    while ((pos = text.find_first_of(firsts, pos)) != std::string::npos) {
        const auto hit = std::find_if(markers.begin(), markers.end(), [&](const auto &m) {
            return text.compare(pos, m.first.size(), m.first) == 0;
        });
        if (hit == markers.end()) {
            ++pos;
            continue;
        }
        out.append(text, copied, pos - copied);
        out.push_back(hit->second);
        pos += hit->first.size();
        copied = pos;
    }
    // copied stays 0 only when no marker was found, since each marker is at least one byte long;
    // the text is then kept, with just its mark characters blanked.
    if (copied == 0)
        return;
    out.append(text, copied, std::string::npos);
    text.swap(out);
}

} // namespace

// Runs on decoded UTF-8 text in a fixed order: cut the header up to and including the first
// headerEnd, cut at the first end-of-text marker, mark structure, replace each exclusion stretch
// by one space, replace entities, then take out tags to ignore and record sections. Each section
// holds the tag text and its byte position in the cleaned text.
void CleanMarkup(std::string &text, const TextSettings &settings, const MarkupLists &lists,
                 std::vector<SectionMark> *sections)
{
    if (settings.cutHeader && !settings.headerEnd.empty()) {
        size_t at = text.find(settings.headerEnd);
        if (at != std::string::npos)
            text.erase(0, at + settings.headerEnd.size());
    }
    if (!settings.endOfTextMarker.empty()) {
        size_t at = text.find(settings.endOfTextMarker);
        if (at != std::string::npos)
            text.resize(at);
    }
    MarkStructure(text, settings);
    // Each stretch is one pass over the whole text, in list order, so a later stretch sees the
    // spaces left by earlier ones.
    for (const auto &st : lists.exclude) {
        size_t pos = 0;
        std::string out;
        bool changed = false;
        size_t copied = 0;
        while ((pos = text.find(st.open, pos)) != std::string::npos) {
            size_t end;
            if (st.close.empty()) {
                end = text.find('>', pos);
                end = end == std::string::npos ? std::string::npos : end + 1;
            } else {
                end = text.find(st.close, pos + st.open.size());
                end = end == std::string::npos ? std::string::npos : end + st.close.size();
            }
            // A stretch with no end stops the search for this stretch; it and the text after it
            // stay.
            if (end == std::string::npos)
                break;
            out.append(text, copied, pos - copied);
            out.push_back(' ');
            copied = end;
            pos = end;
            changed = true;
        }
        if (changed) {
            out.append(text, copied, std::string::npos);
            text.swap(out);
        }
    }
    if (!lists.entities.empty()) {
        std::string out;
        out.reserve(text.size());
        size_t i = 0;
        // At each byte, the first long form that matches wins, which after the sort in Load is the
        // longest; a byte that matches none is copied.
        while (i < text.size()) {
            bool done = false;
            for (const auto &[longForm, shortForm] : lists.entities) {
                if (text[i] == longForm[0] && text.compare(i, longForm.size(), longForm) == 0) {
                    out += shortForm;
                    i += longForm.size();
                    done = true;
                    break;
                }
            }
            if (!done)
                out.push_back(text[i++]);
        }
        text.swap(out);
    }
    const bool wantSections = sections && !settings.sectionMarker.empty();
    if (!settings.ignoreTagsActive || settings.ignoreTags.empty()) {
        if (wantSections) {
            size_t pos = 0;
            while ((pos = text.find(settings.sectionMarker, pos)) != std::string::npos) {
                size_t end = text.find_first_of(">\n", pos);
                // A section tag runs to its '>' (included), or else up to the line end or the end
                // of the text (excluded); with marker "<sec", "<sec a>x" gives "<sec a>".
                end = end == std::string::npos ? text.size() : end + (text[end] == '>');
                sections->push_back({text.substr(pos, end - pos), pos});
                pos = end;
            }
        }
        return;
    }
    // Tags to ignore, in place: the output never runs ahead of the input.
    std::string openers, closers;
    std::vector<std::pair<std::string, std::string>> multi;
    // ASCII pairs go into openers and closers at the same index; any other pair becomes a pair of
    // UTF-8 strings.
    for (auto [o, c] : settings.ignoreTags) {
        if (o < 0x80 && c < 0x80) {
            openers.push_back(char(o));
            closers.push_back(char(c));
        } else {
            std::string a, b;
            AppendUtf8(a, o);
            AppendUtf8(b, c);
            multi.emplace_back(a, b);
        }
    }
    char *data = text.data();
    const size_t n = text.size();
    size_t r = 0, w = 0;
    // r reads and w writes in the same buffer. A tag of at least two bytes becomes one space, so w
    // never passes r.
    while (r < n) {
        // Find the next opener from r.
        size_t next = n;
        size_t which = 0;
        // Each memchr searches only before the nearest opener found so far, so the nearest opener
        // wins, and at a shared place the earlier one in the list wins.
        for (size_t k = 0; k < openers.size(); ++k) {
            const void *hit = std::memchr(data + r, openers[k], next - r);
            if (hit) {
                next = size_t(static_cast<const char *>(hit) - data);
                which = k;
            }
        }
        size_t multiWhich = size_t(-1);
        for (size_t k = 0; k < multi.size(); ++k) {
            size_t at = std::string_view(data, n).find(multi[k].first, r);
            if (at < next) {
                next = at;
                multiWhich = k;
            }
        }
        if (w != r)
            std::memmove(data + w, data + r, next - r);
        w += next - r;
        r = next;
        if (r >= n)
            break;
        std::string_view closeStr = multiWhich != size_t(-1)
                                        ? std::string_view(multi[multiWhich].second)
                                        : std::string_view(&closers[which], 1);
        const size_t openLen = multiWhich != size_t(-1) ? multi[multiWhich].first.size() : 1;
        const std::string_view openStr(data + r, openLen);
        const size_t end = TagEnd(std::string_view(data, n), r, openStr, closeStr, settings.tagSearchSpan);
        // Not a tag: its first byte is kept, and the search goes on from the next byte.
        if (end == std::string_view::npos) {
            data[w++] = data[r++];
            continue;
        }
        // A section is recorded with the tag's full text and w, its place in the cleaned text.
        if (wantSections && std::string_view(data + r, end - r).starts_with(settings.sectionMarker))
            sections->push_back({std::string(data + r, end - r), w});
        data[w++] = ' ';
        r = end;
    }
    text.resize(w);
}

// Reads, decodes and cleans one text; decoding comes first because CleanMarkup works on UTF-8. Zip
// limits come from settings, binary data is always refused, and the plain-file limit is the
// ReadLimits default.
bool LoadText(const TextItem &item, const TextSettings &settings, const MarkupLists &lists,
              std::string &text, std::vector<SectionMark> *sections, std::string &reason)
{
    ReadLimits limits;
    limits.memberBytes = settings.zipMemberLimit;
    limits.archiveBytes = settings.zipArchiveLimit;
    limits.refuseBinary = true;
    if (!ReadTextBytes(item, text, reason, limits))
        return false;
    if (!DecodeToUtf8(text, settings.ansiCodepage, reason))
        return false;
    CleanMarkup(text, settings, lists, sections);
    return true;
}

} // namespace vb::engine
