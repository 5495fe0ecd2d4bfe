/*
 * Drives each compute and save request over the chosen texts, settings and the shared lemmatiser's
 * lists. A compute method calls Begin to clear the last failure, stop flag and skipped texts. It
 * then takes a ComputeContext from MakeContext, runs an engine computation and calls Finish to
 * keep skipped texts and report progress. The result stays in m_conc, m_wordlist or m_keywords for
 * the Save and count methods, so a Save must follow a successful compute. Fail stores a message
 * and returns false. A stop request returns false with no message, which is how callers can tell
 * cancellation from failure.
 */
#include "engine/library.h"

#include "engine/concordance_from_index.h"
#include "engine/result_files.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace vb::engine {

namespace {

// Returns the extension with its dot, lower-cased byte by byte: "Text.TXT" gives ".txt".
std::string LowerExt(const std::string &path)
{
    std::string e = fs::path(path).extension().string();
    for (char &c : e)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

bool FolderOfExists(const std::string &path)
{
    fs::path parent = fs::path(path).parent_path();
    std::error_code ec;
    // A bare file name has an empty parent and means the current folder, which counts as existing.
    return parent.empty() || fs::is_directory(parent, ec);
}

std::vector<TextItem> ItemsFromNames(const std::vector<std::string> &names)
{
    std::vector<TextItem> items;
    for (const auto &n : names) {
        // "archive.zip/member" names a member of an archive.
        std::string lower = n;
        for (char &c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        // The search runs on a lower-cased copy, so ".ZIP/" matches too. The name is split only
        // when it is not itself a regular file: "c/a.ZIP/x/y.txt" gives path "c/a.ZIP" and member
        // "x/y.txt".
        size_t at = lower.find(".zip/");
        std::error_code ec;
        if (at != std::string::npos && !fs::is_regular_file(n, ec))
            items.push_back({n.substr(0, at + 4), n.substr(at + 5)});
        else
            items.push_back({n, ""});
    }
    return items;
}

// The log's line on how a dazazevance asked of an index was computed.
std::string IndexUseText(const std::string &tokenFile, const IndexSearchUse &use)
{
    return use.fromIndex ? "dazazevance from the index " + tokenFile
                         : "dazazevance by scanning the texts: " + use.reason;
}

} // namespace

Library::Library(Lemmatiser *lemmatiser)
    : m_lemmatiser(lemmatiser), m_threads(std::max(1u, std::thread::hardware_concurrency()))
{
}

bool Library::Begin()
{
    m_failure.clear();
    m_stop.store(false);
    m_skipped.clear();
    return true;
}

bool Library::Fail(const std::string &message)
{
    // Always returns false so callers can write "return Fail(...)".
    m_failure = message;
    return false;
}

std::string Library::OutputName(const std::string &output, uint8_t format,
                                const std::string &ownExtension)
{
    const std::string ext = LowerExt(output);
    static const std::set<std::string> own{".lst", ".cnc", ".kws", ".tokens", ".types"};
    // Own format adds ownExtension only when none is given. For an export format, a missing
    // extension is added, one of the program's own extensions is replaced ("out.cnc" takes the
    // export extension), and any other extension is kept as written.
    if (format >= kNoFormat)
        return ext.empty() ? output + ownExtension : output;
    const std::string fmtExt = ExtensionOf(ExportFormat(format));
    if (ext.empty())
        return output + fmtExt;
    if (own.count(ext))
        return ReplaceExtension(output, fmtExt);
    return output;
}

std::unique_ptr<ComputeContext> Library::MakeContext()
{
    auto ctx = std::make_unique<ComputeContext>();
    // The settings are copied, so changing them during a run does not affect it. Structure rules
    // are derived on the copy only.
    ctx->settings = m_settings;
    DeriveStructureRules(ctx->settings.text);
    ctx->texts = m_files;
    ctx->stop = &m_stop;
    ctx->threads = m_threads;
    const auto &lists = m_settings.lists;
    // Only tools 0 to 2 have lists. The shared_ptr copies keep a list alive even if it is reloaded
    // or cleared while the computation runs.
    if (m_lemmatiser && m_tool <= 2) {
        if (lists.useStopList)
            ctx->stopList = m_lemmatiser->List(m_tool, kStopList);
        if (lists.useLemmaList)
            ctx->lemmaList = m_lemmatiser->List(m_tool, kLemmaList);
        if (lists.useMatchList)
            ctx->matchList = m_lemmatiser->List(m_tool, kMatchList);
    }
    std::string reason;
    ctx->markup.Load(m_settings.text, reason);
    ctx->progress = BarProgress();
    ctx->wordsRead = &m_wordsRead;
    return ctx;
}

std::function<void(size_t, size_t)> Library::BarProgress()
{
    // Converts to percent: 3 of 8 gives 37. A zero total reports 100.
    return [this](size_t done, size_t total) {
        if (m_bar)
            m_bar(total ? int(done * 100 / total) : 100);
    };
}

void Library::Finish(ComputeContext &ctx, const char *what)
{
    m_skipped = ctx.skipped;
    if (m_bar)
        m_bar(100);
    if (m_show) {
        const int total = int(ctx.texts.size());
        // Reports the number of texts processed as all texts minus those skipped.
        m_show(total - int(ctx.skipped.size()), total, what);
    }
}

void Library::AddAllFiles(const std::string &spec, const std::string &excludedSubfolders,
                          bool includeSubfolders)
{
    auto items = ExpandFileSpecification(spec, excludedSubfolders, includeSubfolders);
    m_files.insert(m_files.end(), items.begin(), items.end());
    // Compared as int64_t to avoid mixing signed and unsigned. A negative maxTexts truncates the
    // list to empty.
    if (int64_t(m_files.size()) > int64_t(m_settings.text.maxTexts))
        m_files.resize(size_t(std::max(0, m_settings.text.maxTexts)));
}

bool Library::LoadSearchWordsFromFile(const std::string &file, int64_t maximumWanted)
{
    Begin();
    std::string text, reason;
    // Reads at most 64 MiB.
    if (!ReadTextBytes(TextItem{file, ""}, text, reason, 64u << 20))
        return Fail(file + ": " + reason);
    if (!DecodeToUtf8(text, m_settings.text.ansiCodepage, reason))
        return Fail(file + ": " + reason);
    // Parsed as a case-sensitive stop list, so lines and commas separate words, ";" comments are
    // dropped, and only byte-identical duplicates are removed. Wildcard words are kept as entries.
    auto list = ParseListText(text, kStopList, true);
    m_searchWords.clear();
    for (const auto &e : list->entries)
        m_searchWords.push_back(e);
    // This changes the stored settings, so the limit also applies to later dazazevances.
    if (maximumWanted > 0)
        m_settings.conc.entriesWanted = maximumWanted;
    if (m_searchWords.empty())
        return Fail(file + ": no search words in the file");
    return true;
}

// ---- dazazevances ----

bool Library::BeginDazazevance()
{
    Begin();
    m_conc.reset();
    m_indexUse.clear();
    if (m_searchWords.empty())
        return Fail("no search word");
    if (m_files.empty())
        return Fail("no texts to process");
    return true;
}

// Returns false with no failure message when the search ran but found no line, so callers should
// check the failure text. Both parameters are ignored.
bool Library::ComputeDazazevance(bool /*oneAtATime*/, uint8_t /*format*/)
{
    if (!BeginDazazevance())
        return false;
    auto ctx = MakeContext();
    auto result = std::make_unique<ConcResult>();
    std::string error;
    const bool ok = ComputeConcordance(*ctx, m_searchWords, *result, error);
    Finish(*ctx, "texts searched");
    if (!ok)
        return m_stop.load() ? false : Fail(error);
    const bool any = !result->lines.empty();
    m_conc = std::move(result);
    return any;
}

bool Library::ComputeDazazevanceFromIndex(const std::string &tokenFile)
{
    if (!BeginDazazevance())
        return false;
    auto ctx = MakeContext();
    auto result = std::make_unique<ConcResult>();
    std::string error;
    IndexSearchUse use;
    const bool ok = ComputeConcordanceFromIndex(*ctx, m_searchWords, tokenFile, *result, use, error);
    // The log line and Finish's label tell whether the index was used or the texts were scanned
    // instead.
    m_indexUse = IndexUseText(tokenFile, use);
    Finish(*ctx, use.fromIndex ? "texts' lines read" : "texts searched");
    if (!ok)
        return m_stop.load() ? false : Fail(error);
    const bool any = !result->lines.empty();
    m_conc = std::move(result);
    return any;
}

int64_t Library::ComputeDazazevanceHits(const std::string &output, int64_t maximumWanted, int show,
                                        int)
{
    return DazazevanceHits(nullptr, output, maximumWanted, show);
}

int64_t Library::ComputeDazazevanceHitsFromIndex(const std::string &tokenFile, const std::string &output,
                                                 int64_t maximumWanted, int show)
{
    return DazazevanceHits(&tokenFile, output, maximumWanted, show);
}

int64_t Library::DazazevanceHits(const std::string *tokenFile, const std::string &output,
                                 int64_t maximumWanted, int show)
{
    // The checks are written out here rather than taken from BeginDazazevance, because this method
    // reports through a count. A return of 0 means either failure or no hits.
    m_indexUse.clear();
    Begin();
    m_conc.reset();
    if (m_searchWords.empty()) {
        Fail("no search word");
        return 0;
    }
    if (m_files.empty()) {
        Fail("no texts to process");
        return 0;
    }
    auto ctx = MakeContext();
    // Only this run's context copy is changed; the stored settings keep their limit.
    if (maximumWanted > 0)
        ctx->settings.conc.entriesWanted = maximumWanted;
    ConcResult result;
    std::string error;
    IndexSearchUse use;
    const bool ok = tokenFile ? ComputeConcordanceFromIndex(*ctx, m_searchWords, *tokenFile, result, use, error)
                              : ComputeConcordance(*ctx, m_searchWords, result, error);
    if (tokenFile)
        m_indexUse = IndexUseText(*tokenFile, use);
    Finish(*ctx, use.fromIndex ? "texts' lines read" : "texts searched");
    if (!ok) {
        if (!m_stop.load())
            Fail(error);
        return 0;
    }
    // Per search word: hits kept and the texts they come from.
    std::vector<uint64_t> hits(m_searchWords.size(), 0);
    // Sets count distinct texts: three hits in one text give Hits 3, Texts 1.
    std::vector<std::set<uint32_t>> texts(m_searchWords.size());
    for (const auto &l : result.lines) {
        ++hits[l.searchWord];
        texts[l.searchWord].insert(l.text);
    }
    std::string out = "Search word\tHits\tTexts\n";
    int64_t total = 0;
    for (size_t s = 0; s < m_searchWords.size(); ++s) {
        out += m_searchWords[s] + "\t" + std::to_string(hits[s]) + "\t" + std::to_string(texts[s].size()) + "\n";
        total += int64_t(hits[s]);
    }
    if (show > 0) {
        out += "\nSearch word\tLeft\tHit\tRight\tText\n";
        std::vector<int> shown(m_searchWords.size(), 0);
        auto tables = TablesOf(result, m_settings.conc.saveTextCharacters);
        for (size_t i = 0; i < result.lines.size(); ++i) {
            const auto &l = result.lines[i];
            // The counter increases even for skipped lines. With show 2, the third and later lines
            // of a word are left out.
            if (shown[l.searchWord]++ >= show)
                continue;
            // Row i of the first table is read for line i, so the code relies on that table having
            // one row per line, in order. Columns 1, 2, 3 and 5 are taken as left, hit, right and
            // text.
            const auto &row = tables[0].rows[i];
            out += m_searchWords[l.searchWord] + "\t" + std::get<std::string>(row[1]) + "\t" +
                   std::get<std::string>(row[2]) + "\t" + std::get<std::string>(row[3]) + "\t" +
                   std::get<std::string>(row[5]) + "\n";
        }
    }
    if (!WriteFileAtomically(output, out, error)) {
        Fail(error);
        return 0;
    }
    m_savedConc = output;
    return total;
}

int64_t Library::GetDazazevanceCount() const { return m_conc ? int64_t(m_conc->lines.size()) : 0; }

bool Library::SaveDazazevance(const std::string &output, uint8_t format)
{
    m_failure.clear();
    if (!m_conc)
        return Fail("no dazazevance to save");
    const std::string name = OutputName(output, format, ".cnc");
    std::string error;
    bool ok = false;
    if (format >= kNoFormat) {
        // Own format writes the dazazevance file directly; the export branch below goes through
        // tables.
        ok = WriteConcFile(*m_conc, name, error);
    } else {
        // Nothing is exported when a line's context cannot be read back from the spill.
        auto tables = TablesOf(*m_conc, m_settings.conc.saveTextCharacters);
        error = m_conc->ContextFailure();
        ok = error.empty()
            && ExportTables(
                tables, m_conc->header, "dazazevance", name, ExportFormat(format), error);
    }
    if (!ok)
        return Fail(error);
    m_savedConc = name;
    return true;
}

// ---- word lists ----

bool Library::ComputeTallier(bool oneAtATime, uint8_t format, const std::string &output)
{
    Begin();
    m_wordlist.reset();
    m_perTextSaved = 0;
    if (m_files.empty())
        return Fail("no texts to process");
    auto ctx = MakeContext();
    std::string error;
    if (!oneAtATime) {
        auto result = std::make_unique<WordListResult>();
        const bool ok = ComputeWordList(*ctx, *result, error);
        Finish(*ctx, "texts processed");
        if (!ok)
            return m_stop.load() ? false : Fail(error);
        m_wordlist = std::move(result);
        return true;
    }
    // One list per text, saved at once into the output's folder (or the output folder).
    std::error_code ec;
    // A folder output is used as it is; otherwise its parent folder is used, and an empty parent
    // means ".".
    fs::path folder = fs::is_directory(output, ec) ? fs::path(output) : fs::path(output).parent_path();
    if (folder.empty())
        folder = ".";
    if (!fs::is_directory(folder, ec))
        return Fail(folder.string() + ": folder not found");
    std::vector<std::string> names(m_files.size());
    std::map<std::string, int> used;
    const std::string ext = format >= kNoFormat ? ".lst" : ExtensionOf(ExportFormat(format));
    for (size_t t = 0; t < m_files.size(); ++t) {
        const auto &item = m_files[t];
        // Archive members are named by the member's stem. Repeated stems get a number: "a.txt" and
        // "b/a.txt" give "a.lst" and "a_2.lst".
        std::string stem = fs::path(item.member.empty() ? item.path : item.member).stem().string();
        if (stem.empty())
            stem = "text";
        const int n = ++used[stem];
        if (n > 1)
            stem += "_" + std::to_string(n);
        names[t] = (folder / (stem + ext)).string();
    }
    uint64_t saved = 0;
    // Each text's list is written from the callback as soon as it is built, so no per-text list
    // stays in memory. saved counts the files written.
    const bool ok = ComputeWordListsPerText(*ctx, [&](size_t t, WordListResult &r) {
        std::string err;
        if (format >= kNoFormat)
            return WriteWordListFile(r, names[t], err);
        return ExportTables(TablesOf(r), r.header, "wordlist", names[t], ExportFormat(format), err);
    }, saved, error);
    Finish(*ctx, "texts processed");
    m_perTextSaved = saved;
    if (!ok)
        return m_stop.load() ? false : Fail(error);
    // The folder, not one file, is recorded as the saved word list.
    m_savedWordlist = folder.string();
    return true;
}

int64_t Library::GetWordlistCount() const
{
    if (m_wordlist)
        return int64_t(m_wordlist->entries.size());
    // After a per-text run, when there is no single list, the number of files saved is returned.
    return int64_t(m_perTextSaved);
}

bool Library::SaveTallier(const std::string &output, uint8_t format)
{
    m_failure.clear();
    if (!m_wordlist)
        return Fail("no word list to save");
    const std::string name = OutputName(output, format, ".lst");
    std::string error;
    bool ok = format >= kNoFormat ? WriteWordListFile(*m_wordlist, name, error)
                                  : ExportTables(TablesOf(*m_wordlist), m_wordlist->header,
                                                 "wordlist", name, ExportFormat(format), error);
    if (!ok)
        return Fail(error);
    m_savedWordlist = name;
    return true;
}

bool Library::ComputeTallierIndex(const std::string &tokenFile)
{
    Begin();
    if (m_files.empty())
        return Fail("no texts to process");
    // The folder is checked before indexing, so a long run does not end in a write failure.
    if (!FolderOfExists(tokenFile))
        return Fail(fs::path(tokenFile).parent_path().string() + ": folder not found");
    auto ctx = MakeContext();
    CorpusIndex index;
    IndexPositions positions;
    std::string error;
    const bool ok = ComputeIndex(*ctx, index, &positions, error);
    Finish(*ctx, "texts indexed");
    if (!ok)
        return m_stop.load() ? false : Fail(error);
    // Two files are written: the index files and the positions file next to them. A failure in
    // either reports that error.
    if (!WriteIndexFiles(index, tokenFile, error) ||
        !WritePositionsFile(index, positions, PositionsPathFor(tokenFile), error))
        return Fail(error);
    m_savedIndex = tokenFile;
    return true;
}

bool Library::ComputeTallierClusters(int clusterSize, const std::string &indexFile,
                                     const std::string &output)
{
    Begin();
    if (clusterSize < 1)
        return Fail("cluster size must be at least 1");
    CorpusIndex index;
    std::string error;
    if (!ReadIndexFiles(indexFile, index, error))
        return Fail(error);
    auto result = std::make_unique<WordListResult>();
    // The minimum frequency is at least 1. A false result here returns with no failure message.
    if (!ComputeClustersFromIndex(index, clusterSize, std::max(1, m_settings.index.minToShow), *result, &m_stop))
        return false;
    if (!WriteWordListFile(*result, output, error))
        return Fail(error);
    m_savedWordlist = output;
    m_wordlist = std::move(result);
    return true;
}

bool Library::ComputeAndSaveIndexMovingWindow(const std::string &file)
{
    Begin();
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return Fail(file + ": file not found");
    std::vector<uint32_t> tokens;
    std::vector<std::pair<std::string, uint32_t>> sections;
    size_t types = 0;
    std::string error;
    // A ".tokens" file is read as an existing index; any other file is indexed as one text.
    if (LowerExt(file) == ".tokens") {
        CorpusIndex index;
        if (!ReadIndexFiles(file, index, error))
            return Fail(error);
        types = index.types.size();
        for (const auto &t : index.texts) {
            const uint32_t base = uint32_t(tokens.size());
            // A text with no sections gets one at its start only when there are several texts, so
            // each text shows on the plot.
            if (index.texts.size() > 1 && t.sections.empty())
                sections.emplace_back(t.name, base);
            for (const auto &[name, at] : t.sections)
                sections.emplace_back(name, base + at);
            for (uint32_t id : t.tokens)
                if (id != CorpusIndex::kSentenceBreak)
                    tokens.push_back(id);
        }
    } else {
        // A text: index it on its own.
        auto ctx = MakeContext();
        ctx->texts = {TextItem{file, ""}};
        CorpusIndex index;
        if (!ComputeIndex(*ctx, index, error))
            return m_stop.load() ? false : Fail(file + ": " + (ctx->skipped.empty() ? error : ctx->skipped[0]));
        types = index.types.size();
        for (const auto &t : index.texts) {
            for (const auto &s : t.sections)
                sections.push_back(s);
            for (uint32_t id : t.tokens)
                if (id != CorpusIndex::kSentenceBreak)
                    tokens.push_back(id);
        }
    }
    if (tokens.empty())
        return Fail(file + ": no words");
    const MovingWindowData data = ComputeMovingWindow(tokens, types, sections, m_settings.movingWindow);
    const fs::path p(file);
    // The file is written next to the input: "c/book.tokens" gives
    // "c/book_moving_window.plotdata".
    const std::string out = (p.parent_path() / (p.stem().string() + "_moving_window.plotdata")).string();
    if (!WriteFileAtomically(out, PlotDataStream(data), error))
        return Fail(error);
    m_savedMovingWindow = out;
    if (m_bar)
        m_bar(100);
    return true;
}

bool Library::ComputeAndSaveCollocatesForWholeTallier(int &results, int &outOf,
                                                      const std::string &output,
                                                      const std::string &wordlistFile)
{
    Begin();
    results = outOf = 0;
    WordListResult list;
    std::string error;
    if (!ReadWordListFile(wordlistFile, list, error))
        return Fail(error);
    if (!FolderOfExists(output))
        return Fail(fs::path(output).parent_path().string() + ": folder not found");
    auto ctx = MakeContext();
    // The texts come from the word list's header, so its texts must still be found by those names.
    ctx->texts = ItemsFromNames(list.header.texts);
    if (ctx->texts.empty())
        return Fail(wordlistFile + ": the word list names no texts");
    CollocatePairs counts;
    const bool ok = ComputeWholeListCollocates(*ctx, list, output, counts, error);
    Finish(*ctx, "texts processed");
    // Counts are capped at 2147483647 so they fit in an int.
    results = int(std::min<uint64_t>(counts.written, 2147483647));
    outOf = int(std::min<uint64_t>(counts.considered, 2147483647));
    if (!ok)
        return m_stop.load() ? false : Fail(error);
    return true;
}

// ---- key words ----

bool Library::ComputeSalient(bool oneAtATime, uint8_t /*format*/, const std::string &wordlistFile,
                             const std::string &referenceFile)
{
    Begin();
    m_keywords.clear();
    m_keywordSources.clear();
    WordListResult reference;
    std::string error;
    if (!ReadWordListFile(referenceFile, reference, error))
        return Fail(error);
    std::vector<std::string> studies;
    // A wildcard spec with oneAtATime expands to ".lst" files that are not archive members;
    // otherwise the name is used as given.
    if (oneAtATime && wordlistFile.find_first_of("*?") != std::string::npos) {
        for (const auto &item : ExpandFileSpecification(wordlistFile, "", false))
            if (item.member.empty() && LowerExt(item.path) == ".lst")
                studies.push_back(item.path);
        if (studies.empty())
            return Fail(wordlistFile + ": no word lists found");
    } else {
        studies.push_back(wordlistFile);
    }
    // The study lists are read and compared on all threads against one prepared reference;
    // results, and the lists that could not be read, keep the order of the lists.
    const KeywordReference prepared(reference);
    std::vector<KeywordResult> results(studies.size());
    std::vector<std::string> errors(studies.size());
    std::vector<char> read(studies.size(), 0);
    ComputeContext ctx;
    ctx.stop = &m_stop;
    ctx.threads = m_threads;
    ctx.progress = BarProgress();
    // Each worker writes only slot i of results, errors and read, so no lock is needed. read marks
    // the lists that were compared.
    const bool finished = RunParallel(ctx, studies.size(), [&](size_t i, int) {
        std::string bytes;
        KeywordStudy study;
        if (!ReadKeywordStudyFile(studies[i], bytes, study, errors[i]))
            return;
        KeywordResult &r = results[i];
        r.header.created = CurrentTimeIso();
        r.header.texts = std::move(study.textNames);
        r.studyList = studies[i];
        r.referenceList = referenceFile;
        prepared.Compute(study, m_settings.keywords, r);
        read[i] = 1;
    });
    if (!finished)
        return false;
    // With a single list, its read error is the failure. With several, unreadable lists go to
    // m_skipped and the rest are kept in order.
    if (studies.size() == 1 && !read[0])
        return Fail(errors[0]);
    for (size_t i = 0; i < studies.size(); ++i) {
        if (!read[i]) {
            m_skipped.push_back(errors[i]);
            continue;
        }
        m_keywords.push_back(std::move(results[i]));
        // Kept in step with m_keywords so SaveKeyTallier can name each file after its study list.
        m_keywordSources.push_back(studies[i]);
    }
    if (m_keywords.empty())
        return Fail("no word list could be read");
    return true;
}

int64_t Library::GetKeyWordlistCount() const
{
    int64_t n = 0;
    for (const auto &k : m_keywords)
        n += int64_t(k.entries.size());
    return n;
}

bool Library::SaveKeyTallier(const std::string &output, uint8_t format)
{
    m_failure.clear();
    if (m_keywords.empty())
        return Fail("no key words to save");
    std::string first;
    for (size_t i = 0; i < m_keywords.size(); ++i) {
        std::string name = OutputName(output, format, ".kws");
        // With several results, each file takes the study list's stem: "out.kws" with study
        // "a.lst" gives "out_a.kws".
        if (m_keywords.size() > 1) {
            const fs::path p(name);
            name = (p.parent_path() / (p.stem().string() + "_" + fs::path(m_keywordSources[i]).stem().string() +
                                       p.extension().string()))
                       .string();
        }
        std::string error;
        const bool ok = format >= kNoFormat ? WriteKeywordFile(m_keywords[i], name, error)
                                            : ExportTables(TablesOf(m_keywords[i]), m_keywords[i].header,
                                                           "keywords", name, ExportFormat(format), error);
        // Stops at the first write failure; files already written stay on disk.
        if (!ok)
            return Fail(error);
        if (first.empty())
            first = name;
    }
    // Only the first file's name is recorded.
    m_savedKeywords = first;
    return true;
}

} // namespace vb::engine
