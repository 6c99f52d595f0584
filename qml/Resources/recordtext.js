.pragma library

// How the list pages show the texts of a record: a missing value reads "N/A", and dates are
// shown month first. A date text that does not split into its three parts is shown as it came.

function isEmpty(value) {
    return value === undefined || value === null || String(value) === ""
}

function orNA(value) {
    return isEmpty(value) ? "N/A" : String(value)
}

// "dd/MM/yyyy" (or with another splitter) shown as "MM/dd/yyyy".
function dayFirstToMonthFirst(value, splitter) {
    if (isEmpty(value))
        return "N/A"
    var parts = String(value).split(splitter || "/")
    return parts.length === 3 ? [parts[1], parts[0], parts[2]].join("/") : String(value)
}

// "yyyy-MM-dd" shown as "MM/dd/yyyy".
function isoToMonthFirst(value) {
    if (isEmpty(value))
        return "N/A"
    var parts = String(value).split("-")
    return parts.length === 3 ? [parts[1], parts[2], parts[0]].join("/") : String(value)
}

// "yyyy-MM-dd hh:mm:ss" shown as "MM/dd/yyyy hh:mm:ss".
function isoDateTimeToMonthFirst(value) {
    if (isEmpty(value))
        return "N/A"
    var text = String(value)
    var space = text.indexOf(" ")
    var date = space < 0 ? text : text.substring(0, space)
    var parts = date.split("-")
    if (parts.length !== 3)
        return text
    return isoToMonthFirst(date) + (space < 0 ? "" : text.substring(space))
}

// "MM/dd/yyyy" (a date box) written as "yyyy-MM-dd"; anything else gives an empty text.
function monthFirstToIso(value) {
    var parts = String(value === undefined || value === null ? "" : value).split("/")
    if (parts.length !== 3 || parts[2].length !== 4)
        return ""
    return [parts[2], parts[0], parts[1]].join("-")
}
