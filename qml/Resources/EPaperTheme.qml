pragma Singleton
import QtQuick 2.11

// The module's theme object. Sizes are panel pixels written in each page; no value is shared
// through here.
QtObject {
}
