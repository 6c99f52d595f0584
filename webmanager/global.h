#pragma once

// The web manager's process-wide objects, made once by the start-up before the event loop
// runs and used by the request handlers on the listener's worker threads.

class HttpSessionStore;
class StaticFileController;
class TemplateCache;
class WebManagerAdapter;

extern TemplateCache *templateCache;
extern HttpSessionStore *sessionStore;
extern StaticFileController *staticFileController;
extern WebManagerAdapter *webManagerAdapter;
