import QtQuick 2.11

// A waiting prescription page: the viewer's tile, always headed "Patient Name", its status
// icon chosen from the status alone.
BinderForViewerItem {
    admission: false
    draft: false
}
