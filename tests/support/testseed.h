#pragma once

#include <QtGlobal>

// The seed of a randomised test: the value of VARDEON_TEST_SEED when it is set, so that a
// failing run can be replayed, otherwise a fresh one. Logged either way, with how to replay it.
quint32 testSeed();
