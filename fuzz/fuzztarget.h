#pragma once

// What every fuzz target provides. libFuzzer calls both functions; in the normal build the
// replay driver (replay.cpp) calls them for the committed inputs.

#include <cstddef>
#include <cstdint>

#include <QString>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace FuzzTarget {

// Creates the application object once (a QGuiApplication on the offscreen platform when gui
// is set) and silences Qt's diagnostics, which a target would otherwise print for every input;
// FUZZ_VERBOSE=1 keeps them.
void startApplication(int *argc, char ***argv, bool gui = false);

// A folder of this process's own below the system's temporary folder, made at the first call
// and removed at exit; every target keeps its files there.
QString scratchDir();

// A white form image of one pixel in the scratch folder, written at the first call: the ink of
// a render is drawn over it without a page of memory to fill for every input.
QString onePixelForm();

} // namespace FuzzTarget
