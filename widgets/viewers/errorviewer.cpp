/*
 * Shows a fixed failure message under a warning glyph; start fills both labels and stop empties
 * them.
 */
#include "errorviewer.h"

#include "glyphs.h"

#include <QLabel>
#include <QVBoxLayout>

ErrorViewer::ErrorViewer(QWidget *parent)
    : PromoViewerBase(parent)
    , m_glyph(new QLabel(this))
    , m_text(new QLabel(this))
{
    m_glyph->setObjectName(QStringLiteral("lbl_picture"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // With stretches 2 and 1 the glyph takes the top two thirds, aligned to its bottom, and the
    // text the last third, aligned to its top, so the two meet at two thirds of the height.
    layout->addWidget(m_glyph, 2, Qt::AlignHCenter | Qt::AlignBottom);
    layout->addWidget(m_text, 1, Qt::AlignHCenter | Qt::AlignTop);
}

ErrorViewer::~ErrorViewer()
{
    stop();
}

void ErrorViewer::start()
{
    m_glyph->setText(QString(velkaron::glyph::Warning));
    m_text->setText(tr("Не удалось отобразить файл"));
}

void ErrorViewer::stop()
{
    m_glyph->clear();
    m_text->clear();
}
