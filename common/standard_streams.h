// The three standard descriptors as the programs rely on them: always open,
// and a standard output that took everything the program wrote there.
#pragma once

// Opens the null device on each of descriptors 0, 1 and 2 that is closed.
// Runs before anything else is opened: a closed standard output would
// otherwise be handed to the first file the program opens, and a flush of
// the messages would land inside that output.
void holdStandardDescriptors();

// Makes every end of the program through exit check that standard output
// took all that was written there: when a write or the final flush failed,
// one line naming the failure goes to standard error (unless quiet) and the
// program ends with exit code 1. A broken pipe ends the run as its signal
// before this is reached.
void checkStandardOutputAtExit();
