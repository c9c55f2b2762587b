/*
 * Plays an animated picture with QMovie inside a label, sized to the picture scaled to fit the
 * viewer.
 */
#include "animationviewer.h"

#include "contentpath.h"

#include <QLabel>
#include <QMovie>
#include <QPixmap>
#include <QVBoxLayout>

AnimationViewer::AnimationViewer(QWidget *parent)
    : PromoViewerBase(parent)
    , m_movie(new QMovie(this))
    , m_label(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label, 0, Qt::AlignCenter);
}

AnimationViewer::~AnimationViewer()
{
    stop();
}

void AnimationViewer::start()
{
    const QString path = velkaron::contentPath(contentUrl());
    // Read once only for the picture's natural size.
    const QSize natural = QPixmap(path).size();
    // KeepAspectRatio enlarges as well as shrinks: a 100x50 picture in a 400x300 viewer becomes
    // 400x200.
    const QSize scaled = natural.scaled(size(), Qt::KeepAspectRatio);
    m_movie->setScaledSize(scaled);
    m_label->setMovie(m_movie);
    // Fixing the label to the scaled size lets the centred layout place the animation in the
    // middle.
    m_label->setFixedSize(scaled);
    m_movie->setFileName(path);
    m_movie->start();
}

void AnimationViewer::stop()
{
    m_movie->stop();
    // Clearing the label detaches the movie, so the next start begins from an empty label.
    m_label->clear();
}
