#pragma once

#include <QSslConfiguration>

// The TLS configuration of every request to the care server and of every download: the
// platform's defaults (certificate chain and host name verified, secure protocols only) plus
// the CA certificates of the PEM file named by VARDEON_EXTRA_CA_FILE, when it is set. Nothing
// here ever switches verification off.
namespace TlsConfiguration {
QSslConfiguration forServer();
}
