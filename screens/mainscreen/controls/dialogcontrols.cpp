/*
 * Builds a frameless, application-modal, translucent dialog of label-and-stepper rows with a close
 * button laid over them. Stepper changes take effect at once: the rate leaves as signalTTSRate(),
 * while volume and microphone level go through the sound-volume functions. Each show takes the
 * parent's locale, resets the size limits from the placement area, reloads volume and microphone
 * level, and centres the dialog. A language change relabels the rows.
 */
#include "dialogcontrols.h"
#include "dialogcontrols_p.h"

#include "mainscreenstylesheet.h"

#include <qtvelkaron/soundvolume.h>
#include <qtvelkaronwidgets/drawwidget.h>
#include <qtvelkaronwidgets/editvalue.h>
#include <qtvelkaronwidgets/glyphs.h>

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

EditValue *DialogControlsPrivate::createEditor(double minimum, double maximum, double step)
{
    Q_Q(DialogControls);
    auto *editor = new EditValue(q);
    editor->setMinimum(minimum);
    editor->setMaximum(maximum);
    editor->setStep(step);
    editor->setValue(0);
    return editor;
}

void DialogControlsPrivate::retranslate()
{
    rateLabel->setText(DialogControls::tr("Скорость синтеза"));
    volumeLabel->setText(DialogControls::tr("Громкость динамиков"));
    microphoneLabel->setText(DialogControls::tr("Уровень микрофона"));
}

DialogControls::DialogControls(QWidget *parent)
    : DialogControls(*new DialogControlsPrivate, parent)
{ }

DialogControls::DialogControls(DialogControlsPrivate &dd, QWidget *parent)
    : QDialog(parent)
    , d_ptr(&dd)
{
    Q_D(DialogControls);
    d->q_ptr = this;
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_TranslucentBackground);
    velkaron::applyMainScreenStyleSheet(this);

    d->closeButton = new QPushButton(QString(velkaron::glyph::Close), this);
    d->closeButton->setObjectName(QStringLiteral("btn_close"));
    connect(d->closeButton, &QPushButton::clicked, this, &QDialog::reject);

    d->rateLabel = new QLabel(this);
    d->volumeLabel = new QLabel(this);
    d->microphoneLabel = new QLabel(this);
    // The labels are filled here and again on each language change.
    d->retranslate();

    d->rateEditor = d->createEditor(-10, 7, 1);
    d->volumeEditor = d->createEditor(0, 100, 3);
    d->microphoneEditor = d->createEditor(30, 70, 3);
    d->microphoneLabel->hide();
    // The microphone row stays hidden, but its editor is still connected and refreshed on each
    // show.
    d->microphoneEditor->hide();

    connect(d->rateEditor, &EditValue::valueChanged, this,
        [this](double value) { emit signalTTSRate(int(value)); });
    connect(d->volumeEditor, &EditValue::valueChanged, this,
        [](double value) { velkaron::setSoundVolume(int(value)); });
    connect(d->microphoneEditor, &EditValue::valueChanged, this,
        [](double value) { velkaron::setMicVolume(int(value)); });

    auto *rows = new QGridLayout;
    rows->setContentsMargins(30, 50, 30, 30);
    rows->setSpacing(10);
    rows->addWidget(d->rateLabel, 0, 0);
    rows->addWidget(d->rateEditor, 0, 1);
    rows->addWidget(d->volumeLabel, 1, 0);
    rows->addWidget(d->volumeEditor, 1, 1);
    rows->addWidget(d->microphoneLabel, 2, 0);
    rows->addWidget(d->microphoneEditor, 2, 1);

    // The close button floats over the rows' top right corner.
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(d->closeButton, 0, 0, Qt::AlignRight | Qt::AlignTop);
    // Both share cell 0,0: the button keeps its corner alignment while the rows fill the cell.
    // showEvent raises the button, since the labels and editors are created after it and would
    // otherwise stack above it.
    layout->addLayout(rows, 0, 0);
}

DialogControls::~DialogControls() = default;

void DialogControls::setTTSRate(const int &rate)
{
    Q_D(DialogControls);
    d->rateEditor->setValue(rate);
}

// QWidget::update() is not virtual, so a call through a QWidget pointer still reaches the plain
// repaint.
void DialogControls::update()
{
    if (isVisible())
        velkaron::fitAndCentrePanel(this);
}

void DialogControls::showEvent(QShowEvent *event)
{
    Q_D(DialogControls);
    if (const QWidget *parent = parentWidget())
        setLocale(parent->locale());
    const QSize area = velkaron::panelPlacementArea(this).size();
    // For example, a 1080×1920 area gives a minimum width of 486 and a maximum size of 972×1728;
    // the products are truncated.
    setMinimumWidth(int(area.width() * 0.45));
    setMaximumSize(int(area.width() * 0.9), int(area.height() * 0.9));
    d->closeButton->raise();
    d->volumeEditor->setValue(velkaron::getSoundVolume());
    d->microphoneEditor->setValue(velkaron::getMicVolume());
    // The size limits have just changed: place the dialog by them.
    velkaron::fitAndCentrePanel(this);
    QDialog::showEvent(event);
}

void DialogControls::paintEvent(QPaintEvent *event)
{
    // The background is translucent, so the panel drawn here, before the base class's painting, is
    // what fills the dialog.
    velkaron::paintToolkitPanel(this);
    QDialog::paintEvent(event);
}

void DialogControls::changeEvent(QEvent *event)
{
    // Only LanguageChange relabels; every event still reaches QDialog.
    if (event->type() == QEvent::LanguageChange)
        d_func()->retranslate();
    QDialog::changeEvent(event);
}
