// The connection table made for the application's own classes.
#include "wiring.h"

#include "asyncdownloader.h"
#include "remotecommandmanager.h"
#include "rmbackend.h"
#include "rmusersettings.h"
#include "tabletadapter.h"
#include "transactionmanager.h"

// Instantiates wireFacade for the application's own facade, order manager, back end, command
// runner, downloader and settings classes, so the template body is compiled here.
template void wireFacade<TabletAdapter, TransactionManager, RMBackEnd, RemoteCommandManager, AsyncDownloader,
    RMUserSettings>(TabletAdapter &, TransactionManager &, RMBackEnd &, RemoteCommandManager &,
    AsyncDownloader &, QNetworkAccessManager &, RMUserSettings &);
