#pragma once

#include <QSslConfiguration>

// The TLS configuration of every request to the care server and of every download: the
// platform's defaults (certificate chain and host name verified, secure protocols only) plus
// the CA certificates of the PEM file named by VARDEON_EXTRA_CA_FILE, when it is set. Nothing
// here ever switches verification off.
namespace TlsConfiguration {
// Made once (again when the file's name or time stamp changes) and then copied. The first call
// readies Qt's TLS support and, with the file, reads the system's authorities: slow enough that
// the start makes it on a thread of its own (StartupWarmUp) before the GUI thread needs it.
QSslConfiguration forServer();
} // namespace TlsConfiguration
