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
#include <cstdint>
#include <vector>

namespace vb::engine::stats {

double LogLikelihood4(double a, double b, double c, double d);
double ChiSquare4(double a, double b, double c, double d);
double PValueChi1(double x);

struct Keyness {
    double logLikelihood = 0, chiSquare = 0, pLogLikelihood = 1, pChiSquare = 1;
    double logRatio = 0, bic = 0, percentDiff = 0;
    bool positive = true;
};
Keyness KeyWord(double f1, double n1, double f2, double n2);

struct Association {
    double mi = 0, mi3 = 0, t = 0, z = 0, logLikelihood = 0, dice = 0, logDice = 0;
};
Association Collocation(double joint, double fNode, double fCollocate, double corpusTokens,
                        double span);

double JuillandD(const uint32_t *divisions, int n);

} // namespace vb::engine::stats
