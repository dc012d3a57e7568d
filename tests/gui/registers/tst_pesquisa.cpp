// The lookup dialog against the test stack: the deferred load with its wait popup, the
// grid of every field, the incremental search with its 3-second reset, choosing and
// cancelling.

#include "allrecordsets.h"
#include "programhost.h"
#include "scriptedprompts.h"
#include "teststack.h"
#include "untAguarde.h"
#include "untPrincipal.h"

#include "datagrid.h"
#include "untPesquisa.h"

#include "recordset.h"
#include "recordsetmodel.h"
#include "untDM.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

namespace
{

// Rows of this test only: every statement below selects them by this id prefix.
const QString prefixo = QStringLiteral("7E57PE5A-0000-4000-8000-");
const QStringList nomes = { QStringLiteral("Serra Teste"), QStringLiteral("SANTOS TESTE"),
    QStringLiteral("Zeta Teste"), QStringLiteral("Alegre Teste"), QStringLiteral("Sapiranga Teste"),
    QStringLiteral("Belem Teste"), QStringLiteral("Aracaju Teste") };

QString nossasCidades(const QString &colunas = QStringLiteral("*"))
{
    // Newest first: not the order the list must show.
    return QStringLiteral("select %1 from cities where id like '%2%' order by name desc")
        .arg(colunas, prefixo);
}

} // namespace

class TstPesquisa final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void loadShowsEveryFieldAlphabetically();
    void incrementalSearch_data();
    void incrementalSearch();
    void typedTextStartsFreshInEachLookup();
    void searchFallsBackToDescription();
    void emptyAnswer();
    void passwordDigestsNotShown();
    void columnsFitTheirTexts();
    void choosing_data();
    void choosing();
    void doubleClickReturnsThatRow();

private:
    // The dialog on screen (not modal for the test's sake) with its list fetched.
    bool abrir(TfrmPesquisa &dlg, const QString &sql, mivo::RecordSet *destino,
        const QString &rotulo = QStringLiteral(" Cidades "));
    static QStringList nomesNaGrade(const TfrmPesquisa &dlg, int coluna);
    static QString nomeAtual(mivo::RecordSet *rs, const QString &campo = QStringLiteral("name"));

    std::unique_ptr<mivo::test::ProgramHost> programa;
    mivo::test::AllRecordSets conjuntos; // the lookups' targets
    std::unique_ptr<mivo::test::ScriptedPrompts> prompts;
};

void TstPesquisa::initTestCase()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("MIVO_TEST_STACK"), "needs the test stack");
    mivo::test::adminSql(QStringLiteral("delete from cities where id like '%1%'").arg(prefixo));
    QStringList valores;
    for (int i = 0; i < nomes.size(); ++i)
        valores << QStringLiteral("('%1%2', '%3', %4)")
                       .arg(prefixo)
                       .arg(i, 12, 10, QLatin1Char('0'))
                       .arg(nomes.at(i))
                       .arg(89100000 + i);
    mivo::test::adminSql(
        QStringLiteral("insert into cities (id, name, cep) values ") + valores.join(", "));
    QCOMPARE(mivo::test::adminSql(
                 QStringLiteral("select count(*) from cities where id like '%1%'").arg(prefixo)),
        QStringList { QString::number(nomes.size()) });
}

void TstPesquisa::cleanupTestCase()
{
    mivo::test::adminSql(QStringLiteral("delete from cities where id like '%1%'").arg(prefixo));
}

void TstPesquisa::init()
{
    prompts = std::make_unique<mivo::test::ScriptedPrompts>();
    programa = std::make_unique<mivo::test::ProgramHost>(
        mivo::test::ProgramHost::Confirmations::Recorded);
    QString erro;
    QVERIFY2(programa->start(&erro), qPrintable(erro));
    BuscaIncremental.clear();
}

void TstPesquisa::cleanup()
{
    programa.reset();
    prompts.reset();
}

bool TstPesquisa::abrir(
    TfrmPesquisa &dlg, const QString &sql, mivo::RecordSet *destino, const QString &rotulo)
{
    dlg.Rotulo = rotulo;
    dlg.TextoSQL = sql;
    dlg.Destino = destino;
    dlg.show();
    if (!QTest::qWaitForWindowExposed(&dlg))
        return false;
    // The fetch waits 200 ms so the dialog is painted first.
    if (!dlg.tmLoad()->isActive() || dlg.tmLoad()->interval() != 200
        || !dlg.tmLoad()->isSingleShot())
        return false;
    return QTest::qWaitFor(
        [&] { return !dlg.tmLoad()->isActive() && frmAguarde->isHidden(); }, 30000);
}

QStringList TstPesquisa::nomesNaGrade(const TfrmPesquisa &dlg, int coluna)
{
    auto *grade = dlg.findChild<DataGrid *>(QStringLiteral("DBGrid1"));
    QStringList lista;
    if (!grade || !grade->model())
        return lista;
    for (int r = 0; r < grade->model()->rowCount(); ++r)
        lista << grade->model()->index(r, coluna).data().toString();
    return lista;
}

QString TstPesquisa::nomeAtual(mivo::RecordSet *rs, const QString &campo)
{
    return rs->recordCount() ? rs->asString(campo) : QString();
}

void TstPesquisa::loadShowsEveryFieldAlphabetically()
{
    mivo::RecordSet *cidades = conjuntos.qrCities;
    cidades->setIndexFieldNames(QStringLiteral("name")); // as every caller does
    TfrmPesquisa dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Pesquisar"));
    auto *cabecalho = dlg.findChild<QLabel *>(QStringLiteral("Panel1"));
    QCOMPARE(cabecalho->text(), QStringLiteral("  : : Pesquisar"));
    QVERIFY(dlg.findChild<QStatusBar *>(QStringLiteral("StatusBar1"))->currentMessage().isEmpty());
    QVERIFY(abrir(dlg, nossasCidades(), cidades, QStringLiteral(" Cidades ")));

    QCOMPARE(frmAguarde->texto(), QStringLiteral("Aguarde! Buscando  Cidades "));
    QCOMPARE(cabecalho->text(), QStringLiteral(" :: Pesquisando  Cidades "));
    // Centred on the main window.
    const QPoint desvio = dlg.frameGeometry().center() - frmPrincipal->frameGeometry().center();
    QVERIFY2(desvio.manhattanLength() <= 2,
        qPrintable(QStringLiteral("%1,%2").arg(desvio.x()).arg(desvio.y())));

    // Every field of the record set, in its order, headed by its name; the first 200 px wide.
    auto *grade = dlg.findChild<DataGrid *>(QStringLiteral("DBGrid1"));
    QCOMPARE(grade->model()->columnCount(), cidades->fieldCount());
    for (int c = 0; c < cidades->fieldCount(); ++c)
        QCOMPARE(grade->model()->headerData(c, Qt::Horizontal).toString().toLower(),
            cidades->fieldDef(c).name.toLower());
    QCOMPARE(grade->columnWidth(0), 200);
    QCOMPARE(grade->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(grade->editTriggers(), QAbstractItemView::NoEditTriggers);

    // Alphabetical, although the answer came newest first; the first row is current.
    QStringList esperado = nomes;
    std::sort(esperado.begin(), esperado.end(),
        [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    const int colunaNome = cidades->fieldIndex(QStringLiteral("name"));
    QCOMPARE(nomesNaGrade(dlg, colunaNome), esperado);
    QCOMPARE(grade->currentIndex().row(), 0);
    QCOMPARE(cidades->recNo(), 0);
    QVERIFY(prompts->messages.isEmpty());
}

void TstPesquisa::incrementalSearch_data()
{
    QTest::addColumn<QString>("teclas");
    QTest::addColumn<bool>("pausaAposPrimeira");
    QTest::addColumn<QString>("esperado");

    QTest::newRow("s and a quickly")
        << QStringLiteral("sa") << false << QStringLiteral("SANTOS TESTE");
    QTest::newRow("s, a pause over 3 s, a")
        << QStringLiteral("sa") << true << QStringLiteral("Alegre Teste");
    QTest::newRow("any letter case")
        << QStringLiteral("sE") << false << QStringLiteral("Serra Teste");
    QTest::newRow("no match keeps the row")
        << QStringLiteral("sx") << false << QStringLiteral("SANTOS TESTE");
    // Backspace is one more character, never an erasure: "s<BS>a" matches nothing.
    QTest::newRow("backspace counts")
        << QStringLiteral("s\ba") << false << QStringLiteral("SANTOS TESTE");
}

void TstPesquisa::incrementalSearch()
{
    QFETCH(QString, teclas);
    QFETCH(bool, pausaAposPrimeira);
    QFETCH(QString, esperado);

    mivo::RecordSet *cidades = conjuntos.qrCities;
    cidades->setIndexFieldNames(QStringLiteral("name"));
    TfrmPesquisa dlg;
    QVERIFY(abrir(dlg, nossasCidades(), cidades));
    QCOMPARE(nomeAtual(cidades), QStringLiteral("Alegre Teste"));
    auto *grade = dlg.findChild<DataGrid *>(QStringLiteral("DBGrid1"));
    grade->setFocus();
    cidades->last(); // start away from the answer

    for (int i = 0; i < teclas.size(); ++i) {
        const QChar c = teclas.at(i);
        if (c == QLatin1Char('\b'))
            QTest::keyClick(grade, Qt::Key_Backspace);
        else
            QTest::keyClick(grade, c.toLatin1());
        // Every key restarts the 3-second reset.
        QVERIFY(dlg.tmBusca()->isActive());
        QCOMPARE(dlg.tmBusca()->interval(), 3000);
        if (i == 0 && pausaAposPrimeira) {
            QCOMPARE(BuscaIncremental, QString(c));
            dlg.tmBuscaTimer(); // what the timer does when 3 s pass without a key
            QVERIFY(BuscaIncremental.isEmpty());
        }
    }
    QCOMPARE(nomeAtual(cidades), esperado);
    // The grid shows the located record.
    QCOMPARE(grade->currentIndex().row(), cidades->recNo());
    QVERIFY(grade->selectionModel()->isRowSelected(cidades->recNo()));

    // The typed text is program-wide and emptied by the reset only.
    QCOMPARE(BuscaIncremental.size(), pausaAposPrimeira ? teclas.size() - 1 : teclas.size());
}

void TstPesquisa::typedTextStartsFreshInEachLookup()
{
    mivo::RecordSet *cidades = conjuntos.qrCities;
    cidades->setIndexFieldNames(QStringLiteral("name"));
    {
        TfrmPesquisa primeira;
        QVERIFY(abrir(primeira, nossasCidades(), cidades));
        QTest::keyClick(primeira.findChild<DataGrid *>(QStringLiteral("DBGrid1")), 'z');
        QCOMPARE(BuscaIncremental, QStringLiteral("z"));
    }
    // A second lookup within the 3 seconds: its first letter alone finds the row.
    TfrmPesquisa segunda;
    QVERIFY(abrir(segunda, nossasCidades(), cidades));
    QVERIFY(BuscaIncremental.isEmpty());
    cidades->last();
    QTest::keyClick(segunda.findChild<DataGrid *>(QStringLiteral("DBGrid1")), 'a');
    QCOMPARE(nomeAtual(cidades), QStringLiteral("Alegre Teste"));
}

void TstPesquisa::searchFallsBackToDescription()
{
    // A record set without `name`: the typed text is sought in `description`.
    mivo::RecordSet descricoes(QStringLiteral("qrDescricoes"),
        { { QStringLiteral("description"), mivo::FieldKind::Text, 150, false },
            { QStringLiteral("id"), mivo::FieldKind::Text, 255, true } });
    descricoes.open();
    descricoes.setIndexFieldNames(QStringLiteral("description"));
    TfrmPesquisa dlg;
    QVERIFY(abrir(dlg, nossasCidades(QStringLiteral("name as description, id")), &descricoes));
    QCOMPARE(descricoes.recordCount(), nomes.size());
    auto *grade = dlg.findChild<DataGrid *>(QStringLiteral("DBGrid1"));
    QTest::keyClicks(grade, QStringLiteral("be"));
    QCOMPARE(nomeAtual(&descricoes, QStringLiteral("description")), QStringLiteral("Belem Teste"));
    QCOMPARE(grade->currentIndex().row(), descricoes.recNo());
}

void TstPesquisa::emptyAnswer()
{
    mivo::RecordSet *cidades = conjuntos.qrCities;
    cidades->setIndexFieldNames(QStringLiteral("name"));
    TfrmPesquisa dlg;
    QVERIFY(
        abrir(dlg, QStringLiteral("select * from cities where id = 'nenhuma-cidade'"), cidades));
    QCOMPARE(dlg.findChild<DataGrid *>(QStringLiteral("DBGrid1"))->model()->rowCount(), 0);
    QVERIFY(prompts->messages.isEmpty());
    QTest::keyClicks(dlg.findChild<DataGrid *>(QStringLiteral("DBGrid1")), QStringLiteral("sa"));
    // OK returns without a current record: the caller reads empty fields.
    dlg.findChild<QPushButton *>(QStringLiteral("btOK"))->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(cidades->recordCount(), 0);
    QVERIFY(cidades->asString(QStringLiteral("name")).isEmpty());
    QVERIFY(cidades->asString(QStringLiteral("id")).isEmpty());
}

void TstPesquisa::passwordDigestsNotShown()
{
    // Partners' digests and owners' device tokens stay in the record set for the registers,
    // but the list never shows them.
    mivo::RecordSet *parceiros = conjuntos.qrPespartners;
    TfrmPesquisa dlg;
    QVERIFY(abrir(dlg, QStringLiteral("select * from partners where name = 'FORTALEZA'"), parceiros,
        QStringLiteral(" Parceiro MIVO")));
    QCOMPARE(parceiros->recordCount(), 1);
    QVERIFY(!parceiros->asString(QStringLiteral("password")).isEmpty());
    auto *grade = dlg.findChild<DataGrid *>(QStringLiteral("DBGrid1"));
    QStringList titulos;
    for (int c = 0; c < grade->model()->columnCount(); ++c)
        titulos << grade->model()->headerData(c, Qt::Horizontal).toString().toLower();
    QVERIFY2(titulos.contains(QStringLiteral("name")), qPrintable(titulos.join(',')));
    QVERIFY2(!titulos.contains(QStringLiteral("password")), qPrintable(titulos.join(',')));

    mivo::RecordSet *donos = conjuntos.qrPesOwners;
    TfrmPesquisa dlgDonos;
    QVERIFY(abrir(dlgDonos, QStringLiteral("select * from owner limit 1"), donos,
        QStringLiteral(" Usuários")));
    grade = dlgDonos.findChild<DataGrid *>(QStringLiteral("DBGrid1"));
    for (int c = 0; c < grade->model()->columnCount(); ++c) {
        const QString titulo = grade->model()->headerData(c, Qt::Horizontal).toString().toLower();
        QVERIFY(titulo != QLatin1String("password") && titulo != QLatin1String("device_token"));
    }
}

void TstPesquisa::columnsFitTheirTexts()
{
    // A statement naming a few columns: the record set's other fields stay empty in every
    // row and are not offered; each shown column fits its texts or half the grid, and
    // together they fill the grid.
    mivo::RecordSet *restaurantes = conjuntos.qrPesRestaurante;
    TfrmPesquisa dlg;
    dlg.resize(700, 400);
    QVERIFY(abrir(dlg, QStringLiteral("select name, address, id from restaurant order by name"),
        restaurantes, QStringLiteral(" Restaurante")));
    QVERIFY(restaurantes->recordCount() > 0);
    auto *grade = dlg.findChild<DataGrid *>(QStringLiteral("DBGrid1"));
    QStringList titulos;
    for (int c = 0; c < grade->model()->columnCount(); ++c)
        titulos << grade->model()->headerData(c, Qt::Horizontal).toString().toLower();
    QCOMPARE(titulos,
        (QStringList { QStringLiteral("name"), QStringLiteral("address"), QStringLiteral("id") }));

    const int metade = grade->viewport()->width() / 2;
    int total = 0;
    for (int c = 0; c < titulos.size(); ++c) {
        int maisLargo = 0;
        for (int r = 0; r < qMin(grade->model()->rowCount(), 200); ++r)
            maisLargo = qMax(maisLargo,
                grade->fontMetrics().horizontalAdvance(
                    grade->model()->index(r, c).data().toString()));
        QVERIFY2(grade->columnWidth(c) >= qMin(maisLargo, metade),
            qPrintable(QStringLiteral("%1: %2 < %3")
                           .arg(titulos[c])
                           .arg(grade->columnWidth(c))
                           .arg(maisLargo)));
        total += grade->columnWidth(c);
    }
    QVERIFY(grade->columnWidth(0) >= 200);
    QVERIFY(total >= grade->viewport()->width());
}

void TstPesquisa::choosing_data()
{
    QTest::addColumn<QString>("como");
    QTest::addColumn<int>("resultado");

    QTest::newRow("OK button") << QStringLiteral("ok") << int(QDialog::Accepted);
    QTest::newRow("Enter, the default button") << QStringLiteral("enter") << int(QDialog::Accepted);
    QTest::newRow("Cancelar") << QStringLiteral("cancelar") << int(QDialog::Rejected);
    QTest::newRow("Esc") << QStringLiteral("esc") << int(QDialog::Rejected);
    QTest::newRow("closing the window") << QStringLiteral("fechar") << int(QDialog::Rejected);
}

void TstPesquisa::choosing()
{
    QFETCH(QString, como);
    QFETCH(int, resultado);

    mivo::RecordSet *cidades = conjuntos.qrCities;
    cidades->setIndexFieldNames(QStringLiteral("name"));
    TfrmPesquisa dlg;
    QVERIFY(abrir(dlg, nossasCidades(), cidades));
    auto *ok = dlg.findChild<QPushButton *>(QStringLiteral("btOK"));
    auto *cancelar = dlg.findChild<QPushButton *>(QStringLiteral("btCancelar"));
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QCOMPARE(cancelar->text(), QStringLiteral("Cancelar"));
    QVERIFY(ok->isDefault());
    auto *grade = dlg.findChild<DataGrid *>(QStringLiteral("DBGrid1"));
    grade->setFocus();
    QTest::keyClick(grade, Qt::Key_Down); // the arrow keys move the choice
    QTest::keyClick(grade, Qt::Key_Down);
    QCOMPARE(cidades->recNo(), 2);

    if (como == QLatin1String("ok"))
        ok->click();
    else if (como == QLatin1String("enter"))
        QTest::keyClick(grade, Qt::Key_Return);
    else if (como == QLatin1String("cancelar"))
        cancelar->click();
    else if (como == QLatin1String("esc"))
        QTest::keyClick(grade, Qt::Key_Escape);
    else
        dlg.close();
    QVERIFY(dlg.isHidden());
    QCOMPARE(dlg.result(), resultado);
    QCOMPARE(nomeAtual(cidades), QStringLiteral("Belem Teste"));
}

void TstPesquisa::doubleClickReturnsThatRow()
{
    mivo::RecordSet *cidades = conjuntos.qrCities;
    cidades->setIndexFieldNames(QStringLiteral("name"));
    TfrmPesquisa dlg;
    QVERIFY(abrir(dlg, nossasCidades(), cidades));
    auto *grade = dlg.findChild<DataGrid *>(QStringLiteral("DBGrid1"));
    const QModelIndex alvo = grade->model()->index(4, 1);
    const QPoint ponto = grade->visualRect(alvo).center();
    QTest::mouseDClick(grade->viewport(), Qt::LeftButton, {}, ponto);
    QVERIFY(dlg.isHidden());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(cidades->recNo(), 4);
    QCOMPARE(nomeAtual(cidades), QStringLiteral("Sapiranga Teste"));
}

QTEST_MAIN(TstPesquisa)
#include "tst_pesquisa.moc"
