// The ZelScore and the sub-test log of a Zelbench benchmark, from the five
// sub-test records the sequencer filled and the simulation counts. Pure
// functions on plain values; cNyx5Demo::logZelbenchResults and
// cNyx5Demo::computeZelScore write their lines to the application log.
#pragma once

#include <string>
#include <vector>

#include "zelbench_results.h"
#include "zelbench_sequencer.h"

// One line per record ("%s - not active"; the PhysX and combined records
// with their cloth and fluid counts), then the run's simulation totals.
std::vector<std::string> ZelbenchSubTestLogLines(
    const ZelbenchSubTest (&subTests)[kZelbenchSubTestCount], int totalClothSimulations,
    int totalFluidSimulations);

// Fills `results` (every field 0 first) from the records: GraphX is three
// times the harmonic mean of the frame counts of records 0, 1 and 3 (those
// with frames only); PhysX and Combined weigh simulations against frames
// (0.8/0.2 and 0.3/0.7), or are the frame counts in a competition preset;
// the ZelScore is their harmonic mean weighted 0.6, 0.15, 0.25, each score
// that is not above 0 left out (0 when none is). The score log lines are
// appended to `lines` when it is not null. Returns the ZelScore.
float ComputeZelScoreOf(const ZelbenchSubTest (&subTests)[kZelbenchSubTestCount],
                        bool competition, ZelbenchResults &results,
                        std::vector<std::string> *lines);
