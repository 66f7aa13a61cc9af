/*
 * Builds ReportFacts from a finished run's outcome, its settings, the crop collector and the front
 * end's input, and lists the frames on which a whole-frame search ran.
 */
#include "report/RunFacts.h"

namespace tessavo::report {

ReportFacts FactsOfRun(RunOutcome outcome, const RunSettings& settings, const CropCollector& collector,
                       RunFactsInput input)
{
    ReportFacts facts;
    facts.crops = collector.Strip(outcome);
    facts.input = collector.Input(std::move(input.inputName));
    facts.plot.dropFallFactor = settings.dropFallFactor;
    facts.plot.fullFrameMode = settings.fullFrameMode;
    facts.changedSettings = std::move(input.changedSettings);
    facts.runSeconds = input.runSeconds;
    facts.words = std::move(input.words);
    for (const FrameRecord& record : outcome.frames)
        if (record.wholeFrameSearch)
            facts.wholeFrameSearches.push_back(record.frameIndex);
    // The outcome is moved in last because Strip and the loop above still read it.
    facts.outcome = std::move(outcome);
    return facts;
}

}  // namespace tessavo::report
