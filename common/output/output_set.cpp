#include "output_set.h"

#include "temporary_registry.h"

ReplacementFile& OutputSet::add(std::function<void()> reportCommitFailure) {
  cOutputs.push_back({ReplacementFile(), std::move(reportCommitFailure)});
  return cOutputs.back().file;
}

int OutputSet::commitAll() {
  if (Output* unprepared = prepareAll()) return fail(*unprepared);
  for (Output& output : cOutputs)
    if (output.file.streams() && !landOne(output)) return fail(output);
  TerminationSignalsHeld held;
  for (Output& output : cOutputs)
    if (!output.file.streams() && !landOne(output)) return fail(output);
  for (Output& output : cOutputs) output.file.settle();
  cOutputs.clear();
  return 1;
}

OutputSet::Output* OutputSet::prepareAll() {
  // Held once for the whole step rather than for each second name made:
  // preparing opens no pipe and waits for no reader, and a signal that
  // comes meanwhile still finds every file old.
  TerminationSignalsHeld held;
  for (Output& output : cOutputs)
    if (!output.file.prepare()) return &output;
  return nullptr;
}

int OutputSet::landOne(Output& output) {
  const int landed = output.file.land();
  if (landed && cAfterEachLanding) cAfterEachLanding();
  return landed;
}

int OutputSet::fail(Output& output) {
  {
    // The files that landed go back, the last first, before the signals
    // that would find them half undone are let through.
    TerminationSignalsHeld held;
    for (auto landed = cOutputs.rbegin(); landed != cOutputs.rend(); ++landed) landed->file.undo();
  }
  output.reportCommitFailure();
  cOutputs.clear();  // every output not landed is discarded
  return 0;
}
