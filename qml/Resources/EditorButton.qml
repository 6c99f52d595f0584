import QtQuick 2.11

// A button of an editor's bottom bar: black with white text.
RMButtonNew {
    width: 250
    height: 75
    buttonColor: "black"
    textColor: "white"
    borderColor: "black"
    fontSize: 30
    backgroundradius: 5
}
