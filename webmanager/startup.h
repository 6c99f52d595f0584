#pragma once

#include <QString>

// The full path of the configuration file "conf/VardeonWebManager.ini" of the program
// folder. Creates conf/, data/ and logs/ when missing and, on a first start, copies the
// built-in default configuration there (owner-only). An existing file is never touched.
QString searchConfigFile();

// Makes the web manager's resources (":/etc/...") available; call once before use.
void initWebManagerResources();
