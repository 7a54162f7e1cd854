/*
 * Tests how report windows are opened: modally, where the server's clock must agree with the
 * computer's to within three hours, and modelessly, where the clocks don't matter. It also tests
 * where message boxes appear. A test opens a database session, replaces the local clock through
 * setRelogioLocal, arms whenModal, and then makes the call that opens a window. Arming comes first
 * because a modal call doesn't return until its window or box has been answered. The session, the
 * clock override and the hidden owner are shared state, which cleanup puts back between tests.
 */
#include <forms/errorbox.h>
#include <forms/launch.h>

#include "formtest.h"

#include <globallibrary.h>
#include <kolva/kolva.h>
#include <testdb.h>

#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QToolButton>

using namespace kolva::forms;
using namespace kolva::forms::test;
using kolva::session::Global_Library;
using kolva::session::TGlobal_Library;
using namespace Qt::StringLiterals;

namespace {

// A report window of the library, counting how often it has been put on the screen.
class TF_RTeste : public TCF_Print_Form7
{
public:
    explicit TF_RTeste(QWidget *parent = nullptr)
        : TCF_Print_Form7(parent)
    {
        setObjectName(u"F_RTeste"_s);
        setWindowTitle(u"R99 - Relatório de Teste"_s);
    }
    // Static, so the count can still be read after the launcher has destroyed the window. init
    // sets it back to zero.
    static inline int shown = 0;

protected:
    void showEvent(QShowEvent *event) override
    {
        ++shown;
        TCF_Print_Form7::showEvent(event);
    }
};

// The export's variable.
TF_RTeste *F_RTeste = nullptr;

} // namespace

// Qt Test runs initTestCase once, and init and cleanup around each data row. The rows of modal
// therefore start with a zero count, a null F_RTeste and no session.
class tst_Launch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void clocksAgree_data();
    void clocksAgree();
    void modal_data();
    void modal();
    void modelessIgnoresClock_data();
    void modelessIgnoresClock();
    void twoModelessOpenings();
    void clockUnreadable();
    void boxesOverTheUsersWindow_data();
    void boxesOverTheUsersWindow();

private:
    void openSession(const QString &engine);

    std::unique_ptr<QWidget> m_owner;
    std::unique_ptr<TGlobal_Library> m_session;
    // Windows alive before the first test. cleanup compares against this list, so a leaked window
    // fails the test that leaked it.
    QStringList m_baseline;
};

void tst_Launch::initTestCase()
{
    m_baseline = liveWindows();
    // The library's hidden owner of its windows.
    m_owner = std::make_unique<QWidget>();
    m_owner->setObjectName(u"dono"_s);
}

void tst_Launch::init()
{
    TF_RTeste::shown = 0;
    F_RTeste = nullptr;
}

void tst_Launch::cleanup()
{
    setRelogioLocal({});
    // The global is cleared before the session it points to is destroyed, so it doesn't dangle in
    // between.
    Global_Library = nullptr;
    m_session.reset();
    // Modeless windows live until the library is unloaded: here, the end of each test.
    qDeleteAll(m_owner->findChildren<TF_RTeste *>(Qt::FindDirectChildrenOnly));
    // A box watcher that has done its work deletes itself from the event loop.
    QTest::qWait(20);
    QCOMPARE(liveWindows(), m_baseline);
}

void tst_Launch::openSession(const QString &engine)
{
    m_session = kolva::test::openSession(engine, u"DEFAULT COMPANY=1"_s, u"launch"_s);
    Global_Library = m_session.get();
}

void tst_Launch::clocksAgree_data()
{
    // Milliseconds the server is ahead of the local clock, negative when behind. The limit is
    // inclusive: 3 * 3600 * 1000 = 10,800,000 ms still agrees, and 10,800,001 doesn't.
    QTest::addColumn<qint64>("serverAheadMs");
    QTest::addColumn<bool>("agree");
    const qint64 hour = 3600 * 1000;
    QTest::newRow("same") << qint64(0) << true;
    QTest::newRow("3h ahead exactly") << 3 * hour << true;
    QTest::newRow("3h behind exactly") << -3 * hour << true;
    QTest::newRow("a millisecond more ahead") << 3 * hour + 1 << false;
    QTest::newRow("a millisecond more behind") << -3 * hour - 1 << false;
    // A full day apart gives the same time of day on both clocks, so this row fails if the date is
    // left out of the comparison.
    QTest::newRow("a day off") << 24 * hour << false;
}

void tst_Launch::clocksAgree()
{
    QFETCH(qint64, serverAheadMs);
    QFETCH(bool, agree);
    // Late evening on purpose: three hours ahead of 22:30 is 01:30 on the next day, which must
    // still count as three hours and not as twenty-one.
    const QDateTime local(QDate(2026, 3, 14), QTime(22, 30));
    QCOMPARE(relogiosConcordam(local.addMSecs(serverAheadMs), local), agree);
}

void tst_Launch::modal_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("serverAheadSecs");
    QTest::addColumn<bool>("opens");
    for (const QString &engine : kolva::test::engines()) {
        const QByteArray e = engine.toLatin1();
        // Both rows stay a minute away from the limit (10,740 s and 10,860 s against 10,800 s),
        // because the two clocks are read at slightly different moments.
        QTest::newRow(e + ": server 2h59 ahead") << engine << (2 * 3600 + 59 * 60) << true;
        QTest::newRow(e + ": server 3h01 behind") << engine << -(3 * 3600 + 60) << false;
    }
}

// Runs the modal launch against a real database clock. Whichever modal window comes up is
// answered: the report is closed with its exit button, and a box has its text recorded. The flags
// are compared after ExibeRelatorio has returned.
void tst_Launch::modal()
{
    QFETCH(QString, engine);
    QFETCH(int, serverAheadSecs);
    QFETCH(bool, opens);
    KOLVA_REQUIRE_ENGINE(engine);
    openSession(engine);
    // The server's clock is the database's own; the local one is set off against it.
    setRelogioLocal([serverAheadSecs] { return QDateTime::currentDateTime().addSecs(-serverAheadSecs); });

    auto *janela = new TF_RTeste(m_owner.get());
    // A guarded pointer turns null when the window is destroyed, so the last check can ask about
    // the window without touching freed memory.
    QPointer<TF_RTeste> alive(janela);
    bool modalWindowShown = false;
    QString warning;
    whenModal([&](QWidget *modal) {
        if (modal == janela) {
            modalWindowShown = janela->isVisible() && janela->isModal();
            QTest::mouseClick(janela->B_Sair, Qt::LeftButton);
        } else {
            warning = answerMessageBox(modal);
        }
    });
    ExibeRelatorio(janela, true);

    QCOMPARE(modalWindowShown, opens);
    QCOMPARE(TF_RTeste::shown, opens ? 1 : 0);
    QCOMPARE(warning, opens ? QString() : u"Data/hora do servidor é muito diferente do computador local."_s);
    // Destroyed before returning, shown or refused.
    QVERIFY(!alive);
}

void tst_Launch::modelessIgnoresClock_data()
{
    QTest::addColumn<QString>("engine");
    for (const QString &engine : kolva::test::engines())
        QTest::newRow(engine.toLatin1()) << engine;
}

void tst_Launch::modelessIgnoresClock()
{
    QFETCH(QString, engine);
    KOLVA_REQUIRE_ENGINE(engine);
    openSession(engine);
    // Two days off would refuse a modal opening, as it is far beyond the three hours.
    setRelogioLocal([] { return QDateTime::currentDateTime().addDays(2); });
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);

    AbreRelatorio(F_RTeste, m_owner.get(), false);
    QVERIFY(F_RTeste);
    QVERIFY(QTest::qWaitForWindowExposed(F_RTeste));
    QVERIFY(!F_RTeste->isModal());
    QVERIFY(!QApplication::activeModalWidget());

    // Closing only hides it, and the host keeps running.
    QPointer<TF_RTeste> alive(F_RTeste);
    QTest::mouseClick(F_RTeste->B_Sair, Qt::LeftButton);
    QVERIFY(!F_RTeste->isVisible());
    // Delivers pending deleteLater calls. Without this, a window already marked for deletion would
    // still look alive in the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(alive);
    QCOMPARE(lastClosed.size(), 0);
}

// A second modeless opening makes a new window and moves the variable on to it. The first stays on
// screen, reachable through its owner, which is why cleanup deletes the owner's children and not
// just F_RTeste.
void tst_Launch::twoModelessOpenings()
{
    openSession(u"sqlite"_s);
    AbreRelatorio(F_RTeste, m_owner.get(), false);
    TF_RTeste *first = F_RTeste;
    AbreRelatorio(F_RTeste, m_owner.get(), false);
    QVERIFY(F_RTeste != first);
    const QList<TF_RTeste *> windows = m_owner->findChildren<TF_RTeste *>();
    QCOMPARE(windows.size(), 2);
    QVERIFY(windows.contains(first));
    QVERIFY(first->isVisible());
    QVERIFY(F_RTeste->isVisible());
}

void tst_Launch::clockUnreadable()
{
    // No session: reading the server's clock fails, and the failure reaches the caller.
    QString error;
    try {
        AbreRelatorio(F_RTeste, m_owner.get(), true);
    } catch (const kolva::Erro &e) {
        // The text stays empty if nothing is thrown, so the check below fails both for a missing
        // exception and for one without a message.
        error = QString::fromUtf8(e.what());
    }
    QVERIFY(!error.isEmpty());
    // Created already, the window stays hidden, alive, named by the variable.
    QVERIFY(F_RTeste);
    QVERIFY(!F_RTeste->isVisible());
    QCOMPARE(TF_RTeste::shown, 0);
}

void tst_Launch::boxesOverTheUsersWindow_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("overHost"); // else over the report window
    QTest::newRow("clock warning") << u"clock"_s << true;
    QTest::newRow("error over the hidden owner") << u"error"_s << true;
    QTest::newRow("warning from a report window") << u"report"_s << false;
}

// Opens a box in one of three ways and compares its centre with that of the window the user is
// looking at. The box is measured and drawn inside the whenModal callback, because it is gone once
// answered.
void tst_Launch::boxesOverTheUsersWindow()
{
    QFETCH(QString, box);
    QFETCH(bool, overHost);
    openSession(u"sqlite"_s);
    setRelogioLocal([] { return QDateTime::currentDateTime().addDays(1); });
    // The host's window, away from the screen's corner where the hidden owner sits.
    QWidget host;
    host.setWindowTitle(u"Sistema Kolva"_s);
    host.setGeometry(420, 300, 340, 240);
    host.show();
    host.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&host));
    // Set in the report row alone. The picture loop therefore skips a null window, and the
    // expected centre reads the report just when overHost is false.
    std::unique_ptr<TF_RTeste> report;
    if (box == u"report"_s) {
        report = std::make_unique<TF_RTeste>(m_owner.get());
        report->show();
        QVERIFY(QTest::qWaitForWindowExposed(report.get()));
        // Elsewhere than where the form first puts itself, the screen's centre.
        report->setGeometry(40, 60, 300, 200);
    }

    QRect shown;
    QImage picture;
    whenModal([&](QWidget *modal) {
        shown = modal->frameGeometry();
        // The screen as the user sees it: the host window, the report window, the box.
        picture = QImage(modal->screen()->geometry().size(), QImage::Format_RGB32);
        picture.fill(QColor(0, 96, 128));
        QPainter p(&picture);
        for (QWidget *w : {static_cast<QWidget *>(&host), static_cast<QWidget *>(report.get()), modal}) {
            if (w)
                p.drawPixmap(w->pos(), w->grab());
        }
        p.end();
        answerMessageBox(modal);
    }, "QMessageBox");
    if (box == u"clock"_s)
        ExibeRelatorio(new TF_RTeste(m_owner.get()), true);
    else if (box == u"error"_s)
        ShowException(m_owner.get(), u"Falha de teste."_s);
    else
        avisa(report->B_Sair, u"Aviso de teste."_s);

    // A default QRect is invalid, so this fails if no box appeared.
    QVERIFY(shown.isValid());
    const QPoint expected = overHost ? host.frameGeometry().center() : report->frameGeometry().center();
    // Two pixels of total distance leave room for the rounding of centres to whole pixels.
    QVERIFY2((shown.center() - expected).manhattanLength() <= 2,
             qPrintable(u"box at (%1, %2), expected centre (%3, %4)"_s.arg(shown.center().x())
                            .arg(shown.center().y()).arg(expected.x()).arg(expected.y())));
    captureImage(picture, u"caixa-"_s + box);
}

QTEST_MAIN(tst_Launch)
#include "tst_launch.moc"
