pragma Singleton
import QtQml 2.2

// Settings every scene of the toolkit shares.
QtObject {
    // Language of the dialogs' own texts; their texts are translated again when it changes.
    property string locale: "en"
}
