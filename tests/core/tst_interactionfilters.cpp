/*
 * Tests of the interaction filters. Each filter takes a previous and a current observation as
 * QVariants and answers whether an interaction passes, and each filter carries a fixed reason. The
 * face rows build face vectors with faces(), and the speech rows wrap recognition results with
 * heard(); the data functions feed these through QFETCH. The face filter reacts to a counted face
 * appearing, the speech filter to keyword expressions matched against the text, and the GUI and
 * user filters to their mode alone. The last test checks that clone() copies mode, keywords and
 * reason into an independent, parentless object.
 */
#include "asrresult.h"
#include "faceinfo.h"
#include "interactionfacefilter.h"
#include "interactionguifilter.h"
#include "interactionspeechfilter.h"
#include "interactionuserfilter.h"
#include "warningcollector.h"

#include <QtTest>

#include <memory>

// Faces of the given types in view; -1 stands for a null entry.
static QVariant faces(const QList<int> &types)
{
    // Types are cast straight to FaceInfo::Type, so rows give raw numbers; for example, faces({0,
    // -1, 2}) holds a type-0 face, a null pointer and a type-2 face.
    QVector<FaceInfoPtr> vector;
    for (int type : types) {
        if (type < 0) {
            vector.append(FaceInfoPtr());
            continue;
        }
        auto face = FaceInfoPtr::create();
        face->setType(FaceInfo::Type(type));
        vector.append(face);
    }
    return QVariant::fromValue(vector);
}

static QVariant heard(const QString &text, bool isFinal = true)
{
    // Every result gets a fresh uuid; isFinal defaults to true, which marks a final rather than a
    // partial result.
    return QVariant::fromValue(ASRResult {QUuid::createUuid(), text, isFinal});
}

// Invalid keyword expressions in particular must not log.
class TestInteractionFilters : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void faceFilter_data();
    void faceFilter();
    void speechFilter_data();
    void speechFilter();
    void guiAndUserFilters_data();
    void guiAndUserFilters();
    void clonesAreIndependentCopies();
};

void TestInteractionFilters::faceFilter_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QVariant>("previous");
    QTest::addColumn<QVariant>("current");
    QTest::addColumn<bool>("passes");

    // All is the only face mode that makes any row here pass; the other modes appear in the last
    // three rows.
    const int All = InteractionFaceFilter::All;
    // A row passes only when current holds a counted face and previous holds none; type-0 faces
    // and null entries count on neither side.
    QTest::newRow("a face appears") << All << faces({}) << faces({1}) << true;
    QTest::newRow("type-0 face before does not count") << All << faces({0}) << faces({2}) << true;
    QTest::newRow("null entry before does not count") << All << faces({-1}) << faces({3}) << true;
    // A face already in view blocks passing even when another one joins: previous {1} makes
    // current {1, 2} fail.
    QTest::newRow("a face was there already") << All << faces({1}) << faces({1, 2}) << false;
    QTest::newRow("only type-0 faces appear") << All << faces({}) << faces({0, 0}) << false;
    QTest::newRow("only a null entry appears") << All << faces({}) << faces({-1}) << false;
    QTest::newRow("the face leaves") << All << faces({2}) << faces({}) << false;
    QTest::newRow("nothing in view") << All << faces({}) << faces({}) << false;
    // A previous value that is not a face vector, whether a string or invalid, reads as an empty
    // list, so the new face passes.
    QTest::newRow("previous not faces counts as empty")
        << All << QVariant(QStringLiteral("faces")) << faces({2}) << true;
    QTest::newRow("previous invalid counts as empty") << All << QVariant() << faces({2}) << true;
    // The same holds for current: 42 reads as no faces, so nothing passes.
    QTest::newRow("current not faces counts as empty") << All << faces({}) << QVariant(42) << false;
    QTest::newRow("mode None") << int(InteractionFaceFilter::None) << faces({}) << faces({2})
                               << false;
    // Recognized and Known still give false on the same type-2 face that passes under All.
    QTest::newRow("mode Recognized passes nothing")
        << int(InteractionFaceFilter::Recognized) << faces({}) << faces({2}) << false;
    QTest::newRow("mode Known passes nothing")
        << int(InteractionFaceFilter::Known) << faces({}) << faces({2}) << false;
}

void TestInteractionFilters::faceFilter()
{
    QFETCH(int, mode);
    QFETCH(QVariant, previous);
    QFETCH(QVariant, current);
    QFETCH(bool, passes);
    InteractionFaceFilter filter {InteractionFaceFilter::Filter(mode)};
    // The reason comes from the filter's class, whatever the mode.
    QCOMPARE(filter.reason, Interaction::HumanFace);
    QCOMPARE(filter.check(previous, current), passes);
}

void TestInteractionFilters::speechFilter_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<QVariant>("current");
    QTest::addColumn<bool>("passes");

    const int Only = InteractionSpeechFilter::KeywordsOnly;
    const int Except = InteractionSpeechFilter::KeywordsExcept;
    const QStringList hello {QStringLiteral("привет")};
    // All passes even an empty partial result, and None fails even an exact keyword.
    QTest::newRow("All") << int(InteractionSpeechFilter::All) << QStringList()
                         << heard(QString(), false) << true;
    QTest::newRow("None") << int(InteractionSpeechFilter::None) << hello
                          << heard(QStringLiteral("привет")) << false;

    // Whole words, any letter case; Cyrillic needs Unicode word boundaries.
    QTest::newRow("Cyrillic word, other case")
        << Only << hello << heard(QStringLiteral("Ну, ПРИВЕТ, робот")) << true;
    // KeywordsOnly matches partial results the same way as final ones.
    QTest::newRow("partial result matches too")
        << Only << hello << heard(QStringLiteral("привет"), false) << true;
    QTest::newRow("word begins a longer word")
        << Only << hello << heard(QStringLiteral("приветствую вас")) << false;
    QTest::newRow("word ends a longer word")
        << Only << QStringList {QStringLiteral("вет")} << heard(QStringLiteral("привет")) << false;
    // A ~ drops the word boundary on its own side only. "привет~" matches the start of
    // "приветствую", "~вет" matches the end of "привет", and "~иве~" matches inside it.
    QTest::newRow("trailing ~ allows a longer word")
        << Only << QStringList {QStringLiteral("привет~")}
        << heard(QStringLiteral("приветствую вас")) << true;
    QTest::newRow("leading ~ allows a word ending")
        << Only << QStringList {QStringLiteral("~вет")} << heard(QStringLiteral("привет")) << true;
    QTest::newRow("both ~ match inside a word")
        << Only << QStringList {QStringLiteral("~иве~")} << heard(QStringLiteral("привет")) << true;
    QTest::newRow("Latin word") << Only << QStringList {QStringLiteral("hello")}
                                << heard(QStringLiteral("Say HeLLo!")) << true;
    // Latin text needs a boundary too: "hello" inside "sayhello" does not count.
    QTest::newRow("Latin word inside another") << Only << QStringList {QStringLiteral("hello")}
                                               << heard(QStringLiteral("sayhello there")) << false;
    // One matching keyword in the list is enough.
    QTest::newRow("second keyword matches")
        << Only << QStringList {QStringLiteral("стоп"), QStringLiteral("хватит")}
        << heard(QStringLiteral("ну хватит")) << true;
    // An empty keyword list matches nothing in KeywordsOnly mode.
    QTest::newRow("no keywords") << Only << QStringList() << heard(QStringLiteral("привет"))
                                 << false;

    // "|" makes alternatives; the added boundaries stay on the outer ends only.
    const QStringList alternatives {QStringLiteral("стоп|хватит")};
    QTest::newRow("alternative, whole word")
        << Only << alternatives << heard(QStringLiteral("всё, стоп")) << true;
    // The boundaries wrap the whole expression, not each alternative. "стоп" needs one only before
    // it, so "стопка" matches; "хватит" needs one only after it, so "захватит" matches and
    // "хватитесь" does not.
    QTest::newRow("alternative begins a word")
        << Only << alternatives << heard(QStringLiteral("стопка книг")) << true;
    QTest::newRow("alternative ends a word")
        << Only << alternatives << heard(QStringLiteral("он захватит")) << true;
    QTest::newRow("alternative inner end bounded")
        << Only << alternatives << heard(QStringLiteral("хватитесь")) << false;

    // Only the text before the first line break is searched; a keyword on a later line is not
    // seen.
    QTest::newRow("only the first line counts")
        << Only << hello << heard(QStringLiteral("добрый день\nпривет")) << false;
    QTest::newRow("first line of several")
        << Only << hello << heard(QStringLiteral("привет\nдобрый день")) << true;
    QTest::newRow("a $ after the word")
        << Only << hello << heard(QStringLiteral("привет, это $5")) << false;
    QTest::newRow("a $ before the word")
        << Only << hello << heard(QStringLiteral("$5, привет")) << true;

    // A keyword that is not a valid expression never matches, not even its own text, and the
    // keywords after it are still tried.
    QTest::newRow("invalid expression never matches")
        << Only << QStringList {QStringLiteral("(")} << heard(QStringLiteral("(")) << false;
    QTest::newRow("invalid expression skipped")
        << Only << QStringList {QStringLiteral("("), QStringLiteral("привет")}
        << heard(QStringLiteral("привет")) << true;
    // A plain string is not an ASRResult and fails even though its text matches.
    QTest::newRow("not a recognition result")
        << Only << hello << QVariant(QStringLiteral("привет")) << false;

    // KeywordsExcept passes only final results with no keyword match; partial results fail even
    // when nothing matches.
    QTest::newRow("except: final with keyword")
        << Except << hello << heard(QStringLiteral("ну привет")) << false;
    QTest::newRow("except: final without keyword")
        << Except << hello << heard(QStringLiteral("добрый день")) << true;
    QTest::newRow("except: partial without keyword")
        << Except << hello << heard(QStringLiteral("добрый"), false) << false;
    // With no keywords, Except still passes final results only.
    QTest::newRow("except: no keywords, final")
        << Except << QStringList() << heard(QStringLiteral("что угодно")) << true;
    QTest::newRow("except: no keywords, partial")
        << Except << QStringList() << heard(QStringLiteral("что"), false) << false;
    // In Except mode an invalid expression matches nothing, so the final "[" passes.
    QTest::newRow("except: invalid expression, final")
        << Except << QStringList {QStringLiteral("[")} << heard(QStringLiteral("[")) << true;
    QTest::newRow("except: not a recognition result")
        << Except << hello << QVariant(QStringLiteral("добрый день")) << false;
}

void TestInteractionFilters::speechFilter()
{
    QFETCH(int, mode);
    QFETCH(QStringList, keywords);
    QFETCH(QVariant, current);
    QFETCH(bool, passes);
    InteractionSpeechFilter filter(InteractionSpeechFilter::Filter(mode), keywords);
    QCOMPARE(filter.reason, Interaction::HumanSpeech);
    // The previous observation plays no part.
    QCOMPARE(filter.check(heard(QStringLiteral("привет стоп")), current), passes);
    QCOMPARE(filter.check(QVariant(), current), passes);
}

void TestInteractionFilters::guiAndUserFilters_data()
{
    // user picks InteractionUserFilter over InteractionGUIFilter, and all picks the All mode over
    // None.
    QTest::addColumn<bool>("user");
    QTest::addColumn<bool>("all");
    QTest::newRow("screen, All") << false << true;
    QTest::newRow("screen, None") << false << false;
    QTest::newRow("user, All") << true << true;
    QTest::newRow("user, None") << true << false;
}

void TestInteractionFilters::guiAndUserFilters()
{
    QFETCH(bool, user);
    QFETCH(bool, all);
    // Holding either class through the base pointer lets one set of checks serve both.
    std::unique_ptr<InteractionFilter> filter;
    if (user)
        filter = std::make_unique<InteractionUserFilter>(
            all ? InteractionUserFilter::All : InteractionUserFilter::None);
    else
        filter = std::make_unique<InteractionGUIFilter>(
            all ? InteractionGUIFilter::All : InteractionGUIFilter::None);
    QCOMPARE(filter->reason, user ? Interaction::User : Interaction::GUIClick);
    // Whatever is observed.
    QCOMPARE(filter->check(QVariant(), QVariant()), all);
    // A face vector and a plain string change nothing: the mode alone decides.
    QCOMPARE(filter->check(faces({2}), QVariant(QStringLiteral("tap"))), all);
}

void TestInteractionFilters::clonesAreIndependentCopies()
{
    InteractionSpeechFilter speech(
        InteractionSpeechFilter::KeywordsExcept, {QStringLiteral("стоп")});
    // The parent is set only so the test can show that clone() leaves the copy without one.
    speech.setParent(this);
    // The unique_ptr takes the object clone() returns and deletes it at the end of the test.
    std::unique_ptr<InteractionFilter> copy(speech.clone());
    auto *speechCopy = qobject_cast<InteractionSpeechFilter *>(copy.get());
    QVERIFY(speechCopy);
    QVERIFY(!speechCopy->parent());
    QCOMPARE(speechCopy->reason, Interaction::HumanSpeech);
    QCOMPARE(speechCopy->filter(), InteractionSpeechFilter::KeywordsExcept);
    QCOMPARE(speechCopy->keywords(), QStringList {QStringLiteral("стоп")});
    // Changing the copy's keywords and mode must leave the source untouched, so the two share no
    // state.
    speechCopy->setKeywords({QStringLiteral("дальше")});
    speechCopy->setFilter(InteractionSpeechFilter::All);
    QCOMPARE(speech.keywords(), QStringList {QStringLiteral("стоп")});
    QCOMPARE(speech.filter(), InteractionSpeechFilter::KeywordsExcept);
    speech.setParent(nullptr);

    // A copy takes the source's reason, whatever it has become.
    InteractionFaceFilter face(InteractionFaceFilter::All);
    // The face class does not start with this reason, so the copy can only have it from the
    // source.
    face.reason = Interaction::User;
    std::unique_ptr<InteractionFilter> faceCopy(face.clone());
    QCOMPARE(faceCopy->reason, Interaction::User);
    QCOMPARE(qobject_cast<InteractionFaceFilter *>(faceCopy.get())->filter(),
        InteractionFaceFilter::All);

    // Copying from no filter at all gives a filter that passes nothing.
    const InteractionSpeechFilter fromNothing(
        static_cast<const InteractionSpeechFilter *>(nullptr));
    // Even with no source, the reason still comes from the class.
    QCOMPARE(fromNothing.reason, Interaction::HumanSpeech);
    QCOMPARE(fromNothing.filter(), InteractionSpeechFilter::None);
    QVERIFY(fromNothing.keywords().isEmpty());

    // The GUI and user filters carry their mode into a clone as well.
    InteractionGUIFilter gui(InteractionGUIFilter::All);
    std::unique_ptr<InteractionFilter> guiCopy(gui.clone());
    QCOMPARE(
        qobject_cast<InteractionGUIFilter *>(guiCopy.get())->filter(), InteractionGUIFilter::All);
    InteractionUserFilter user(InteractionUserFilter::All);
    std::unique_ptr<InteractionFilter> userCopy(user.clone());
    QCOMPARE(qobject_cast<InteractionUserFilter *>(userCopy.get())->filter(),
        InteractionUserFilter::All);
}

QTEST_GUILESS_MAIN(TestInteractionFilters)
#include "tst_interactionfilters.moc"
