.pragma library

// The set-up both device page tests share: the real facade with its back end over the fake
// device, printing on with the default printer "Ward A" at the fake print service, and no care
// server answering (none is needed). The root QML file over it, or null.
function start(realFacade, deviceDesk, parent) {
    realFacade.prepare()
    if (!deviceDesk.installDevice(realFacade))
        return null
    if (!realFacade.writeSettings({ MACHINE_NO: "M-7", MOBILE_URL: "https://127.0.0.1:1/api/index.php",
                                    UUID_CODE: "4f1c2a7e-test", WIFI_MAC_ADDRESS: "02:00:00:00:00:01",
                                    FACILITY_CODE: "F1", PRINTER_ENABLED: "1", PRINTER_NAME: "Ward A" }))
        return null
    var window = realFacade.start(parent)
    if (window === null || !deviceDesk.servePrinters(realFacade.facade, realFacade.dataDir))
        return null
    return window
}
