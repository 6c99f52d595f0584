#pragma once

#include <QString>

// The system bus's policy folder and its reload after a policy file was added.
namespace BusPolicy {

// "<device root>/etc/dbus-1/system.d" (the real folder on the tablet), without a final "/".
QString policyFolder();

// Makes the system bus read its policy files again and waits until it has. The tablet
// asks systemd ("systemctl reload dbus"); a host build sends the bus its own ReloadConfig
// call, so a private test bus picks the file up before the service name is requested.
// The outcome is only logged: a bus that does not reload shows up at the name request.
void reloadSystemBus();

} // namespace BusPolicy
