#pragma once
/// @file Float sums over many short runs that the compiler can vectorise:
/// sixteen independent partial sums, which a strict (non-fast-math) build may
/// keep in vector lanes where one running total would force a serial loop.
/// The lanes carry over from run to run and are folded into a double total
/// only now and then: folding them after every run of a few hundred values
/// would cost more than the run.

#include <cstddef>

namespace tessavo {

inline constexpr size_t kSumLanes = 16;

struct LaneSum {
    float lanes[kSumLanes] = {};
    float rest = 0;    ///< the values after the last whole group of a run
    double total = 0;  ///< what Fold has taken from the lanes

    /// Moves the lanes into `total`; call every few runs so that no float
    /// lane sums more than a few thousand values.
    void Fold()
    {
        double sum = rest;
        for (float lane : lanes)
            sum += lane;
        total += sum;
        for (float& lane : lanes)
            lane = 0;
        rest = 0;
    }
    /// Everything added so far.
    double Total()
    {
        Fold();
        return total;
    }
};

/// Adds term(i) for i < count to `sum`: whole groups of kSumLanes into the
/// lanes, the rest into `rest`. Inline into a loop over the runs so that the
/// lanes stay in registers.
template <typename Term> [[gnu::always_inline]] inline void AddRun(LaneSum& sum, size_t count, Term term)
{
    size_t i = 0;
    for (; i + kSumLanes <= count; i += kSumLanes)
        for (size_t k = 0; k < kSumLanes; ++k)
            sum.lanes[k] += term(i + k);
    for (; i < count; ++i)
        sum.rest += term(i);
}

/// Runs between two folds.
inline constexpr size_t kRunsPerFold = 16;

}  // namespace tessavo
