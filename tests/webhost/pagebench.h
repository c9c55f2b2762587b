#pragma once

// The host widget with a real page, the bridge harness, in the browser engine.

#include "kandril.h"
#include "kandril_p.h"
#include "pagedriver.h"

#include <QSignalSpy>
#include <QWebEngineView>

namespace velkaron::test {

// The host widget with its private state open to the test.
class InspectableKandril : public kandril::Kandril
{
public:
    using Kandril::Kandril;

    kandril::KandrilPrivate &state() { return *d_ptr; }
    QWebEngineView *view() const { return findChild<QWebEngineView *>(); }
};

// The host widget showing the bridge harness.
class PageBench
{
public:
    PageBench()
        : page(widget.view()->page())
    {
        widget.resize(480, 320);
        widget.show();
    }

    // Loads the page through the widget and waits until its script has found the bridge.
    bool open(const QUrl &url = PageDriver::harnessFile()) { return openPage(widget, page, url); }

    static bool openPage(kandril::Kandril &widget, PageDriver &page, const QUrl &url)
    {
        auto *view = widget.findChild<QWebEngineView *>();
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        widget.load(url.toString());
        return PageDriver::waitFor(
                   [&] {
                       return !loaded.isEmpty() && loaded.constLast().at(0).toBool()
                           && view->url() == url;
                   },
                   30000)
            && page.waitForBridge();
    }

    InspectableKandril widget;
    PageDriver page;
};

} // namespace velkaron::test
