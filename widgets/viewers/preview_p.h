#pragma once

// Not part of the toolkit's interface: the private part of Preview.

#include "preview.h"

#include <QUrl>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;
class PromoViewerBase;

class PreviewPrivate
{
    Q_DECLARE_PUBLIC(Preview)

public:
    virtual ~PreviewPrivate() = default;

    // The viewer that fits the content URL, with the content frame as its parent.
    PromoViewerBase *createViewer() const;
    // Makes, sets up and starts the viewer for a show that has just happened. Its content's
    // duration may be looked up in a local event loop, which may hide or delete the dialog.
    void startViewer();

    QPushButton *closeButton = nullptr;
    QLabel *titleLabel = nullptr;
    QFrame *contentFrame = nullptr;
    QVBoxLayout *contentLayout = nullptr;
    QUrl contentUrl;
    int volume = 60;
    QTimer *autohideTimer = nullptr;
    quint64 autohideTimeout = 20000;
    bool autohideEnabled = false;
    // Counts the hides, so that a show can tell that the dialog was hidden while it waited.
    quint64 hideCount = 0;

    Preview *q_ptr = nullptr;
};
