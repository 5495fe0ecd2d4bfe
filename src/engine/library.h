#pragma once
// The computation library: the operations the batch runner drives, in the order a command
// calls them (set up files and search words, compute, count, save, free). Failures are
// reported through FailureMessage(): a call has failed when its result is zero/false or the
// message is not empty. Every compute and save call empties the message first, so that one
// command's failure never spoils the next.
#include "engine/compute.h"
#include "engine/exports.h"
#include "engine/lemmatiser.h"
#include "engine/results.h"
#include "engine/settings.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vb::engine {

class Library {
public:
    using ProgressShowProc = std::function<void(int n, int of, const std::string &text)>;
    using ProgressBarPositionProc = std::function<void(int position)>;

    explicit Library(Lemmatiser *lemmatiser = &SharedLemmatiser());

    AllSettings &Settings() { return m_settings; }
    void SetSettings(const AllSettings &s) { m_settings = s; }
    // Threads used over texts (default: the machine's cores, at least 1).
    void SetThreads(int threads) { m_threads = threads < 1 ? 1 : threads; }

    void SetCurrentTool(uint8_t tool) { m_tool = tool; }
    uint8_t CurrentTool() const { return m_tool; }
    void SetProgressShowProc(ProgressShowProc p) { m_show = std::move(p); }
    void SetProgressBarPositionProc(ProgressBarPositionProc p) { m_bar = std::move(p); }
    // Running words read by every computation of this library so far (for words per second).
    uint64_t WordsRead() const { return m_wordsRead.load(std::memory_order_relaxed); }

    void FreeFilesToProcess() { m_files.clear(); }
    void AddAllFiles(const std::string &spec, const std::string &excludedSubfolders,
                     bool includeSubfolders);
    int GetFilesToProcessCount() const { return int(m_files.size()); }
    const std::vector<TextItem> &FilesToProcess() const { return m_files; }

    void SetupSearchWords(int) { m_searchWords.clear(); }
    void ClearSearchWords(int) { m_searchWords.clear(); }
    void AddASearchWord(const std::string &word, int) { m_searchWords.push_back(word); }
    bool LoadSearchWordsFromFile(const std::string &file, int64_t maximumWanted);

    bool ComputeDazazevance(bool oneAtATime, uint8_t format);
    // The same from the index whose token file is given, where its positions give the scan's
    // result exactly; otherwise by scanning. DazazevanceIndexUse() tells which, and why.
    bool ComputeDazazevanceFromIndex(const std::string &tokenFile);
    const std::string &DazazevanceIndexUse() const { return m_indexUse; }
    int64_t ComputeDazazevanceHits(const std::string &output, int64_t maximumWanted, int show, int);
    // The same from an index (as ComputeDazazevanceFromIndex).
    int64_t ComputeDazazevanceHitsFromIndex(const std::string &tokenFile, const std::string &output,
                                            int64_t maximumWanted, int show);
    bool ComputeTallier(bool oneAtATime, uint8_t format, const std::string &output);
    bool ComputeTallierIndex(const std::string &tokenFile);
    bool ComputeTallierClusters(int clusterSize, const std::string &indexFile,
                                const std::string &output);
    bool ComputeAndSaveIndexMovingWindow(const std::string &file);
    bool ComputeAndSaveCollocatesForWholeTallier(int &results, int &outOf,
                                                 const std::string &output,
                                                 const std::string &wordlistFile);
    bool ComputeSalient(bool oneAtATime, uint8_t format, const std::string &wordlistFile,
                        const std::string &referenceFile);

    int64_t GetDazazevanceCount() const;
    int64_t GetWordlistCount() const;
    int64_t GetKeyWordlistCount() const;

    bool SaveDazazevance(const std::string &output, uint8_t format);
    bool SaveTallier(const std::string &output, uint8_t format);
    bool SaveKeyTallier(const std::string &output, uint8_t format);

    std::string GetSavedDazazevanceFilename() const { return m_savedConc; }
    std::string GetSavedWordlistFilename() const { return m_savedWordlist; }
    std::string GetSavedWordlistIndexFilename() const { return m_savedIndex; }
    std::string GetSavedWordlistIndexMovingWindowFilename() const { return m_savedMovingWindow; }
    std::string GetSavedKeyWordlistFilename() const { return m_savedKeywords; }

    void FreeUpConc() { m_conc.reset(); }
    void FreeUpWordlist()
    {
        m_wordlist.reset();
        m_perTextSaved = 0;
    }
    void FreeUpKeywords() { m_keywords.clear(); }

    // May be called from any thread (or a signal handler): the running computation stops
    // within a fraction of a second and reports failure.
    void StopProcessing() { m_stop.store(true); }

    const std::string &FailureMessage() const { return m_failure; }
    void ClearFailureMessage() { m_failure.clear(); }
    // Texts of the last computation that could not be read ("name: reason").
    const std::vector<std::string> &SkippedTexts() const { return m_skipped; }

    const WordListResult *Wordlist() const { return m_wordlist.get(); }
    const ConcResult *Conc() const { return m_conc.get(); }
    const std::vector<KeywordResult> &Keywords() const { return m_keywords; }

    // The name a result is saved under: an export format replaces the program's own result
    // extensions (and adds its own to a name without one).
    static std::string OutputName(const std::string &output, uint8_t format,
                                  const std::string &ownExtension);

private:
    bool Begin();
    // Begin() for a dazazevance: the previous result dropped; false (with the failure) without
    // search words or texts.
    bool BeginDazazevance();
    bool Fail(const std::string &message);
    std::unique_ptr<ComputeContext> MakeContext();
    // Texts done of texts altogether, shown on the progress bar.
    std::function<void(size_t, size_t)> BarProgress();
    void Finish(ComputeContext &ctx, const char *what);
    int64_t DazazevanceHits(const std::string *tokenFile, const std::string &output,
                            int64_t maximumWanted, int show);

    Lemmatiser *m_lemmatiser;
    AllSettings m_settings;
    int m_threads;
    uint8_t m_tool = 0;
    ProgressShowProc m_show;
    ProgressBarPositionProc m_bar;
    std::vector<TextItem> m_files;
    std::vector<std::string> m_searchWords;
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_wordsRead{0};
    std::string m_failure;
    std::vector<std::string> m_skipped;
    std::unique_ptr<WordListResult> m_wordlist;
    uint64_t m_perTextSaved = 0;
    std::unique_ptr<ConcResult> m_conc;
    std::vector<KeywordResult> m_keywords;
    std::vector<std::string> m_keywordSources;
    std::string m_indexUse;
    std::string m_savedConc, m_savedWordlist, m_savedIndex, m_savedMovingWindow, m_savedKeywords;
};

} // namespace vb::engine
