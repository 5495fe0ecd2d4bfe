#include "engine/compute.h"
#include "engine/result_files.h"
#include "engine/word_table.h"

#include <algorithm>
#include <cmath>

namespace vb::engine {

bool ComputeKeywords(const WordListResult &study, const WordListResult &reference,
                     const KeywordSettings &ks, KeywordResult &out)
{
    out.entries.clear();
    out.studyTokens = study.overall.tokensUsed;
    out.referenceTokens = reference.overall.tokensUsed;
    out.studyTexts = uint32_t(std::max<size_t>(study.header.texts.size(), study.perText.size()));
    const double n1 = double(out.studyTokens), n2 = double(out.referenceTokens);
    // The reference words by id, their frequencies summed (a list may hold a word twice).
    WordTable ref(reference.entries.size());
    std::vector<uint64_t> refFreq;
    std::vector<uint32_t> refIds; // per reference entry
    refFreq.reserve(reference.entries.size());
    refIds.reserve(reference.entries.size());
    for (const auto &e : reference.entries) {
        bool inserted = false;
        const uint32_t id = ref.FindOrInsert(e.word, inserted);
        if (inserted)
            refFreq.push_back(0);
        refFreq[id] += e.freq;
        refIds.push_back(id);
    }
    std::vector<char> inStudy(refFreq.size(), 0);
    std::vector<KeywordEntry> positive, negative;
    auto consider = [&](const std::string &word, uint64_t f1, uint32_t texts, uint64_t f2) {
        KeywordEntry e;
        e.word = word;
        e.freq = f1;
        e.refFreq = f2;
        e.texts = texts;
        e.percent = n1 > 0 ? 100.0 * double(f1) / n1 : 0;
        e.refPercent = n2 > 0 ? 100.0 * double(f2) / n2 : 0;
        e.k = stats::KeyWord(double(f1), n1, double(f2), n2);
        const double score = ks.statistic == 1 ? e.k.chiSquare : e.k.logLikelihood;
        e.p = ks.statistic == 1 ? e.k.pChiSquare : e.k.pLogLikelihood;
        e.keyness = e.k.positive ? score : -score;
        if (e.p > ks.maxP || e.k.bic < ks.minBIC || std::fabs(e.k.logRatio) < ks.minLogRatio)
            return;
        if (e.k.positive) {
            if (int64_t(f1) < ks.minFreq)
                return;
            const double pctTexts = out.studyTexts ? 100.0 * texts / out.studyTexts : 100.0;
            if (pctTexts + 1e-9 < ks.minPercentTexts)
                return;
            positive.push_back(std::move(e));
        } else if (!ks.excludeNegative) {
            if (int64_t(f2) < ks.minFreq)
                return;
            negative.push_back(std::move(e));
        }
    };
    for (const auto &e : study.entries) {
        const uint32_t id = ref.Find(e.word);
        if (id != WordTable::kNone)
            inStudy[id] = 1;
        consider(e.word, e.freq, e.texts, id == WordTable::kNone ? 0 : refFreq[id]);
    }
    if (!ks.excludeNegative)
        for (size_t i = 0; i < reference.entries.size(); ++i)
            if (!inStudy[refIds[i]])
                consider(reference.entries[i].word, 0, 0, reference.entries[i].freq);
    auto order = [](const KeywordEntry &a, const KeywordEntry &b) {
        return a.keyness != b.keyness ? a.keyness > b.keyness : a.word < b.word;
    };
    std::sort(positive.begin(), positive.end(), order);
    std::sort(negative.begin(), negative.end(), order);
    const size_t want = size_t(std::max(0, ks.maxWanted));
    if (positive.size() > want)
        positive.resize(want);
    if (negative.size() > want)
        negative.erase(negative.begin(), negative.end() - std::ptrdiff_t(want));
    out.entries = std::move(positive);
    out.entries.insert(out.entries.end(), std::make_move_iterator(negative.begin()),
                       std::make_move_iterator(negative.end()));
    auto add = [&](const std::string &k, const std::string &v) { out.header.settings.emplace_back(k, v); };
    add("keyness statistic", ks.statistic == 1 ? "chi-square (Pearson, 4-cell, no Yates correction)"
                                               : "log-likelihood (G2, 4-cell contingency table)");
    add("p value", "upper tail of chi-square with 1 degree of freedom");
    add("log ratio", "log2 of the ratio of relative frequencies, zero frequencies as 0.5");
    add("BIC", "G2 - ln(N1 + N2)");
    add("%DIFF", "(normalised f1 - normalised f2) * 100 / normalised f2, f2 = 0 as 1e-18");
    add("max. p value", std::to_string(ks.maxP));
    add("min. frequency", std::to_string(ks.minFreq));
    add("min. percent of texts", std::to_string(ks.minPercentTexts));
    add("max. wanted", std::to_string(ks.maxWanted));
    add("negative key words", ks.excludeNegative ? "excluded" : "included");
    add("study tokens", std::to_string(out.studyTokens));
    add("reference tokens", std::to_string(out.referenceTokens));
    return true;
}

} // namespace vb::engine
