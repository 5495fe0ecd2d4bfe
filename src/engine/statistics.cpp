#include "engine/statistics.h"

#include <algorithm>
#include <cmath>

namespace vb::engine::stats {

namespace {

double Term(double o, double e) { return (o > 0 && e > 0) ? o * std::log(o / e) : 0.0; }

} // namespace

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

double PValueChi1(double x)
{
    if (!(x > 0))
        return 1.0;
    return std::erfc(std::sqrt(x / 2.0));
}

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
    k.positive = r1 >= r2;
    const double z1 = (f1 > 0 ? f1 : 0.5) / std::max(1.0, n1);
    const double z2 = (f2 > 0 ? f2 : 0.5) / std::max(1.0, n2);
    k.logRatio = std::log2(z1 / z2);
    k.bic = k.logLikelihood - std::log(std::max(1.0, n1 + n2));
    const double nf1 = r1 * 1e6, nf2 = f2 > 0 ? r2 * 1e6 : 1e-18;
    k.percentDiff = (nf1 - nf2) * 100.0 / nf2;
    return k;
}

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
    a.t = (o - e) / std::sqrt(o);
    // Windows around a frequent node can cover more than the corpus: the table is capped.
    const double r1 = std::min(n, fNode * span);
    a.logLikelihood = LogLikelihood4(o, std::max(0.0, r1 - o), std::max(0.0, fCol - o),
                                     std::max(0.0, n - r1 - fCol + o));
    a.dice = (fNode + fCol) > 0 ? 2.0 * o / (fNode + fCol) : 0;
    a.logDice = a.dice > 0 ? 14.0 + std::log2(a.dice) : 0;
    return a;
}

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

} // namespace vb::engine::stats
