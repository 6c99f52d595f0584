#pragma once

// Ratios measured in interleaved pairs: baseline, subject, baseline, subject, ... Each pair
// gives one ratio (subject / baseline), so a load that comes and goes on the machine touches
// both halves of a pair alike; the median of the pairs' ratios is the figure reported.
//
// A half whose run did not finish or failed returns a negative cost (Bench::Unfinished). Such a
// pair gives no ratio: the report then says FAIL and gives no figure, since a median of the
// pairs that did finish would leave out exactly the slow runs.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace Bench {

// The cost a half returns when its run did not finish or failed.
constexpr double Unfinished = -1;

inline bool finished(double cost)
{
    return cost >= 0 && std::isfinite(cost);
}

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
    std::vector<double> ratios; // of the pairs that gave one
    int unfinished = 0; // pairs with a half that did not finish, or a baseline of no cost

    // Every pair finished and gave a ratio.
    bool complete() const { return unfinished == 0 && !ratios.empty(); }
    double ratio() const { return median(ratios); }

    void add(double baselineCost, double subjectCost)
    {
        baseline.push_back(baselineCost);
        subject.push_back(subjectCost);
        if (finished(baselineCost) && finished(subjectCost) && baselineCost > 0)
            ratios.push_back(subjectCost / baselineCost);
        else
            ++unfinished;
    }

    // "<label>: baseline <b> <unit>, subject <s> <unit> (medians), ratio <r> (pairs: ...), target at
    // most <t>: ok" and whether the target is met; "<label>: FAIL: ..." with every pair's costs
    // and false when a pair did not finish.
    bool report(const char *label, const char *unit, double target) const
    {
        if (!complete()) {
            std::printf("%s: FAIL: %d of %zu pairs did not finish, no ratio   (pairs, baseline / subject %s:",
                label, unfinished, baseline.size(), unit);
            for (size_t i = 0; i < baseline.size(); ++i) {
                std::printf(" ");
                printCost(baseline[i]);
                std::printf(" / ");
                printCost(subject[i]);
            }
            std::printf(")\n");
            return false;
        }
        std::printf("%s: baseline %.3f %s, subject %.3f %s (medians of %zu pairs)\n", label, median(baseline),
            unit, median(subject), unit, ratios.size());
        std::printf("  ratio %.2fx, target at most %.2fx: %s   (pairs:", ratio(), target,
            ratio() <= target ? "ok" : "OVER TARGET");
        for (double r : ratios)
            std::printf(" %.2f", r);
        std::printf(")\n");
        return ratio() <= target;
    }

private:
    static void printCost(double cost)
    {
        if (finished(cost))
            std::printf("%.3f", cost);
        else
            std::printf("unfinished");
    }
};

// Runs pairs rounds of baseline then subject; each returns its cost (Unfinished when its run did
// not finish).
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
