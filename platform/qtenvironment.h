#pragma once

// Sets the environment that Qt reads when the application object is built: the panel's
// scene-graph and platform plugins on the tablet; on a host build the caller's platform
// (or xcb with a display, offscreen without one) and the software scene graph.
void setupQtEnvironment();
