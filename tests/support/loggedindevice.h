#pragma once

#include <QString>

class OrdersTestEnv;

// The device of the whole-application tests and benchmarks: configured for store S1, facility
// F1, unit U1 and machine 7 against the care server at serverUrl, with the user "nurse" (code
// U7, role NUR of roleGroup, PIN pin) logged in; the device root holds the panel's frame-buffer
// file and a ping that can be switched off (TempAppDir::installSwitchablePing). What the user
// may do (menu access), paper types and residents are the caller's. False when a file could not
// be written.
bool prepareLoggedInDevice(
    OrdersTestEnv &env, const QString &serverUrl, const QString &roleGroup, const QString &pin);
