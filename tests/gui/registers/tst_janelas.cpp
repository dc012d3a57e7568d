// The registers on a scripted connector, no stack: each window keeps its own rows, and a
// refused store leaves nothing that a later save could report as stored.

#include "fakeconnector.h"
#include "programhost.h"
#include "scriptedprompts.h"
#include "untPrincipal.h"

#include "untBairros.h"
#include "untCidades.h"

#include "recordset.h"
#include "session.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>
#include <QtTest>

using mivo::test::answerLookup;
using mivo::test::pickBy;

namespace
{

const QByteArray Cidades = "[{\"name\":\"Crato\",\"cep\":63100000,\"id\":\"C1\"},"
                           "{\"name\":\"Fortaleza\",\"cep\":60000000,\"id\":\"C2\"},"
                           "{\"name\":\"Sobral\",\"cep\":62000000,\"id\":\"C3\"}]";

} // namespace

class TstJanelas final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_prompts = std::make_unique<mivo::test::ScriptedPrompts>();
        m_programa = std::make_unique<mivo::test::ProgramHost>(
            mivo::test::ProgramHost::Confirmations::Recorded,
            mivo::test::ProgramHost::Backend::Fake);
        QString erro;
        QVERIFY2(m_programa->start(&erro), qPrintable(erro));
        fake().answer(QStringLiteral("^select \\* from cities order by name$"), Cidades);
        mivo::session().setCity(QStringLiteral("C2"), QStringLiteral("Fortaleza"), {});
    }
    void cleanup()
    {
        m_programa.reset();
        m_prompts.reset();
    }

    // With Cities open, showing a neighbourhood (its lookup, then the fetch of its city's
    // name) leaves the Cities grid as it was.
    void citiesGridKeepsItsRowsWhileANeighbourhoodIsShown()
    {
        auto *cidades = frmPrincipal->abrirJanela<TfrmCidades>();
        auto *lista = cidades->findChild<mivo::RecordSet *>(QStringLiteral("qrCities"));
        QVERIFY(lista);
        QTRY_COMPARE(lista->recordCount(), 3);

        fake().answer(QStringLiteral("from neighborhoods where city_id = 'C2'"),
            "[{\"name\":\"Aldeota\",\"city_id\":\"C3\",\"id\":\"B1\"}]");
        fake().answer(QStringLiteral("^select \\* from cities where id = 'C3'$"),
            "[{\"name\":\"Sobral\",\"cep\":62000000,\"id\":\"C3\"}]");
        auto *bairros = frmPrincipal->abrirJanela<TfrmBairros>();
        answerLookup(pickBy(QStringLiteral("name"), QStringLiteral("Aldeota")));
        QTest::keyClick(bairros, Qt::Key_F3);
        auto *cidade = bairros->findChild<QLineEdit *>(QStringLiteral("edtCidade"));
        QTRY_COMPARE(cidade->text(), QStringLiteral("Sobral"));

        QCOMPARE(lista->recordCount(), 3);
        QCOMPARE(
            cidades->findChild<QAbstractItemView *>(QStringLiteral("DBGrid1"))->model()->rowCount(),
            3);
        QVERIFY(lista->locate(QStringLiteral("id"), QStringLiteral("C1")));
    }

    // A refused insert keeps the window inserting with what was typed; the next save
    // inserts the same record for real, and no update is ever sent for it.
    void refusedInsertStaysInInsertMode()
    {
        auto *janela = frmPrincipal->abrirJanela<TfrmCidades>();
        QTRY_COMPARE(
            janela->findChild<mivo::RecordSet *>(QStringLiteral("qrCities"))->recordCount(), 3);
        fake().refuse(QStringLiteral("^insert into cities"),
            QStringLiteral("Data too long for column 'name' at row 1"), 1406);

        QTest::keyClick(janela, Qt::Key_F2);
        const QString id = janela->findChild<QLineEdit *>(QStringLiteral("edtID"))->text();
        auto *nome = janela->findChild<QLineEdit *>(QStringLiteral("edtNome"));
        nome->setText(QStringLiteral("Juazeiro do Norte"));
        janela->findChild<QLineEdit *>(QStringLiteral("edtCEP"))
            ->setText(QStringLiteral("63000000"));
        QTest::keyClick(nome, Qt::Key_F12);

        // The operator reads which field and how long it may be; the server's words are
        // kept in the box's details.
        QCOMPARE(m_prompts->messages,
            QStringList { QStringLiteral("Nome: texto longo demais (máx. 100)") });
        QCOMPARE(m_prompts->details.size(), 1);
        QVERIFY(m_prompts->details.first().contains(QLatin1String("Data too long")));
        QVERIFY(m_programa->confirmations.isEmpty());
        QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Insert);
        QVERIFY(!janela->findChild<QToolButton *>(QStringLiteral("btAlterar"))->isEnabled());
        QCOMPARE(nome->text(), QStringLiteral("Juazeiro do Norte"));

        fake().answer(QStringLiteral("^insert into cities"), "[]");
        QTest::keyClick(nome, Qt::Key_F12);
        QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Browse);
        const QStringList inserts = fake().postedMatching(QStringLiteral("^insert into cities"));
        QCOMPARE(inserts.size(), 2);
        for (const QString &sql : inserts)
            QVERIFY2(sql.contains(id), qPrintable(sql));
        QVERIFY(fake().postedMatching(QStringLiteral("^update cities")).isEmpty());
        QCOMPARE(m_programa->confirmations,
            QStringList { QStringLiteral("Nova cidade incluída com sucesso") });
    }

    // The window commands leave the windows where they put them, and the window picked from
    // the menu afterwards takes the keys without a click.
    void windowCommandsArrangeAndFocus()
    {
        fake().answer(QStringLiteral("."), "[]"); // every list empty
        for (const char *entrada : { "Cidadesatendidas1", "N17", "Parceiros1", "Usurios1" })
            mivo::test::action(entrada)->trigger();
        QMdiArea *area = frmPrincipal->mdiArea();
        QCOMPARE(area->subWindowList().size(), 4);
        const auto lugares = [area] {
            QList<QRect> r;
            for (QMdiSubWindow *sub : area->subWindowList())
                r << sub->geometry();
            return r;
        };
        // Placed apart: no two share a place, and they are not all centred on one point (the
        // centring of a single window would pull every one back to the middle).
        const auto todosDiferentes = [](const QList<QRect> &r) {
            for (int i = 0; i < r.size(); ++i)
                for (int j = i + 1; j < r.size(); ++j)
                    if (r[i].topLeft() == r[j].topLeft()
                        || (r[i].center() - r[j].center()).manhattanLength() <= 2)
                        return false;
            return true;
        };
        for (const char *comando : { "Cascata1", "Ladoalado1" }) {
            mivo::test::action(comando)->trigger();
            QCoreApplication::processEvents();
            const QList<QRect> arrumados = lugares();
            QVERIFY2(todosDiferentes(arrumados), comando);
            QTest::qWait(50); // deferred moves would show here
            QCOMPARE(lugares(), arrumados);
        }

        mivo::test::action("Minimizartodas1")->trigger();
        mivo::test::action("Restaurartodas1")->trigger();
        mivo::test::action("N17")->trigger();
        auto *bairros = frmPrincipal->janela<TfrmBairros>();
        QTRY_VERIFY(
            QApplication::focusWidget() && bairros->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QCOMPARE(bairros->ModoEdicao(), TfrmCadastro::EditMode::Insert);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }

private:
    mivo::test::FakeConnector &fake() { return m_programa->fake(); }

    std::unique_ptr<mivo::test::ScriptedPrompts> m_prompts;
    std::unique_ptr<mivo::test::ProgramHost> m_programa;
};

QTEST_MAIN(TstJanelas)
#include "tst_janelas.moc"
