import QtQuick 2.11

// A waiting order of the pending-orders page: the admission tile on the admission tab, the
// prescription tile on the prescription tab. Neither takes taps.
Item {
    id: item

    property bool admissionTab: true
    property string patientName: ""
    property string pageNo: ""
    property string dateTime: ""
    property string unit: ""
    property string pageAddress: ""
    property string bookId: ""
    property string status: ""
    property bool draft: false
    property bool sync: false

    BinderForNewAdmissionItem {
        objectName: "pendingAdmissionTile"
        anchors.fill: parent
        visible: item.admissionTab
        pageNo: item.pageNo
        dateTime: item.dateTime
        bookId: item.bookId
        draft: item.draft
        sync: item.sync
    }
    BinderForPrescriptionItem {
        objectName: "pendingPrescriptionTile"
        anchors.fill: parent
        visible: !item.admissionTab
        patientName: item.patientName
        dateTime: item.dateTime
        unit: item.unit
        pageAddress: item.pageAddress
        status: item.status
        sync: item.sync
    }
}
