#pragma once

// Ratios measured in interleaved pairs: baseline, subject, baseline, subject, ... Each pair
// gives one ratio (subject / baseline), so a load that comes and goes on the machine touches
// both halves of a pair alike; the median of the pairs' ratios is the figure reported.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace Bench {

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct PairedRatio
{
    std::vector<double> baseline; // one cost per pair, in the unit the halves return
    std::vector<double> subject;
    std::vector<double> ratios;

    double ratio() const { return median(ratios); }

    void add(double baselineCost, double subjectCost)
    {
        baseline.push_back(baselineCost);
        subject.push_back(subjectCost);
        ratios.push_back(baselineCost > 0 ? subjectCost / baselineCost : 0);
    }

    // "<label>: baseline <b> <unit>, subject <s> <unit> (medians), ratio <r> (pairs: ...), target at
    // most <t>: ok" and whether the target is met.
    bool report(const char *label, const char *unit, double target) const
    {
        std::printf("%s: baseline %.3f %s, subject %.3f %s (medians of %zu pairs)\n", label, median(baseline),
            unit, median(subject), unit, ratios.size());
        std::printf("  ratio %.2fx, target at most %.2fx: %s   (pairs:", ratio(), target,
            ratio() <= target ? "ok" : "OVER TARGET");
        for (double r : ratios)
            std::printf(" %.2f", r);
        std::printf(")\n");
        return ratio() <= target;
    }
};

// Runs pairs rounds of baseline then subject; each returns its cost.
inline PairedRatio measurePairs(
    int pairs, const std::function<double()> &baseline, const std::function<double()> &subject)
{
    PairedRatio result;
    for (int i = 0; i < pairs; ++i) {
        const double b = baseline();
        const double s = subject();
        result.add(b, s);
    }
    return result;
}

} // namespace Bench
