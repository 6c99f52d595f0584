.pragma library

// Rows and helpers shared by the resident and binder page tests.

// n residents "Resident 01".. with rooms 101.., alternately in the units North and South.
function residents(n) {
    var rows = []
    for (var i = 1; i <= n; ++i) {
        var two = (i < 10 ? "0" : "") + i
        rows.push({ name: "Resident " + two, dop: two + "/02/1940", room: String(100 + i), hcn: "H" + two,
                    unit: i % 2 ? "North" : "South", code: "P" + two })
    }
    return rows
}

// A server page of the opened resident.
function serverOrder(i) {
    return { imagePath: "Prescription/V1.png", page_info_code: "PI" + i, dis_dt_last_used: "2026-03-0" + (i % 9 + 1) + " 10:15:00",
             page_address: "A-" + i, paper_type_version_code: "V1", paper_type_code: "T1",
             patient_date: "2026-03-0" + (i % 9 + 1), patient_time: "10:15", sync: "1" }
}

// An archived, unsent page of the opened resident.
function archivedOrder(i) {
    var order = serverOrder(i)
    order.sync = "0"
    order.vdfFile = "/data/prescriptionOrders/PI" + i + ".sbin"
    return order
}

function orders(n) {
    var list = []
    for (var i = 1; i <= n; ++i)
        list.push(serverOrder(i))
    return list
}

// Viewer rows: a synced prescription page, an archived one, an admission page.
function prescriptionRow(i, overrides) {
    var row = { patientName: "Resident " + i, patientCode: "P" + i, pageInfoCOde: "PI" + i, pageAddress: "A-" + i,
                pageNo: "", dateTime: "2026-03-04 17:05:09", unit: "North", metaData: "{\"patient_code\":\"P" + i + "\"}",
                vdfFile: "", crclData: "45", paperTypeCode: "T1", paperTypeVersionCode: "V1", bookNo: "", bookId: "",
                status: "0", admissionItem: [], admission: false, draft: false, sync: true }
    for (var key in overrides)
        row[key] = overrides[key]
    return row
}

function admissionRow(book, page, overrides) {
    var row = prescriptionRow(0, { patientName: "", patientCode: "", pageInfoCOde: "", metaData: "", pageAddress: "B-" + page,
                                   pageNo: String(page), bookNo: "N" + book, bookId: "BK" + book, admission: true,
                                   admissionItem: [{ page_no: page, page_info_code: "API" + page }], sync: false })
    for (var key in overrides)
        row[key] = overrides[key]
    return row
}

// A date box's "MM/dd/yyyy" as the facade receives it ("yyyy-MM-dd"); empty for no date.
function isoOf(monthFirst) {
    var parts = monthFirst.split("/")
    return parts.length === 3 ? parts[2] + "-" + parts[0] + "-" + parts[1] : ""
}

// The QML warnings of a test, without those of the editors' form and ink images, which these
// tests do not write: the editors load them when a page opens them.
function warningsBesideEditorImages(warnings) {
    return warnings.filter(function(warning) {
        return !(/qrc:\/Resources\/(PrescriptionEditor|NewAdmissionNavigator)\.qml.*QML Image: Cannot open/.test(warning))
    })
}
