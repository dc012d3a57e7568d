// The layout the operator left: a window's place and size, a grid's column widths and order
// and the main window's state come back on the next opening and after a restart (the layout
// file in a temporary folder); "Restaurar layout" puts everything back as designed.

#include "fakeconnector.h"
#include "programhost.h"
#include "scriptedprompts.h"
#include "untPrincipal.h"

#include "untBairros.h"
#include "untCidades.h"

#include "datagrid.h"
#include "recordset.h"
#include "session.h"

#include <QAction>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

const QByteArray Cidades = "[{\"name\":\"Crato\",\"cep\":63100000,\"id\":\"C1\"},"
                           "{\"name\":\"Fortaleza\",\"cep\":60000000,\"id\":\"C2\"}]";

// Presses at `from` in the frame, drags to `from + by` in small steps and lets go, through
// the window system as the operator's mouse does.
void drag(QMdiSubWindow *frame, QPoint from, QPoint by)
{
    QWindow *window = frmPrincipal->windowHandle();
    const QPoint start = frame->mapTo(frmPrincipal, from);
    QTest::mouseMove(window, start);
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    for (int step = 1; step <= 5; ++step)
        QTest::mouseMove(window, start + by * step / 5);
    QTest::mouseRelease(window, Qt::LeftButton, {}, start + by);
}

// The client-area point a window of this size is centred on.
QPoint centredAt(QMdiSubWindow *frame)
{
    const QSize client = frame->mdiArea()->viewport()->size();
    return QPoint((client.width() - frame->width()) / 2, (client.height() - frame->height()) / 2);
}

} // namespace

class TstLayout final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_layoutFile = m_dir.filePath(QStringLiteral("layout-%1.ini").arg(++m_round));
        startProgram();
    }
    void cleanup()
    {
        m_program.reset();
        m_prompts.reset();
    }

    // Moved and resized by the mouse, closed, opened again: where the operator left it.
    // Another window class keeps its centring.
    void windowComesBackWhereItWasLeft()
    {
        QMdiSubWindow *frame = openCities();
        const QPoint centred = frame->pos();
        const QSize opened = frame->size();
        const int title = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame);
        drag(frame, QPoint(frame->width() / 2, title / 2), QPoint(-60, -40));
        QTRY_COMPARE(frame->pos(), centred - QPoint(60, 40));
        drag(frame, QPoint(frame->width() - 2, frame->height() - 2), QPoint(-50, -30));
        QTRY_COMPARE(frame->size(), opened - QSize(50, 30));
        const QRect left = frame->geometry();

        frmPrincipal->janela<TfrmCidades>()->btFecharClick();
        QTRY_VERIFY(!frmPrincipal->janela<TfrmCidades>());
        frame = openCities();
        QCOMPARE(frame->geometry(), left);
        // The program's own moves leave it there.
        frmPrincipal->resize(frmPrincipal->size() - QSize(20, 20));
        QCoreApplication::processEvents();
        QCOMPARE(frame->geometry(), left);

        fake().answer(QStringLiteral("from neighborhoods"), "[]");
        QMdiSubWindow *other = frmPrincipal->subjanela(frmPrincipal->abrirJanela<TfrmBairros>());
        QTRY_COMPARE(other->pos(), centredAt(other));
    }

    // Column widths and order, and the window's place, survive a restart of the program.
    void columnsAndPlaceSurviveARestart()
    {
        QMdiSubWindow *frame = openCities();
        frmPrincipal->janela<TfrmCidades>()->setKeepCentred(false); // as "Cascata" does
        frame->setGeometry(QRect(QPoint(15, 25), frame->size()));
        QHeaderView *header = grid()->horizontalHeader();
        QVERIFY(header->count() >= 2);
        header->resizeSection(0, 233);
        header->moveSection(1, 0); // the second column dragged to the front
        const int secondWidth = header->sectionSize(1);

        restartProgram();
        frame = openCities();
        QCOMPARE(frame->pos(), QPoint(15, 25));
        header = grid()->horizontalHeader();
        QTRY_COMPARE(header->sectionSize(0), 233);
        QCOMPARE(header->sectionSize(1), secondWidth);
        QCOMPARE(header->logicalIndex(0), 1);
        QCOMPARE(header->logicalIndex(1), 0);
        // A reload of the list keeps them.
        frmPrincipal->janela<TfrmCidades>()->tmLoad()->start();
        QTRY_VERIFY(!frmPrincipal->janela<TfrmCidades>()->tmLoad()->isActive());
        QCOMPARE(header->sectionSize(0), 233);
        QCOMPARE(header->logicalIndex(0), 1);
    }

    // "Restaurar layout": the open window centred at its designed size, the columns as the
    // list gives them, the main window maximized, and nothing left in the file.
    void restoreLayoutPutsBackTheDesign()
    {
        QMdiSubWindow *frame = openCities();
        const QRect designed = frame->geometry();
        QHeaderView *header = grid()->horizontalHeader();
        const int designedWidth = header->sectionSize(0);
        frmPrincipal->janela<TfrmCidades>()->setKeepCentred(false);
        frame->setGeometry(QRect(QPoint(5, 5), designed.size() - QSize(40, 40)));
        header->resizeSection(0, designedWidth + 77);
        header->moveSection(1, 0);

        mivo::test::action("restoreLayoutAction")->trigger();
        QCOMPARE(frame->geometry(), designed);
        QCOMPARE(header->sectionSize(0), designedWidth);
        QCOMPARE(header->logicalIndex(0), 0);
        QTRY_VERIFY(frmPrincipal->isMaximized());
        const QStringList left = QSettings(m_layoutFile, QSettings::IniFormat).childGroups();
        QVERIFY2(
            !left.contains(QStringLiteral("windows")) && !left.contains(QStringLiteral("grids")),
            qPrintable(left.join(QLatin1Char(' '))));

        // The next opening is the designed one again.
        frmPrincipal->janela<TfrmCidades>()->btFecharClick();
        QTRY_VERIFY(!frmPrincipal->janela<TfrmCidades>());
        frame = openCities();
        QCOMPARE(frame->size(), designed.size());
        QVERIFY(frame->pos() != QPoint(5, 5));
    }

    // The main window comes back at the size it was left, not maximized.
    void mainWindowComesBackAsLeft()
    {
        frmPrincipal->showAsLeft();
        QTRY_VERIFY(frmPrincipal->isMaximized()); // nothing remembered yet
        frmPrincipal->showNormal();
        QTRY_VERIFY(!frmPrincipal->isMaximized());
        frmPrincipal->setGeometry(QRect(40, 50, 1200, 700));
        QTRY_COMPARE(frmPrincipal->size(), QSize(1200, 700));

        restartProgram();
        frmPrincipal->showAsLeft();
        QTRY_COMPARE(frmPrincipal->size(), QSize(1200, 700));
        QVERIFY(!frmPrincipal->isMaximized());
    }

private:
    void startProgram()
    {
        m_prompts = std::make_unique<mivo::test::ScriptedPrompts>();
        m_program = std::make_unique<mivo::test::ProgramHost>(
            mivo::test::ProgramHost::Confirmations::Recorded,
            mivo::test::ProgramHost::Backend::Fake);
        m_program->useLayoutFile(m_layoutFile);
        QString error;
        QVERIFY2(m_program->start(&error), qPrintable(error));
        fake().answer(QStringLiteral("^select \\* from cities order by name$"), Cidades);
        mivo::session().setCity(QStringLiteral("C2"), QStringLiteral("Fortaleza"), {});
    }

    // Everything freed and made again, as a new start of the program: only the file stays.
    void restartProgram()
    {
        cleanup();
        startProgram();
    }

    QMdiSubWindow *openCities()
    {
        auto *cities = frmPrincipal->abrirJanela<TfrmCidades>();
        QMdiSubWindow *frame = frmPrincipal->subjanela(cities);
        auto *rows = cities->findChild<mivo::RecordSet *>(QStringLiteral("qrCities"));
        [&] { QTRY_COMPARE(rows->recordCount(), 2); }();
        return frame;
    }

    DataGrid *grid() const
    {
        return frmPrincipal->janela<TfrmCidades>()->findChild<DataGrid *>(
            QStringLiteral("DBGrid1"));
    }

    mivo::test::FakeConnector &fake() { return m_program->fake(); }

    QTemporaryDir m_dir;
    QString m_layoutFile;
    int m_round = 0;
    std::unique_ptr<mivo::test::ScriptedPrompts> m_prompts;
    std::unique_ptr<mivo::test::ProgramHost> m_program;
};

QTEST_MAIN(TstLayout)
#include "tst_layout.moc"
