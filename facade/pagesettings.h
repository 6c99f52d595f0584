#pragma once

#include <QString>

// The settings the pages may read through the facade by name: the device's machine number, the
// names of its store, facility and unit, the user's name and the logout and change-of-user marks.
// Every other setting (addresses, codes, secrets) stays out of the pages' reach.
namespace PageSettings {

bool readable(const QString &key);

} // namespace PageSettings
