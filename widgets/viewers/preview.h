#pragma once

#include "velkaronwidgets_export.h"

#include <QDialog>
#include <QUrl>

#include <memory>

class PreviewPrivate;

/*
 * A modal, frameless dialog that shows one content on a shadowed white card, with a title
 * and a close button. The viewer is chosen when the dialog is shown: a web viewer for any
 * URL that is not a local file or a resource, otherwise by the file's type (picture,
 * animation, video, audio), and the error viewer when there is no file or no fitting type.
 * Every hide stops and discards the viewer; the next show builds a fresh one.
 *
 * The close button, the end of a self-ending viewer and the auto-hide timer all end the
 * dialog with accept(), so the owner learns of the end by accepted(). With auto-hide on,
 * a viewer that ends by itself closes the dialog at its end, any other after the auto-hide
 * time; with auto-hide off only the close button or the owner close it.
 *
 * The parent gives the dialog its locale and its centre when shown.
 */
class VELKARONWIDGETS_EXPORT Preview : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(bool autohideEnabled READ isAutohideEnabled WRITE setAutohideEnabled)
    Q_PROPERTY(qulonglong autohideTimeout READ autohideTimeout WRITE setAutohideTimeout)

public:
    explicit Preview(QWidget *parent = nullptr);
    ~Preview() override;

    QSize contentSize() const;
    // Fixes the content frame's size; the viewer gets it less 4 pixels each way.
    void setContentSize(int width, int height);
    void setContentSize(const QSize &size);

    QString title() const;
    void setTitle(const QString &title);

    int volume() const;
    // Handed to the viewer when shown, limited to 0..100.
    void setVolume(int volume);

    // Showing builds the viewer once the dialog's own showing is done, so the dialog may be
    // hidden or deleted while the viewer waits for its content's duration. open() and show()
    // touch nothing after this; exec() does, so a dialog run by exec() must outlive the wait.
    void setVisible(bool visible) override;

    QUrl contentUrl() const;
    void setContentUrl(const QUrl &url);

    bool isAutohideEnabled() const;
    // Switching auto-hide off stops a running auto-hide timer.
    void setAutohideEnabled(const bool &enabled);

    // Milliseconds; 20000 unless set. A running auto-hide timer restarts with the new time.
    quint64 autohideTimeout() const;
    void setAutohideTimeout(const quint64 &timeout);

    // Stops and discards the current viewer and stops the auto-hide timer.
    void clear();

protected:
    Preview(PreviewPrivate &dd, QWidget *parent);

    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    std::unique_ptr<PreviewPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(Preview)
};
