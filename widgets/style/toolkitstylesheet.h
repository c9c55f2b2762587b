#pragma once

// Internal to the toolkit: how its controls take on the toolkit's look.

class QWidget;

namespace velkaron {

// Registers the toolkit's compiled-in resources (":/libvelkaronwidgets/..."); repeating it is
// harmless.
void registerToolkitResources();

// Registers the toolkit's resources and sets the whole sheet ":/libvelkaronwidgets/style.css"
// as the widget's own style sheet, so that its rules reach the widget and its children.
// When the sheet cannot be opened the widget keeps no sheet of its own, silently.
void applyToolkitStyleSheet(QWidget *widget);

} // namespace velkaron
