#pragma once
// The statistics of the engine, each in one plainly named function. The variants:
//  - log-likelihood: the 4-cell G2 of the 2x2 contingency table, 2 * sum O ln(O/E) over all
//    four cells (cells with O = 0 contribute 0);
//  - chi-square: Pearson's 4-cell chi-square without Yates' correction;
//  - p values: the upper tail of chi-square with one degree of freedom, erfc(sqrt(x / 2));
//  - log ratio: log2 of the ratio of relative frequencies, a zero frequency counted as 0.5;
//  - BIC: G2 - ln(N) with N the two corpora's tokens together (one degree of freedom);
//  - %DIFF: (normalised f1 - normalised f2) * 100 / normalised f2, a zero f2 counted as 1e-18;
//  - collocation: expected E = f(node) * f(collocate) * span / N; MI = log2(O/E);
//    MI3 = log2(O^3/E); T = (O - E)/sqrt(O); Z = (O - E)/sqrt(E); log-likelihood as above on
//    the table (O, f(node)*span - O, f(collocate) - O, rest); Dice = 2 O / (f(node) +
//    f(collocate)); log Dice = 14 + log2(Dice);
//  - dispersion: Juilland's D over equal divisions, 1 - (sd / mean) / sqrt(n - 1);
//  - standardised type/token ratio: the mean of the type/token ratios (in %) of consecutive
//    full chunks of `basis` running words within each text.
// The statistics a result shows only when asked (KeyWordExtras, the further fields of
// Association, DeviationOfProportions, ReducedFrequency) state their variants beside them.
#include <cstdint>
#include <limits>
#include <vector>

namespace vb::engine::stats {

double LogLikelihood4(double a, double b, double c, double d);
double ChiSquare4(double a, double b, double c, double d);
double PValueChi1(double x);

inline constexpr double kNotComputed = std::numeric_limits<double>::quiet_NaN();

// Yates' corrected 4-cell chi-square: sum over the cells of (max(0, |O - E| - 0.5))^2 / E.
double YatesChiSquare4(double a, double b, double c, double d);
// Fisher's exact test of the 2x2 table (a b / c d), two-sided: the sum of the probabilities
// (hypergeometric, margins fixed) of all tables no more probable than the one observed
// (relative tolerance 1e-7). Tables less probable than 1e-307 of the likeliest are left out,
// so a p value below about 1e-300 comes out as 0.
double FisherExactP(double a, double b, double c, double d);
// The odds ratio (a d) / (b c) with the Haldane-Anscombe correction: 0.5 is added to every
// cell when any cell is 0.
double OddsRatio(double a, double b, double c, double d);

struct Keyness {
    double logLikelihood = 0, chiSquare = 0, pLogLikelihood = 1, pChiSquare = 1;
    double logRatio = 0, bic = 0, percentDiff = 0;
    bool positive = true;
    // Computed by KeyWordExtras when asked, else kNotComputed.
    double logRatioLow = kNotComputed, logRatioHigh = kNotComputed; // 95% interval
    double oddsRatio = kNotComputed, yatesChiSquare = kNotComputed, fisherP = kNotComputed;
    double ell = kNotComputed, simpleMaths = kNotComputed;
};
Keyness KeyWord(double f1, double n1, double f2, double n2);

// What KeyWordExtras computes (bits of KeywordSettings::extraColumns).
enum KeynessExtra : uint32_t {
    kLogRatioInterval = 1u << 0, // 95% confidence interval of the log ratio
    kOddsRatio = 1u << 1,
    kYatesChiSquare = 1u << 2,
    kFisherExact = 1u << 3,
    kEll = 1u << 4,
    kSimpleMaths = 1u << 5,
    kAllKeynessExtras = (1u << 6) - 1,
};
// The statistics of `wanted` for a word of frequency f1 in n1 study tokens and f2 in n2
// reference tokens, on the table (f1, f2 / n1 - f1, n2 - f2):
//  - log ratio interval: log ratio -+ 1.959964 * SE / ln 2 with SE = sqrt(1/f1 - 1/n1 +
//    1/f2 - 1/n2) (the standard error of the log of a ratio of two proportions; zero
//    frequencies as 0.5, as for the log ratio);
//  - odds ratio: OddsRatio of the table;
//  - Yates: YatesChiSquare4 of the table;  Fisher: FisherExactP of the table;
//  - ELL: G2 / (N ln Emin), N = n1 + n2, Emin the smaller of the word's expected frequencies
//    n1 (f1 + f2) / N and n2 (f1 + f2) / N; not computed when Emin <= 1;
//  - Simple Maths: (f1 per million of n1 + k) / (f2 per million of n2 + k).
void KeyWordExtras(Keyness &k, double f1, double n1, double f2, double n2, uint32_t wanted,
                   double simpleMathsK);

// Collocation on the table a = O, b = R - O, c = f(collocate) - O, d = N - R - f(collocate) + O
// with R = f(node) * span capped at N (the words within the node's windows):
//   delta P (collocate|node) = a / (a + b) - c / (c + d);
//   delta P (node|collocate) = a / (a + c) - b / (b + d);
//   MI2 = log2(O^2 / E); log odds ratio = ln OddsRatio(a, b, c, d) (Haldane-Anscombe);
//   minimum sensitivity = min(a / (a + b), a / (a + c)).
struct Association {
    double mi = 0, mi3 = 0, t = 0, z = 0, logLikelihood = 0, dice = 0, logDice = 0;
    double deltaPCollocateGivenNode = 0, deltaPNodeGivenCollocate = 0, mi2 = 0;
    double logOddsRatio = 0, minSensitivity = 0;
};
Association Collocation(double joint, double fNode, double fCollocate, double corpusTokens,
                        double span);

// What collocates may show beyond the usual set (bits of ConcSettings::collocateColumns).
enum AssociationExtra : uint32_t {
    kDeltaP = 1u << 0, // both directions
    kMI2 = 1u << 1,
    kLogOddsRatio = 1u << 2,
    kMinSensitivity = 1u << 3,
    kAllAssociationExtras = (1u << 4) - 1,
};

double JuillandD(const uint32_t *divisions, int n);

// Gries's DP (deviation of proportions): 0.5 * sum over the parts of |v_i - s_i|, with v_i
// the part's share of the word's occurrences and s_i the part's share of the running words;
// 0 for a word spread as the corpus is, approaching 1 for a word in one small part.
double DeviationOfProportions(const uint32_t *occurrences, const uint64_t *partTokens, int n);

// What word lists may show beyond the usual set (bits of WordlistSettings::extraColumns).
enum DispersionExtra : uint32_t {
    kDP = 1u << 0,
    kARF = 1u << 1,
    kAllDispersionExtras = (1u << 2) - 1,
};

// Average reduced frequency (Savicky and Hlavacova) of every word of a stream of running
// words: with the word's f occurrences at positions p_1 < ... < p_f of N running words and
// v = N / f, ARF = (1 / v) * sum of min(d_i, v), where d_1 = p_1 + N - p_f and
// d_i = p_i - p_(i-1). 1 for a word whose occurrences lie together, f for one spread evenly.
class ReducedFrequency {
public:
    // freq: each word's occurrences in the stream (by word number); runningWords: N.
    ReducedFrequency(std::vector<uint64_t> freq, uint64_t runningWords);
    void Add(uint32_t word); // the next running word
    double Arf(uint32_t word) const;

private:
    std::vector<uint64_t> m_freq, m_first, m_last;
    std::vector<double> m_sum;
    uint64_t m_n, m_position = 0;
};

} // namespace vb::engine::stats
