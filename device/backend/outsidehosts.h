#pragma once

#include <QString>

// Checks of the outside hosts named by the settings before they reach a command line: a value
// that passes can never be read as an option or as more than one argument.
namespace OutsideHosts {

// An IPv4 address in its dotted four-part form, or an IPv6 address.
bool isIpAddress(const QString &text);
// A DNS host name (letters, digits and hyphens in dot-separated labels, no label starting or
// ending with a hyphen) or an IPv4 or IPv6 address.
bool isHostName(const QString &text);
// A host name as above, or an http or https URL whose host is one.
bool isServiceAddress(const QString &text);

} // namespace OutsideHosts
