/*
 * Walks every push button below the parent, at any depth, and returns the first one that is not
 * hidden and shows exactly that text.
 */
#include "visiblebutton.h"

#include <QPushButton>

namespace velkaron::test {

QPushButton *visibleButton(const QWidget &parent, const QString &text)
{
    for (QPushButton *candidate : parent.findChildren<QPushButton *>()) {
        if (!candidate->isHidden() && candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

} // namespace velkaron::test
