/*
 * Computes the engine's statistics from plain counts: the 2x2 table tests (log-likelihood, Pearson
 * and Yates chi-square, Fisher's exact p), a word's keyness between a study and a reference
 * corpus, the association of a collocate with a node, and dispersion (Juilland's D, DP, ARF).
 * KeyWord fills the base Keyness, and KeyWordExtras then adds only the measures its bits ask for,
 * reusing the logRatio that KeyWord already set. ReducedFrequency is fed every running word in
 * order through Add and is read afterwards through Arf.
 */
#include "engine/statistics.h"

#include <algorithm>
#include <cmath>

namespace vb::engine::stats {

namespace {

// Adds o ln(o/e) for one cell; an empty cell adds nothing, which is the limit of x ln x at zero.
double Term(double o, double e) { return (o > 0 && e > 0) ? o * std::log(o / e) : 0.0; }

} // namespace

// G² over the table a b / c d, with each expected count taken from its row and column totals;
// rounding can leave a tiny negative sum, which the max turns into 0.
double LogLikelihood4(double a, double b, double c, double d)
{
    const double n = a + b + c + d;
    if (n <= 0)
        return 0;
    const double r1 = a + b, r2 = c + d, c1 = a + c, c2 = b + d;
    const double g = Term(a, r1 * c1 / n) + Term(b, r1 * c2 / n) + Term(c, r2 * c1 / n) +
                     Term(d, r2 * c2 / n);
    return std::max(0.0, 2.0 * g);
}

// Cells whose expected count is zero are skipped rather than divided by.
double ChiSquare4(double a, double b, double c, double d)
{
    const double n = a + b + c + d;
    if (n <= 0)
        return 0;
    const double r1 = a + b, r2 = c + d, c1 = a + c, c2 = b + d;
    double sum = 0;
    const double obs[4] = {a, b, c, d};
    const double exp[4] = {r1 * c1 / n, r1 * c2 / n, r2 * c1 / n, r2 * c2 / n};
    for (int i = 0; i < 4; ++i)
        if (exp[i] > 0)
            sum += (obs[i] - exp[i]) * (obs[i] - exp[i]) / exp[i];
    return sum;
}

// Upper tail of chi-square with one degree of freedom; for example x = 3.84 gives about 0.05,
// while zero, negative or NaN input gives 1.
double PValueChi1(double x)
{
    if (!(x > 0))
        return 1.0;
    return std::erfc(std::sqrt(x / 2.0));
}

// f1 of n1 study tokens against f2 of n2 reference tokens; c and d are clamped so a frequency
// above its total never makes a negative cell.
Keyness KeyWord(double f1, double n1, double f2, double n2)
{
    Keyness k;
    // Rows: the word and all other words; columns: study and reference corpus.
    const double a = f1, b = f2, c = std::max(0.0, n1 - f1), d = std::max(0.0, n2 - f2);
    k.logLikelihood = LogLikelihood4(a, b, c, d);
    k.chiSquare = ChiSquare4(a, b, c, d);
    k.pLogLikelihood = PValueChi1(k.logLikelihood);
    k.pChiSquare = PValueChi1(k.chiSquare);
    const double r1 = n1 > 0 ? f1 / n1 : 0, r2 = n2 > 0 ? f2 / n2 : 0;
    // Ties count as positive, including two zero frequencies.
    k.positive = r1 >= r2;
    // A zero frequency becomes 0.5 and a total is at least 1, so log ratio stays finite; f1 = 20,
    // n1 = 1000, f2 = 5, n2 = 1000 gives log2(0.02 / 0.005) = 2.
    const double z1 = (f1 > 0 ? f1 : 0.5) / std::max(1.0, n1);
    const double z2 = (f2 > 0 ? f2 : 0.5) / std::max(1.0, n2);
    k.logRatio = std::log2(z1 / z2);
    k.bic = k.logLikelihood - std::log(std::max(1.0, n1 + n2));
    // Without reference occurrences the divisor is 1e-18, so the difference is huge but finite.
    const double nf1 = r1 * 1e6, nf2 = f2 > 0 ? r2 * 1e6 : 1e-18;
    k.percentDiff = (nf1 - nf2) * 100.0 / nf2;
    return k;
}

double YatesChiSquare4(double a, double b, double c, double d)
{
    const double n = a + b + c + d;
    if (n <= 0)
        return 0;
    const double r1 = a + b, r2 = c + d, c1 = a + c, c2 = b + d;
    const double obs[4] = {a, b, c, d};
    const double exp[4] = {r1 * c1 / n, r1 * c2 / n, r2 * c1 / n, r2 * c2 / n};
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
        if (exp[i] <= 0)
            continue;
        // Each deviation shrinks by 0.5 but never below zero.
        const double diff = std::max(0.0, std::fabs(obs[i] - exp[i]) - 0.5);
        sum += diff * diff / exp[i];
    }
    return sum;
}

double FisherExactP(double a, double b, double c, double d)
{
    // a follows the hypergeometric law of a draw of r1 = a + b from c1 = a + c marked and
    // c2 = b + d unmarked: P(x + 1) / P(x) = (r1 - x)(c1 - x) / ((x + 1)(c2 - r1 + x + 1)).
    // The weights are walked from the mode outwards, relative to it, while they matter.
    const double r1 = a + b, c1 = a + c, c2 = b + d;
    // When hi <= lo only one table fits the margins, so p is 1.
    const double lo = std::max(0.0, r1 - c2), hi = std::min(r1, c1);
    if (hi <= lo)
        return 1.0;
    // The mode of the hypergeometric weights, kept within the possible values of a.
    const double mode = std::clamp(std::floor((r1 + 1) * (c1 + 1) / (c1 + c2 + 2)), lo, hi);
    auto up = [&](double x) { return (r1 - x) * (c1 - x) / ((x + 1) * (c2 - r1 + x + 1)); };
    constexpr double kNegligible = 1e-307;
    std::vector<double> below, above; // weights of mode-1, mode-2, ... and mode+1, mode+2, ...
    for (double x = mode, w = 1; x > lo;) {
        w /= up(x - 1);
        --x;
        if (w < kNegligible)
            break;
        below.push_back(w);
    }
    for (double x = mode, w = 1; x < hi;) {
        w *= up(x);
        ++x;
        if (w < kNegligible)
            break;
        above.push_back(w);
    }
    double observed = 0; // the observed table's weight; 0 when it is beyond the walk
    if (a == mode)
        observed = 1;
    else if (a < mode && size_t(mode - a) <= below.size())
        observed = below[size_t(mode - a) - 1];
    else if (a > mode && size_t(a - mode) <= above.size())
        observed = above[size_t(a - mode) - 1];
    // The small tolerance keeps tables whose weight equals the observed one up to rounding in the
    // tail.
    const double limit = observed * (1 + 1e-7);
    // The mode's own weight is 1; it joins the tail only when it is no more likely than the
    // observed table. An observed table beyond the walk has weight 0 and gives p 0.
    double total = 1, tail = observed > 0 && 1 <= limit ? 1 : 0;
    for (const auto *side : {&below, &above})
        for (double w : *side) {
            total += w;
            if (w <= limit)
                tail += w;
        }
    return std::min(1.0, tail / total);
}

double OddsRatio(double a, double b, double c, double d)
{
    // When any cell is empty, 0.5 is added to all four; a = 0, b = 4, c = 9, d = 5 gives (0.5 ×
    // 5.5) / (4.5 × 9.5).
    if (a <= 0 || b <= 0 || c <= 0 || d <= 0) {
        a += 0.5;
        b += 0.5;
        c += 0.5;
        d += 0.5;
    }
    return (a * d) / (b * c);
}

// Must run after KeyWord, since the log ratio interval is built around k.logRatio.
void KeyWordExtras(Keyness &k, double f1, double n1, double f2, double n2, uint32_t wanted,
                   double simpleMathsK)
{
    const double a = f1, b = f2, c = std::max(0.0, n1 - f1), d = std::max(0.0, n2 - f2);
    if (wanted & kLogRatioInterval) {
        const double z1 = f1 > 0 ? f1 : 0.5, z2 = f2 > 0 ? f2 : 0.5;
        // The variance of the log ratio, with the same 0.5 replacement as KeyWord; dividing by ln
        // 2 below turns the 95% half-width into log2 units.
        const double variance = 1 / z1 - 1 / std::max(1.0, n1) + 1 / z2 - 1 / std::max(1.0, n2);
        const double half = 1.959963984540054 * std::sqrt(std::max(0.0, variance)) / std::log(2.0);
        k.logRatioLow = k.logRatio - half;
        k.logRatioHigh = k.logRatio + half;
    }
    if (wanted & kOddsRatio)
        k.oddsRatio = OddsRatio(a, b, c, d);
    if (wanted & kYatesChiSquare)
        k.yatesChiSquare = YatesChiSquare4(a, b, c, d);
    if (wanted & kFisherExact)
        k.fisherP = FisherExactP(a, b, c, d);
    if (wanted & kEll) {
        const double n = n1 + n2;
        const double eMin = n > 0 ? std::min(n1, n2) * (f1 + f2) / n : 0;
        // The log-likelihood scaled by N times the log of the smaller expected count; with that
        // count at 1 or below it is left as kNotComputed.
        k.ell = eMin > 1 ? LogLikelihood4(a, b, c, d) / (n * std::log(eMin)) : kNotComputed;
    }
    if (wanted & kSimpleMaths) {
        const double pm1 = n1 > 0 ? 1e6 * f1 / n1 : 0, pm2 = n2 > 0 ? 1e6 * f2 / n2 : 0;
        // Per-million rates smoothed by k; with k = 1, rates of 9 and 0 give 10.
        k.simpleMaths = (pm1 + simpleMathsK) / (pm2 + simpleMathsK);
    }
}

// o co-occurrences within windows of `span` positions around each of fNode hits, against fCol
// collocate occurrences among n tokens.
Association Collocation(double o, double fNode, double fCol, double n, double span)
{
    Association a;
    if (o <= 0 || n <= 0)
        return a;
    const double e = fNode * fCol * span / n;
    if (e > 0) {
        a.mi = std::log2(o / e);
        a.mi3 = std::log2(o * o * o / e);
        a.z = (o - e) / std::sqrt(e);
    }
    // o is positive here, so t never divides by zero, even when e is 0.
    a.t = (o - e) / std::sqrt(o);
    // Windows around a frequent node can cover more than the corpus: the table is capped.
    const double r1 = std::min(n, fNode * span);
    const double b = std::max(0.0, r1 - o), c = std::max(0.0, fCol - o);
    const double d = std::max(0.0, n - r1 - fCol + o);
    a.logLikelihood = LogLikelihood4(o, b, c, d);
    auto share = [](double x, double of) { return of > 0 ? x / of : 0.0; };
    a.deltaPCollocateGivenNode = share(o, o + b) - share(c, c + d);
    a.deltaPNodeGivenCollocate = share(o, o + c) - share(b, b + d);
    if (e > 0)
        a.mi2 = std::log2(o * o / e);
    a.logOddsRatio = std::log(OddsRatio(o, b, c, d));
    a.minSensitivity = std::min(share(o, o + b), share(o, o + c));
    a.dice = (fNode + fCol) > 0 ? 2.0 * o / (fNode + fCol) : 0;
    a.logDice = a.dice > 0 ? 14.0 + std::log2(a.dice) : 0;
    return a;
}

// One minus the coefficient of variation (population sd) over sqrt(n - 1), clamped to 0..1; {4, 4}
// gives 1, {8, 0} gives 0, fewer than two parts give 1, all zeros give 0.
double JuillandD(const uint32_t *v, int n)
{
    if (n < 2)
        return 1.0;
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += v[i];
    if (sum <= 0)
        return 0;
    const double mean = sum / n;
    double sq = 0;
    for (int i = 0; i < n; ++i)
        sq += (v[i] - mean) * (v[i] - mean);
    const double sd = std::sqrt(sq / n);
    return std::clamp(1.0 - (sd / mean) / std::sqrt(double(n - 1)), 0.0, 1.0);
}

// Half the summed gaps between each part's share of occurrences and its share of tokens: 0 for
// proportional spread, towards 1 for concentration; 0 without occurrences or tokens.
double DeviationOfProportions(const uint32_t *occurrences, const uint64_t *partTokens, int n)
{
    double f = 0, tokens = 0;
    for (int i = 0; i < n; ++i) {
        f += occurrences[i];
        tokens += double(partTokens[i]);
    }
    if (f <= 0 || tokens <= 0)
        return 0;
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += std::fabs(occurrences[i] / f - double(partTokens[i]) / tokens);
    return 0.5 * sum;
}

// A first position of UINT64_MAX marks a word not yet seen.
ReducedFrequency::ReducedFrequency(std::vector<uint64_t> freq, uint64_t runningWords)
    : m_freq(std::move(freq)), m_first(m_freq.size(), UINT64_MAX), m_last(m_freq.size(), 0),
      m_sum(m_freq.size(), 0.0), m_n(runningWords)
{
}

void ReducedFrequency::Add(uint32_t word)
{
    // The position advances even for unknown or zero-frequency words, so positions stay those of
    // the running text.
    const uint64_t p = m_position++;
    if (word >= m_freq.size() || m_freq[word] == 0)
        return;
    if (m_first[word] == UINT64_MAX) {
        m_first[word] = p;
    } else {
        const double v = double(m_n) / double(m_freq[word]);
        // Each gap between occurrences counts at most v = n / f.
        m_sum[word] += std::min(double(p - m_last[word]), v);
    }
    m_last[word] = p;
}

double ReducedFrequency::Arf(uint32_t word) const
{
    if (word >= m_freq.size() || m_freq[word] == 0 || m_first[word] == UINT64_MAX || m_n == 0)
        return 0;
    const double v = double(m_n) / double(m_freq[word]);
    // The distance from the last occurrence round to the first.
    const double wrap = double(m_first[word] + m_n - m_last[word]);
    // The sum of capped gaps over v: n = 100, f = 2, positions 10 and 60 give v = 50, gap 50, wrap
    // 50, so ARF = 2, the full frequency for even spread.
    return (m_sum[word] + std::min(wrap, v)) / v;
}

} // namespace vb::engine::stats
