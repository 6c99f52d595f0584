/*
 * Definitions of the shared pointers; each is null until start-up assigns it.
 */
#include "global.h"

TemplateCache *templateCache = nullptr;
HttpSessionStore *sessionStore = nullptr;
StaticFileController *staticFileController = nullptr;
WebManagerAdapter *webManagerAdapter = nullptr;
