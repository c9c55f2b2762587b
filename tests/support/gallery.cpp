/*
 * Renders a widget offscreen over a filled background and saves it as a PNG in the gallery folder
 * of the test build tree.
 */
#include "gallery.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace velkaron::test {

QString saveToGallery(QWidget *widget, const QString &name, const QColor &background)
{
    const QByteArray root = qgetenv("VELKARON_TEST_BINARY_DIR");
    const QDir folder(QString::fromLocal8Bit(root.isEmpty() ? QByteArray(".") : root)
        + QStringLiteral("/gallery"));
    // mkpath(".") creates the folder and any missing parents. Failure returns an empty path.
    if (!folder.mkpath(QStringLiteral(".")))
        return {};

    widget->ensurePolished();
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    // The background is filled first because render() draws only what the widget paints.
    image.fill(background);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QString path = folder.filePath(name + QStringLiteral(".png"));
    return image.save(path) ? path : QString();
}

} // namespace velkaron::test
