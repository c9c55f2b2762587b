/*
 * Tests SlideshowWidget on real media made once in initTestCase: solid-colour PNGs, a GIF, an Ogg
 * Theora clip and a WAV tone, written by makeMedia from ffmpeg lavfi sources into the Pictures and
 * Movies locations. Each test writes slideshow.json into the Resources location, then calls load,
 * start and next in that order. It watches slideStateChanged and the current widget, cast to
 * PromoViewerBase, to see which file is shown. OpenSlideshow exposes the private part, so tests
 * can read the parsed playlists and the slide timer. start shows the splash at once, and the first
 * slide after it is the second item of the playlist.
 */
#include "gallery.h"
#include "mediafiles.h"
#include "messagecapture.h"
#include "slideshowwidget.h"
#include "slideshowwidget_p.h"

#include <qtvelkaron/locations.h>
#include <qtvelkaronwidgets/promoviewerbase.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMediaPlayer>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using velkaron::test::MessageCapture;

namespace {

// Playlist type -> number of items.
using Playlists = QMap<int, int>;

// The splash picture that start shows before any item; tests compare viewer URLs with it.
const char splashUrl[] = "qrc:/libappframewidgets-v3/images/logo-full.png";

// A slideshow whose private part the test may reach.
class OpenSlideshow : public SlideshowWidget
{
public:
    using SlideshowWidget::SlideshowWidget;
    // Points into the widget's own private part and is valid only while the slideshow lives.
    SlideshowWidgetPrivate *d() const { return d_ptr.get(); }
};

QString picturesFile(const QString &name)
{
    return Locations::path(Locations::Pictures) + QLatin1Char('/') + name;
}

QString moviesFile(const QString &name)
{
    return Locations::path(Locations::Movies) + QLatin1Char('/') + name;
}

// Undefined means the key is left out, so tests can build items with no filename or no time; any
// other value, even a number as filename, is stored as given.
QJsonObject item(const QJsonValue &filename, const QJsonValue &time = QJsonValue::Undefined)
{
    QJsonObject object;
    if (!filename.isUndefined())
        object.insert(QStringLiteral("filename"), filename);
    if (!time.isUndefined())
        object.insert(QStringLiteral("time"), time);
    return object;
}

QJsonObject promo(const QJsonArray &items)
{
    // Puts the items in playlist "0" under slideshows, the form that load reads before the older
    // promo key.
    return {{QStringLiteral("slideshows"), QJsonObject {{QStringLiteral("0"), items}}}};
}

bool writeConfiguration(const QByteArray &text)
{
    QFile file(Locations::path(Locations::Resources) + QStringLiteral("/slideshow.json"));
    // Truncate keeps a shorter configuration free of the tail of an earlier one; success needs
    // every byte written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

bool writeConfiguration(const QJsonObject &configuration)
{
    return writeConfiguration(QJsonDocument(configuration).toJson());
}

PromoViewerBase *shownViewer(const SlideshowWidget &slideshow)
{
    // Null when the stack has no current widget or it is not a viewer.
    return qobject_cast<PromoViewerBase *>(slideshow.currentWidget());
}

QString shownFile(const SlideshowWidget &slideshow)
{
    PromoViewerBase *viewer = shownViewer(slideshow);
    // QUrl::toLocalFile gives an empty string for the qrc splash URL, so the splash counts as no
    // file.
    return viewer ? viewer->contentUrl().toLocalFile() : QString();
}

bool makePicture(const QString &path, const QColor &colour)
{
    // colour.name() is "#rrggbb" and mid(1) drops the '#', so red becomes color=c=0xff0000; one
    // 320x180 frame is written.
    return velkaron::test::makeMedia(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("color=c=0x%1:size=320x180").arg(colour.name().mid(1)),
            QStringLiteral("-frames:v"), QStringLiteral("1")},
        path);
}

} // namespace

/*
 * The slideshow on files made in the test home (pictures, an animation, a video and a tone
 * made by ffmpeg), played through GStreamer to the private sound server.
 */
class TestSlideshowWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void load_data();
    void load();
    void showsItemTwoThreeOneTwo();
    void failuresAndLookUp_data();
    void failuresAndLookUp();
    void viewerByType_data();
    void viewerByType();
    void slideTime_data();
    void slideTime();
    void selfEndingVideo();
    void lateSignalOfAReplacedViewer();
    void failingItemsRetryAtTheirPace();
    void stopDuringAPendingRetry();
    void emptyPlaylistShowsTheSplashEverySecond();
    void nextWhileStoppedDoesNothing();
    void positionSurvivesStopAndStart();
    void showingLeavesFilePermissions();
    void gallery();
};

void TestSlideshowWidget::initTestCase()
{
    QVERIFY(makePicture(picturesFile(QStringLiteral("a.png")), Qt::red));
    QVERIFY(makePicture(picturesFile(QStringLiteral("b.png")), Qt::green));
    QVERIFY(makePicture(picturesFile(QStringLiteral("c.png")), Qt::blue));
    // both.png exists in both folders, with different colours, to show which folder the lookup
    // tries first.
    QVERIFY(makePicture(picturesFile(QStringLiteral("both.png")), Qt::cyan));
    QVERIFY(makePicture(moviesFile(QStringLiteral("both.png")), Qt::magenta));
    QVERIFY(makePicture(moviesFile(QStringLiteral("movies-only.png")), Qt::yellow));
    // A file with no picture content, for an item no viewer can take.
    QFile text(picturesFile(QStringLiteral("notes.txt")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("plain words, not a picture\n");
    text.close();

    // A one-second, 10 fps test pattern, encoded as Theora for the video and as GIF for the
    // animation.
    const QStringList clip = {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("testsrc=duration=1:size=160x120:rate=10")};
    QVERIFY(velkaron::test::makeMedia(
        clip + QStringList {QStringLiteral("-c:v"), QStringLiteral("libtheora")},
        moviesFile(QStringLiteral("clip.ogv"))));
    QVERIFY(velkaron::test::makeMedia(clip, picturesFile(QStringLiteral("anim.gif"))));
    // A 0.6 s sine tone, the file the audio viewer plays.
    QVERIFY(velkaron::test::makeMedia(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:duration=0.6")},
        moviesFile(QStringLiteral("tone.wav"))));
}

void TestSlideshowWidget::cleanup()
{
    // Viewers go once control is back in the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestSlideshowWidget::load_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Playlists>("playlists");
    // logged lists the messages expected from load, other than "Promo loaded".
    QTest::addColumn<QStringList>("logged");

    const QJsonArray one {item(QStringLiteral("a.png"))};
    const QJsonArray two {item(QStringLiteral("a.png")), item(QStringLiteral("b.png"))};
    const QJsonArray three = QJsonArray(two) << item(QStringLiteral("c.png"));
    const auto json = [](const QJsonObject &object) { return QJsonDocument(object).toJson(); };

    // slideshows, when an object, is read alone: its members "0" and "3" become types 0 and 3, and
    // promo is ignored.
    QTest::newRow("slideshows, and promo not read")
        << json({{QStringLiteral("slideshows"),
                     QJsonObject {{QStringLiteral("0"), two}, {QStringLiteral("3"), one}}},
               {QStringLiteral("promo"), three}})
        << Playlists {{0, 2}, {3, 1}} << QStringList();
    // Without slideshows, promo becomes type 0 and print type 1.
    QTest::newRow("older form") << json(
        {{QStringLiteral("promo"), three}, {QStringLiteral("print"), one}})
                                << Playlists {{0, 3}, {1, 1}} << QStringList();
    // A null slideshows falls back to the older form.
    QTest::newRow("slideshows null: older form")
        << json({{QStringLiteral("slideshows"), QJsonValue::Null}, {QStringLiteral("promo"), one}})
        << Playlists {{0, 1}} << QStringList();
    // A member that is not an array is skipped with a log line naming it, while the other members
    // still load.
    QTest::newRow("member not an array, logged") << json({{QStringLiteral("slideshows"),
        QJsonObject {{QStringLiteral("0"), QStringLiteral("x")}, {QStringLiteral("1"), one}}}})
                                                 << Playlists {{1, 1}}
                                                 << QStringList {QStringLiteral(
                                                        "0 not array in SlideshowWidget")};
    // A member name that is not a number is skipped without a message.
    QTest::newRow("member name not a number, skipped silently")
        << json({{QStringLiteral("slideshows"),
               QJsonObject {{QStringLiteral("abc"), one}, {QStringLiteral("2"), two}}}})
        << Playlists {{2, 2}} << QStringList();
    // slideshows as an array loads nothing, and promo is not read either.
    QTest::newRow("slideshows not an object")
        << json({{QStringLiteral("slideshows"), two}, {QStringLiteral("promo"), one}})
        << Playlists() << QStringList();
    QTest::newRow("promo not an array")
        << json({{QStringLiteral("promo"), QStringLiteral("a.png")}}) << Playlists()
        << QStringList();
    // Broken JSON and a missing file both load nothing and log nothing beyond "Promo loaded".
    QTest::newRow("not JSON") << QByteArray("{\"slideshows\": {") << Playlists() << QStringList();
    QTest::newRow("no file") << QByteArray() << Playlists() << QStringList();
}

void TestSlideshowWidget::load()
{
    QFETCH(QByteArray, file);
    QFETCH(Playlists, playlists);
    QFETCH(QStringList, logged);

    const QString path = Locations::path(Locations::Resources) + QStringLiteral("/slideshow.json");
    // Removed first, so the "no file" row, whose QByteArray is null, really has no file; every
    // other row writes one.
    QFile::remove(path);
    if (!file.isNull())
        QVERIFY(writeConfiguration(file));

    OpenSlideshow slideshow;
    // A playlist of an earlier load goes.
    slideshow.d()->playlists.insert(SlideshowWidget::SlideshowType(7), {});
    MessageCapture messages;
    slideshow.load();
    Playlists loaded;
    for (const auto &playlist : qAsConst(slideshow.d()->playlists)) {
        // Every loaded playlist starts at position 0.
        QCOMPARE(playlist.position, 0);
        loaded.insert(playlist.type, playlist.items.size());
    }
    QCOMPARE(loaded, playlists);
    QStringList lines = messages.texts();
    // "Promo loaded" may come with any row, so only the other lines must match exactly.
    lines.removeAll(QStringLiteral("Promo loaded"));
    QCOMPARE(lines, logged);
}

void TestSlideshowWidget::showsItemTwoThreeOneTwo()
{
    // One-second times give each picture a one-second slide.
    QVERIFY(writeConfiguration(promo({item(QStringLiteral("a.png"), 1),
        item(QStringLiteral("b.png"), 1), item(QStringLiteral("c.png"), 1)})));
    SlideshowWidget slideshow;
    slideshow.resize(320, 180);
    slideshow.show();
    slideshow.load();

    QStringList events;
    connect(&slideshow, &SlideshowWidget::slideStateChanged, this,
        [&](SlideshowWidget::SlideState state) {
            if (state == SlideshowWidget::SlideShown) {
                events << QFileInfo(shownFile(slideshow)).fileName();
                // One viewer at a time.
                QCOMPARE(slideshow.count(), 1);
            } else {
                events << (state == SlideshowWidget::SlideFinished ? QStringLiteral("finished")
                                                                   : QStringLiteral("failed"));
            }
        });
    slideshow.start();
    // The splash is already the current viewer right after start.
    QCOMPARE(shownViewer(slideshow)->contentUrl(), QUrl(QLatin1String(splashUrl)));
    // Eight events: the splash finishes, then b, c, a and b are each shown and then finish; that
    // takes about four to five seconds, within the 8 s allowed.
    QTRY_COMPARE_WITH_TIMEOUT(events.size(), 8, 8000);
    QCOMPARE(events,
        QStringList(
            {"finished", "b.png", "finished", "c.png", "finished", "a.png", "finished", "b.png"}));
    slideshow.stop();
}

void TestSlideshowWidget::failuresAndLookUp_data()
{
    // An empty object marks the "not an object" row, which gets a string in place of an item.
    QTest::addColumn<QJsonObject>("item");
    // Empty: the slide fails.
    QTest::addColumn<QString>("shown");

    QTest::newRow("missing file") << item(QStringLiteral("nope.png")) << QString();
    QTest::newRow("file without a viewer") << item(QStringLiteral("notes.txt")) << QString();
    // An empty filename resolves to a folder path, which cannot be shown.
    QTest::newRow("folder") << item(QString()) << QString();
    QTest::newRow("no filename") << item(QJsonValue::Undefined, 1) << QString();
    QTest::newRow("filename not a string") << item(5) << QString();
    QTest::newRow("not an object") << QJsonObject() << QString();
    // both.png is found in Pictures before Movies.
    QTest::newRow("pictures before movies")
        << item(QStringLiteral("both.png")) << picturesFile(QStringLiteral("both.png"));
    QTest::newRow("movies") << item(QStringLiteral("movies-only.png"))
                            << moviesFile(QStringLiteral("movies-only.png"));
    // An absolute path is used as it stands.
    QTest::newRow("absolute path")
        << item(moviesFile(QStringLiteral("both.png"))) << moviesFile(QStringLiteral("both.png"));
}

void TestSlideshowWidget::failuresAndLookUp()
{
    QFETCH(QJsonObject, item);
    QFETCH(QString, shown);

    QJsonArray items {item};
    // A string inside the array stands for an item that is not a JSON object.
    if (item.isEmpty())
        items = QJsonArray {QStringLiteral("not an object")};
    QVERIFY(writeConfiguration(promo(items)));
    OpenSlideshow slideshow;
    slideshow.resize(320, 180);
    slideshow.load();
    QSignalSpy states(&slideshow, &SlideshowWidget::slideStateChanged);
    slideshow.start();
    // next shows or fails the single item at once, so exactly one state is already emitted.
    slideshow.next();

    if (!shown.isEmpty()) {
        QCOMPARE(states.size(), 1);
        QCOMPARE(states.first().first().value<SlideshowWidget::SlideState>(),
            SlideshowWidget::SlideShown);
        QCOMPARE(shownFile(slideshow), shown);
        slideshow.stop();
        return;
    }
    QCOMPARE(states.size(), 1);
    QCOMPARE(
        states.first().first().value<SlideshowWidget::SlideState>(), SlideshowWidget::SlideFailed);
    // A failed item leaves no viewer, and the splash is gone too.
    QCOMPARE(slideshow.count(), 0);
    // The next item is tried through the slide timer, 100 ms later.
    QVERIFY(slideshow.d()->slideTimer->isActive());
    QCOMPARE(slideshow.d()->slideTimer->interval(), 100);
    // Retrying gives SlideFinished and then another SlideFailed for the same single item.
    QTRY_COMPARE(states.size(), 3);
    QCOMPARE(
        states.at(1).first().value<SlideshowWidget::SlideState>(), SlideshowWidget::SlideFinished);
    QCOMPARE(
        states.at(2).first().value<SlideshowWidget::SlideState>(), SlideshowWidget::SlideFailed);
    slideshow.stop();
}

void TestSlideshowWidget::viewerByType_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("viewer");

    QTest::newRow("png") << picturesFile(QStringLiteral("a.png")) << QByteArray("PictureViewer");
    QTest::newRow("gif") << picturesFile(QStringLiteral("anim.gif"))
                         << QByteArray("AnimationViewer");
    QTest::newRow("ogv") << moviesFile(QStringLiteral("clip.ogv")) << QByteArray("VideoViewer");
    QTest::newRow("wav") << moviesFile(QStringLiteral("tone.wav")) << QByteArray("AudioViewer");
}

void TestSlideshowWidget::viewerByType()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, viewer);

    // A 10 s time keeps the slide timer from ending the slide during the test.
    QVERIFY(writeConfiguration(promo({item(file, 10)})));
    SlideshowWidget slideshow;
    slideshow.resize(320, 180);
    slideshow.show();
    slideshow.load();
    slideshow.start();
    slideshow.next();
    PromoViewerBase *shown = shownViewer(slideshow);
    QVERIFY(shown);
    // The viewer class follows the file type: png, gif, ogv and wav each get their own.
    QCOMPARE(QByteArray(shown->metaObject()->className()), viewer);
    QCOMPARE(shown->contentUrl(), QUrl::fromLocalFile(file));
    // The viewer fills the slideshow.
    QCOMPARE(shown->size(), slideshow.size());
    // The volume left at its default: media play silent.
    QCOMPARE(shown->volume(), qint8(0));
    // Only viewers holding a QMediaPlayer (video and audio) are checked for playback and a player
    // volume of 0.
    if (auto *player = shown->findChild<QMediaPlayer *>()) {
        QTRY_COMPARE(player->state(), QMediaPlayer::PlayingState);
        QCOMPARE(player->volume(), 0);
    }
    slideshow.stop();
}

void TestSlideshowWidget::slideTime_data()
{
    QTest::addColumn<QJsonValue>("time");
    QTest::addColumn<int>("interval");

    // Only positive whole seconds start the timer, at seconds times 1000 ms; 2.5, 0, a negative
    // number, text or a missing time leave it stopped.
    QTest::newRow("whole seconds") << QJsonValue(3) << 3000;
    QTest::newRow("2.5: no timer") << QJsonValue(2.5) << 0;
    QTest::newRow("0: no timer") << QJsonValue(0) << 0;
    QTest::newRow("missing: no timer") << QJsonValue(QJsonValue::Undefined) << 0;
    QTest::newRow("text: no timer") << QJsonValue(QStringLiteral("3")) << 0;
    QTest::newRow("negative: no timer") << QJsonValue(-3) << 0;
}

void TestSlideshowWidget::slideTime()
{
    QFETCH(QJsonValue, time);
    QFETCH(int, interval);

    QVERIFY(writeConfiguration(promo({item(QStringLiteral("a.png"), time)})));
    OpenSlideshow slideshow;
    slideshow.load();
    slideshow.start();
    slideshow.next();
    QVERIFY(shownViewer(slideshow));
    // With no timer the slide stays until something else ends it.
    QCOMPARE(slideshow.d()->slideTimer->isActive(), interval > 0);
    if (interval > 0)
        QCOMPARE(slideshow.d()->slideTimer->interval(), interval);
    slideshow.stop();
}

// The video ends the slide, not its time; the viewer that ended goes after its signal.
void TestSlideshowWidget::selfEndingVideo()
{
    QVERIFY(writeConfiguration(
        promo({item(QStringLiteral("a.png")), item(QStringLiteral("clip.ogv"), 10)})));
    SlideshowWidget slideshow;
    slideshow.resize(320, 180);
    slideshow.show();
    slideshow.load();
    QSignalSpy states(&slideshow, &SlideshowWidget::slideStateChanged);
    slideshow.start();
    slideshow.next();
    QPointer<PromoViewerBase> video = shownViewer(slideshow);
    QVERIFY(video);
    QCOMPARE(QByteArray(video->metaObject()->className()), QByteArray("VideoViewer"));

    QElapsedTimer clock;
    clock.start();
    // Three states: the video shown, its end as SlideFinished, then a.png shown as the playlist
    // wraps to the first item.
    QTRY_COMPARE_WITH_TIMEOUT(states.size(), 3, 8000);
    QVERIFY(clock.elapsed() < 8000);
    QCOMPARE(
        states.at(1).first().value<SlideshowWidget::SlideState>(), SlideshowWidget::SlideFinished);
    QCOMPARE(
        states.at(2).first().value<SlideshowWidget::SlideState>(), SlideshowWidget::SlideShown);
    QCOMPARE(shownFile(slideshow), picturesFile(QStringLiteral("a.png")));
    // The ended viewer survives its own signal and is deleted later.
    QTRY_VERIFY(!video);
    slideshow.stop();
}

void TestSlideshowWidget::lateSignalOfAReplacedViewer()
{
    QVERIFY(writeConfiguration(
        promo({item(QStringLiteral("a.png")), item(QStringLiteral("tone.wav"))})));
    SlideshowWidget slideshow;
    slideshow.load();
    slideshow.start();
    slideshow.next();
    // The first next shows the second item, tone.wav, in the audio viewer.
    QPointer<PromoViewerBase> replaced = shownViewer(slideshow);
    QVERIFY(replaced);
    QCOMPARE(QByteArray(replaced->metaObject()->className()), QByteArray("AudioViewer"));
    // The next advance wraps to a.png and replaces the audio viewer, which is not yet deleted.
    slideshow.next();
    QCOMPARE(shownFile(slideshow), picturesFile(QStringLiteral("a.png")));

    QSignalSpy states(&slideshow, &SlideshowWidget::slideStateChanged);
    QVERIFY(replaced);
    // A finished signal from the replaced viewer must change neither the state nor the current
    // slide.
    emit replaced->finished();
    QVERIFY(states.isEmpty());
    QCOMPARE(shownFile(slideshow), picturesFile(QStringLiteral("a.png")));
    QTRY_VERIFY(!replaced);
    slideshow.stop();
}

void TestSlideshowWidget::failingItemsRetryAtTheirPace()
{
    // Both items fail: one file is missing, and no viewer takes the other.
    QVERIFY(writeConfiguration(
        promo({item(QStringLiteral("nope.png")), item(QStringLiteral("notes.txt"))})));
    SlideshowWidget slideshow;
    slideshow.load();
    QList<qint64> failures;
    QElapsedTimer clock;
    clock.start();
    connect(&slideshow, &SlideshowWidget::slideStateChanged, this,
        [&](SlideshowWidget::SlideState state) {
            if (state == SlideshowWidget::SlideFailed)
                failures << clock.elapsed();
        });
    slideshow.start();
    // Each failure arms the 100 ms slide timer for the next item, so one second gives about ten
    // failures; 5 to 11 allows for slow runs.
    slideshow.next();
    QTest::qWait(1000);
    slideshow.stop();

    QVERIFY2(failures.size() >= 5 && failures.size() <= 11,
        qPrintable(QString::number(failures.size())));
    // Coarse timers may fire up to 5 % early, never at once.
    for (int i = 1; i < failures.size(); ++i)
        QVERIFY2(failures.at(i) - failures.at(i - 1) >= 90,
            qPrintable(QStringLiteral("%1 ms").arg(failures.at(i) - failures.at(i - 1))));
}

void TestSlideshowWidget::stopDuringAPendingRetry()
{
    // A missing file fails, and the 100 ms retry is armed.
    QVERIFY(writeConfiguration(promo({item(QStringLiteral("nope.png"))})));
    OpenSlideshow slideshow;
    slideshow.load();
    QSignalSpy states(&slideshow, &SlideshowWidget::slideStateChanged);
    slideshow.start();
    slideshow.next();
    QCOMPARE(states.size(), 1);
    QVERIFY(slideshow.d()->slideTimer->isActive());

    // stop must halt the pending retry; 300 ms is well past 100 ms, so a retry that was still
    // armed would have added a state.
    slideshow.stop();
    QVERIFY(!slideshow.d()->slideTimer->isActive());
    QTest::qWait(300);
    QCOMPARE(states.size(), 1);
    QCOMPARE(slideshow.count(), 0);
}

void TestSlideshowWidget::emptyPlaylistShowsTheSplashEverySecond()
{
    // An empty playlist leaves only the splash to show.
    QVERIFY(writeConfiguration(promo({})));
    SlideshowWidget slideshow;
    slideshow.load();
    QSignalSpy states(&slideshow, &SlideshowWidget::slideStateChanged);
    slideshow.start();
    QPointer<PromoViewerBase> first = shownViewer(slideshow);
    QVERIFY(first);
    QCOMPARE(first->contentUrl(), QUrl(QLatin1String(splashUrl)));

    // After about a second the splash finishes, and a new splash viewer takes its place; 3 s
    // allows for slow runs.
    QTRY_COMPARE_WITH_TIMEOUT(states.size(), 1, 3000);
    QCOMPARE(states.first().first().value<SlideshowWidget::SlideState>(),
        SlideshowWidget::SlideFinished);
    PromoViewerBase *second = shownViewer(slideshow);
    QVERIFY(second);
    QVERIFY(second != first);
    QCOMPARE(second->contentUrl(), QUrl(QLatin1String(splashUrl)));
    // The first splash viewer is deleted after it is replaced.
    QTRY_VERIFY(!first);
    slideshow.stop();
}

void TestSlideshowWidget::nextWhileStoppedDoesNothing()
{
    QVERIFY(writeConfiguration(promo({item(QStringLiteral("a.png"), 1)})));
    SlideshowWidget slideshow;
    slideshow.load();
    QSignalSpy states(&slideshow, &SlideshowWidget::slideStateChanged);
    // Before start, next shows nothing and emits nothing.
    slideshow.next();
    QCOMPARE(slideshow.count(), 0);
    QVERIFY(states.isEmpty());
}

void TestSlideshowWidget::positionSurvivesStopAndStart()
{
    QVERIFY(writeConfiguration(promo({item(QStringLiteral("a.png")), item(QStringLiteral("b.png")),
        item(QStringLiteral("c.png"))})));
    SlideshowWidget slideshow;
    slideshow.load();
    slideshow.start();
    // Position 0 steps to b.png on the first advance.
    slideshow.next();
    QCOMPARE(shownFile(slideshow), picturesFile(QStringLiteral("b.png")));
    slideshow.stop();
    // The position survives stop and start, so the next advance goes on to c.png.
    slideshow.start();
    slideshow.next();
    QCOMPARE(shownFile(slideshow), picturesFile(QStringLiteral("c.png")));
    slideshow.stop();
}

void TestSlideshowWidget::showingLeavesFilePermissions()
{
    const QString path = picturesFile(QStringLiteral("private.png"));
    QVERIFY(makePicture(path, Qt::darkGreen));
    // Read and write for the owner alone; showing the file must not change these bits.
    const QFile::Permissions ownerOnly
        = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    QVERIFY(QFile::setPermissions(path, ownerOnly));
    QVERIFY(writeConfiguration(promo({item(path)})));
    SlideshowWidget slideshow;
    slideshow.load();
    slideshow.start();
    slideshow.next();
    QCOMPARE(shownFile(slideshow), path);
    QCOMPARE(QFile::permissions(path), ownerOnly);
    slideshow.stop();
}

void TestSlideshowWidget::gallery()
{
    QVERIFY(writeConfiguration(promo({item(QStringLiteral("anim.gif"))})));
    SlideshowWidget slideshow;
    slideshow.resize(640, 360);
    slideshow.show();
    // Waiting for exposure lets the grabs capture painted content.
    QVERIFY(QTest::qWaitForWindowExposed(&slideshow));
    slideshow.load();
    slideshow.start();
    QVERIFY(
        !velkaron::test::saveToGallery(&slideshow, QStringLiteral("slideshow-splash")).isEmpty());
    // The single gif item is shown, and 200 ms gives the animation time to paint frames before the
    // second grab.
    slideshow.next();
    QTest::qWait(200);
    QVERIFY(
        !velkaron::test::saveToGallery(&slideshow, QStringLiteral("slideshow-slide")).isEmpty());
    slideshow.stop();
}

QTEST_MAIN(TestSlideshowWidget)

#include "tst_slideshowwidget.moc"
