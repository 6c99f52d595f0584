#pragma once

#include <QSslConfiguration>

// The TLS configuration of every request to the care server and of every download: the
// platform's defaults (certificate chain and host name verified, secure protocols only) plus
// the CA certificates of the PEM file named by VARDEON_EXTRA_CA_FILE, when it is set. Nothing
// here ever switches verification off.
//
// The file's authorities go into the process's default configuration (which every QSslSocket
// starts from), beside the system's that OpenSSL reads only when a handshake asks for them; a
// change of the file puts the default back as it was before adding the new file's.
namespace TlsConfiguration {
QSslConfiguration forServer();
}
