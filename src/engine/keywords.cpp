/*
 * Finds key words by comparing each word's frequency in a study word list with its frequency in a
 * reference word list. Each word is scored with a 4-cell log-likelihood or chi-square and filtered
 * by frequency, spread over texts, p value, BIC and log ratio. KeywordReference hashes the
 * reference's words once and sums duplicate entries. Compute is const and takes the study
 * separately, while ComputeKeywords builds both for a single run. Compute scores the study's words
 * first, then the reference words the study lacks as negatives, then applies the p correction,
 * sorts, cuts each side and records every setting in the result header.
 */
#include "engine/compute.h"
#include "engine/result_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vb::engine {

namespace {

// A score (chi-square with one degree of freedom) below which the p value is certainly above
// maxP: a little under the point where it crosses maxP, so rounding never rejects a word the
// exact p value would keep.
double ScoreBelowWhichPExceeds(double maxP)
{
    // A maxP of 1 or more, or NaN, gives -1, so no score fails the early check in Compute.
    if (!(maxP < 1.0))
        return -1.0;
    double lo = 0, hi = 1;
    // Doubles hi until its p value falls to maxP, stopping at 2^20; for maxP 0.05 the p values of
    // 1 and 2 are above it and 4 is not, so hi ends at 4.
    while (stats::PValueChi1(hi) > maxP && hi < 1e6)
        hi *= 2;
    // Bisection keeps p(lo) > maxP and p(hi) <= maxP, starting from p(0) = 1, until the interval
    // is 1e-12 of hi wide or 200 steps pass.
    for (int i = 0; i < 200 && hi - lo > 1e-12 * hi; ++i) {
        const double mid = (lo + hi) / 2;
        (stats::PValueChi1(mid) > maxP ? lo : hi) = mid;
    }
    return lo * (1 - 1e-9);
}

// Keeps the first `want` entries of a side sorted strongest first; returns how many of those
// left out are tied with the last one kept.
size_t CutKeepingTheFirst(std::vector<KeywordEntry> &entries, size_t want)
{
    // Nothing is cut, so no ties are reported.
    if (entries.size() <= want)
        return 0;
    size_t tied = 0;
    // With want 0 every entry is dropped and none count as tied. Keyness 9, 7, 7, 7, 5 with want
    // 2: entries 2 and 3 equal the kept 7, so two are reported tied and two entries remain.
    if (want > 0)
        while (want + tied < entries.size() && entries[want + tied].keyness == entries[want - 1].keyness)
            ++tied;
    entries.resize(want);
    return tied;
}

// The p threshold corrected for `tests` words tested at once: Bonferroni's maxP / tests, or
// Benjamini and Hochberg's: the largest p_(k) with p_(k) <= k maxP / tests, the p values
// sorted (those above maxP never reach it, so `pValues` need hold only those below);
// -1 when no word passes.
double CorrectedThreshold(int method, double maxP, uint64_t tests, std::vector<double> pValues)
{
    // With no words tested, maxP is returned unchanged.
    if (method == kBonferroni)
        return tests > 0 ? maxP / double(tests) : maxP;
    // Any other method value means no correction.
    if (method != kBenjaminiHochberg)
        return maxP;
    std::sort(pValues.begin(), pValues.end());
    double threshold = -1;
    // Step-up: the last k that passes wins even if an earlier k failed. With maxP 0.05, tests 4
    // and p values 0.001, 0.02, 0.04, the bounds are 0.0125, 0.025 and 0.0375, so the threshold is
    // 0.02.
    for (size_t k = 0; k < pValues.size(); ++k)
        if (pValues[k] <= double(k + 1) * maxP / double(std::max<uint64_t>(tests, 1)))
            threshold = pValues[k];
    // p values are never negative, so -1 makes Compute drop every entry.
    return threshold;
}

std::string PCorrectionName(int method)
{
    switch (method) {
    case kBonferroni: return "Bonferroni (max. p / words tested)";
    case kBenjaminiHochberg: return "Benjamini-Hochberg (false discovery rate at max. p)";
    default: return "none";
    }
}

void RecordExtraColumns(const KeywordSettings &ks, ResultHeader &h)
{
    auto add = [&](const std::string &k, const std::string &v) { h.settings.emplace_back(k, v); };
    const uint32_t bits = ks.extraColumns;
    // Without extra columns, no header entries are added, not even the column list.
    if (!bits)
        return;
    add("extra columns", ExtraColumnHeadings(KeywordExtraColumns(), bits));
    if (bits & stats::kLogRatioInterval)
        add("log ratio 95% CI", "log ratio -+ 1.959964 SE / ln 2, SE = sqrt(1/f1 - 1/N1 + 1/f2 - 1/N2) "
                                "(log of a ratio of two proportions), zero frequencies as 0.5");
    if (bits & stats::kOddsRatio)
        add("odds ratio", "(f1 (N2 - f2)) / (f2 (N1 - f1)), 0.5 added to every cell when one is 0 "
                          "(Haldane-Anscombe)");
    if (bits & stats::kYatesChiSquare)
        add("chi-square (Yates)", "4-cell, sum of (max(0, |O - E| - 0.5))^2 / E");
    if (bits & stats::kFisherExact)
        add("Fisher's exact p", "two-sided: tables no more probable than the observed one "
                                "(relative tolerance 1e-7), margins fixed; below 1e-300 shown as "
                                "\"< 1e-300\"");
    if (bits & stats::kEll)
        add("ELL", "G2 / ((N1 + N2) ln Emin), Emin the smaller expected frequency of the word; "
                   "empty when Emin <= 1");
    if (bits & stats::kSimpleMaths)
        add("Simple Maths", "(f1 per million + k) / (f2 per million + k), k = " +
                                std::to_string(ks.simpleMathsK));
}

} // namespace

// m_freq holds the summed frequency per table id. m_ids and m_entryFreq follow the reference
// entries in order, so the negative pass can walk them by entry index.
KeywordReference::KeywordReference(const WordListResult &reference)
    : m_reference(reference), m_words(reference.entries.size())
{
    m_freq.reserve(reference.entries.size());
    m_ids.reserve(reference.entries.size());
    m_entryFreq.reserve(reference.entries.size());
    for (const auto &e : reference.entries) {
        bool inserted = false;
        const uint32_t id = m_words.FindOrInsert(e.word, inserted);
        // m_freq is indexed by id, so a word's slot is appended the first time it is inserted,
        // before it is added to.
        if (inserted)
            m_freq.push_back(0);
        m_freq[id] += e.freq;
        m_ids.push_back(id);
        m_entryFreq.push_back(e.freq);
    }
}

KeywordStudy KeywordStudy::Of(const WordListResult &list)
{
    KeywordStudy s;
    s.words.reserve(list.entries.size());
    for (const auto &e : list.entries)
        s.words.push_back({e.word, e.freq, e.texts});
    s.tokensUsed = list.overall.tokensUsed;
    // The text count is the larger of the two counts the list carries.
    s.texts = uint32_t(std::max<size_t>(list.header.texts.size(), list.perText.size()));
    s.textNames = list.header.texts;
    return s;
}

bool ComputeKeywords(const WordListResult &study, const WordListResult &reference,
                     const KeywordSettings &ks, KeywordResult &out)
{
    // Builds a reference table for this one call; the result is always true.
    KeywordReference(reference).Compute(KeywordStudy::Of(study), ks, out);
    return true;
}

void KeywordReference::Compute(const KeywordStudy &study, const KeywordSettings &ks,
                               KeywordResult &out) const
{
    const WordListResult &reference = m_reference;
    out.entries.clear();
    out.studyTokens = study.tokensUsed;
    out.referenceTokens = reference.overall.tokensUsed;
    out.studyTexts = study.texts;
    const double n1 = double(out.studyTokens), n2 = double(out.referenceTokens);
    // Marks reference ids the study contains, so the second pass scores only reference words that
    // are absent from the study.
    std::vector<char> inStudy(m_freq.size(), 0);
    std::vector<KeywordEntry> positiveEntries, negativeEntries;
    const double critical = ScoreBelowWhichPExceeds(ks.maxP);
    uint64_t tests = 0;         // words that reach the test
    std::vector<double> passed; // their p values at or below max. p
    auto consider = [&](std::string_view word, uint64_t f1, uint32_t texts, uint64_t f2) {
        // The filters that need no statistic first (the direction is KeyWord's own rule), then
        // the score alone, on which most words fail, before the other statistics.
        const bool positive = (n1 > 0 ? double(f1) / n1 : 0) >= (n2 > 0 ? double(f2) / n2 : 0);
        // Equal relative frequencies count as positive. Positive words are filtered on the study
        // frequency and text spread, negative ones on the reference frequency. The 1e-9 lets 3 of
        // 7 texts (42.857...%) meet a minimum typed as that rounded percentage.
        if (positive) {
            if (int64_t(f1) < ks.minFreq)
                return;
            // With no texts recorded, every word passes the text filter.
            const double pctTexts = out.studyTexts ? 100.0 * texts / out.studyTexts : 100.0;
            if (pctTexts + 1e-9 < ks.minPercentTexts)
                return;
        } else if (ks.excludeNegative || int64_t(f2) < ks.minFreq) {
            return;
        }
        // Counted before the score check, so the correction's denominator includes words that fail
        // it.
        ++tests;
        const double a = double(f1), b = double(f2);
        // c and d are the tokens that are not this word, clamped so a frequency above its total
        // cannot go negative.
        const double c = std::max(0.0, n1 - a), d = std::max(0.0, n2 - b);
        // Cheap rejection against the precomputed critical score. Only words that pass it get the
        // full KeyWord statistics.
        if ((ks.statistic == 1 ? stats::ChiSquare4(a, b, c, d) : stats::LogLikelihood4(a, b, c, d)) < critical)
            return;
        KeywordEntry e;
        e.freq = f1;
        e.refFreq = f2;
        e.texts = texts;
        e.percent = n1 > 0 ? 100.0 * double(f1) / n1 : 0;
        e.refPercent = n2 > 0 ? 100.0 * double(f2) / n2 : 0;
        e.k = stats::KeyWord(double(f1), n1, double(f2), n2);
        const double score = ks.statistic == 1 ? e.k.chiSquare : e.k.logLikelihood;
        e.p = ks.statistic == 1 ? e.k.pChiSquare : e.k.pLogLikelihood;
        e.keyness = e.k.positive ? score : -score;
        // The exact p check; the critical score sits slightly low, so this decides the borderline
        // words.
        if (e.p > ks.maxP)
            return;
        // Collected before the BIC and log ratio filters, so words those filters drop still shape
        // the Benjamini-Hochberg threshold.
        if (ks.pCorrection != kNoPCorrection)
            passed.push_back(e.p);
        // The log ratio is taken in absolute value, so the minimum applies in either direction.
        if (e.k.bic < ks.minBIC || std::fabs(e.k.logRatio) < ks.minLogRatio)
            return;
        // The extra columns are computed only for words that are kept.
        stats::KeyWordExtras(e.k, double(f1), n1, double(f2), n2, ks.extraColumns, ks.simpleMathsK);
        e.word = word;
        (positive ? positiveEntries : negativeEntries).push_back(std::move(e));
    };
    // The words' slots are fetched a few words ahead: the reference table is larger than the
    // caches, and the study's words come in no order that would keep them near.
    constexpr size_t kAhead = 8;
    // Hashes are computed up front so the word kAhead positions on can be prefetched by its hash.
    std::vector<uint64_t> hashes(study.words.size());
    for (size_t i = 0; i < hashes.size(); ++i)
        hashes[i] = HashBytes(study.words[i].word.data(), study.words[i].word.size());
    for (size_t i = 0; i < study.words.size(); ++i) {
        if (i + kAhead < hashes.size())
            m_words.Prefetch(hashes[i + kAhead]);
        const auto &e = study.words[i];
        const uint32_t id = m_words.Find(e.word, hashes[i]);
        if (id != WordTable::kNone)
            inStudy[id] = 1;
        // A word missing from the reference is tested with a reference frequency of 0.
        consider(e.word, e.freq, e.texts, id == WordTable::kNone ? 0 : m_freq[id]);
    }
    // Reference words absent from the study are tested with study frequency 0 and 0 texts, each
    // entry with its own frequency.
    if (!ks.excludeNegative)
        for (size_t i = 0; i < m_ids.size(); ++i)
            if (!inStudy[m_ids[i]] && int64_t(m_entryFreq[i]) >= ks.minFreq)
                consider(reference.entries[i].word, 0, 0, m_entryFreq[i]);
    const double corrected = CorrectedThreshold(ks.pCorrection, ks.maxP, tests, std::move(passed));
    // The corrected threshold applies only after every word is tested, since it depends on the
    // count and on all passing p values.
    if (ks.pCorrection != kNoPCorrection)
        for (auto *side : {&positiveEntries, &negativeEntries})
            std::erase_if(*side, [&](const KeywordEntry &e) { return e.p > corrected; });
    // Each side keeps its `want` strongest words; of the words tied at the cut, the
    // alphabetically first (the header says how many tied words were left out).
    auto order = [](const KeywordEntry &a, const KeywordEntry &b) {
        // Strongest keyness first; equal keyness falls back to ascending word order.
        return a.keyness != b.keyness ? a.keyness > b.keyness : a.word < b.word;
    };
    auto strongestNegativeFirst = [](const KeywordEntry &a, const KeywordEntry &b) {
        // Negative keyness is sorted most negative first so the cut keeps the strongest negatives.
        // They are re-sorted with order afterwards, which puts the most negative last.
        return a.keyness != b.keyness ? a.keyness < b.keyness : a.word < b.word;
    };
    // A negative maxWanted keeps no words.
    const size_t want = size_t(std::max(0, ks.maxWanted));
    std::sort(positiveEntries.begin(), positiveEntries.end(), order);
    std::sort(negativeEntries.begin(), negativeEntries.end(), strongestNegativeFirst);
    const size_t tiedPositive = CutKeepingTheFirst(positiveEntries, want);
    const size_t tiedNegative = CutKeepingTheFirst(negativeEntries, want);
    std::sort(negativeEntries.begin(), negativeEntries.end(), order);
    // Positive words come first, then negative ones, giving a single descending keyness order.
    out.entries = std::move(positiveEntries);
    out.entries.insert(out.entries.end(), std::make_move_iterator(negativeEntries.begin()),
                       std::make_move_iterator(negativeEntries.end()));
    auto add = [&](const std::string &k, const std::string &v) { out.header.settings.emplace_back(k, v); };
    add("keyness statistic", ks.statistic == 1 ? "chi-square (Pearson, 4-cell, no Yates correction)"
                                               : "log-likelihood (G2, 4-cell contingency table)");
    add("p value", "upper tail of chi-square with 1 degree of freedom; below 1e-300 (beyond "
                   "what a double holds) shown as \"< 1e-300\"");
    add("log ratio", "log2 of the ratio of relative frequencies, zero frequencies as 0.5");
    add("BIC", "G2 - ln(N1 + N2)");
    add("%DIFF", "(normalised f1 - normalised f2) * 100 / normalised f2, f2 = 0 as 1e-18");
    add("max. p value", std::to_string(ks.maxP));
    add("p correction", PCorrectionName(ks.pCorrection));
    if (ks.pCorrection != kNoPCorrection) {
        char shown[32];
        // Clamped so -1 is never formatted; that case shows "none passed" instead.
        std::snprintf(shown, sizeof shown, "%.6g", std::max(0.0, corrected));
        add("words tested", std::to_string(tests));
        add("corrected max. p value", corrected < 0 ? std::string("none passed") : std::string(shown));
    }
    // Values at or below -1e299 mean the filter is off and are shown as "none".
    auto threshold = [](double v) { return v > -1e299 ? std::to_string(v) : std::string("none"); };
    add("min. BIC", threshold(ks.minBIC));
    add("min. log ratio (either direction)", threshold(ks.minLogRatio));
    add("min. frequency", std::to_string(ks.minFreq));
    add("min. percent of texts", std::to_string(ks.minPercentTexts));
    add("max. wanted", std::to_string(ks.maxWanted));
    add("ties at the max. wanted cut", "alphabetically first kept; left out: " +
                                           std::to_string(tiedPositive) + " positive, " +
                                           std::to_string(tiedNegative) + " negative");
    add("negative key words", ks.excludeNegative ? "excluded" : "included");
    add("study tokens", std::to_string(out.studyTokens));
    add("reference tokens", std::to_string(out.referenceTokens));
    RecordExtraColumns(ks, out.header);
    // Only the bits for keyness extra columns are passed on to the result.
    out.extraColumns = ks.extraColumns & stats::kAllKeynessExtras;
}

} // namespace vb::engine
