// Opening and closing restaurants against the test stack: the state shown on a click, the
// switch storing today's date or null, the re-read that keeps the restaurant current, the
// switch refusing to act on a row that was not clicked, and the partner's reduced window.

#include "ambientepedidos.h"

#include "datagrid.h"
#include "toggleswitch.h"
#include "untFechaRestaurantes.h"

#include "recordset.h"
#include "scriptedprompts.h"
#include "session.h"
#include "untAguarde.h"
#include "untDM.h"

#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QtTest>

using mivo::test::adminSql;
using pedidos::test::um;

namespace
{

// The city id goes both into the inserted rows and into the partner's restricted session.
const QString Cidade = QStringLiteral("TSTFEC-CID");
const QString NomeCidade = QStringLiteral("Cidade Teste Fechar");

// Looks the record set up by object name in the open window each time, and returns nullptr while
// no such window is open.
mivo::RecordSet *restaurantes()
{
    auto *janela = frmPrincipal->janela<TfrmFecharRestaurantes>();
    return janela ? janela->findChild<mivo::RecordSet *>(QStringLiteral("qrRestaurant")) : nullptr;
}

// Same YYYY-MM-DD form that fechadoNoBanco gives for a stored date.
QString hojeIso()
{
    return QDate::currentDate().toString(Qt::ISODate);
}

} // namespace

class TstFecharRestaurantes final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void janela();
    void estadoAoClicar_data();
    void estadoAoClicar();
    void interruptorGravaHojeOuNulo();
    void interruptorSemCliqueNaGrade();
    void restaurantesDeMesmoNome();
    void parceiroVeSoSuaCidade();

private:
    void abrir(bool restrito);
    void listar();
    void clicarLinha(int linha);
    int linhaDe(const QString &nome) const;
    QString fechadoNoBanco(const QString &id) const;
    // These accessors expect abrir to have set m_janela; each call looks the control up by object
    // name.
    QString estado() const { return controle<QLabel>("lbEstado")->text(); }
    QString nome() const { return controle<QLabel>("lbNome")->text(); }
    ToggleSwitch *chave() const { return controle<ToggleSwitch>("swAberto"); }
    DataGrid *grade() const { return controle<DataGrid>("DBGrid1"); }
    template <class T> T *controle(const char *nome) const
    {
        return m_janela->findChild<T *>(QString::fromLatin1(nome));
    }

    mivo::test::ScriptedPrompts m_prompts;
    mivo::test::ProgramHost m_programa;
    // Becomes null once the window is deleted, which is what cleanup waits for.
    QPointer<TfrmFecharRestaurantes> m_janela;
};

void TstFecharRestaurantes::initTestCase()
{
    QString erro;
    QVERIFY2(!mivo::test::stackValue(QStringLiteral("MIVO_DB_SOCKET")).isEmpty(),
        "needs the test stack");
    QVERIFY2(pedidos::test::montarPrograma(m_programa, &erro), qPrintable(erro));
    // Clears leftover TSTFEC rows first, so the city insert below does not collide with them.
    cleanupTestCase();
    adminSql(QStringLiteral("insert into cities (id, name, cep, enabled) values "
                            "('TSTFEC-CID', 'Cidade Teste Fechar', 63999100, 1);"));
}

void TstFecharRestaurantes::init()
{
    // Names in the order the grid lists them; two of the same name.
    const QDate hoje = QDate::currentDate();
    // Runs before every test, so each one starts from the same five rows: R1 closed today, R2
    // closed yesterday, and R3 to R5 never closed. R4 and R5 share a name.
    adminSql(QStringLiteral("delete from restaurant where id like 'TSTFEC-R%';\n"
                            "insert into restaurant (id, name, city_id, closed) values\n"
                            " ('TSTFEC-R1', 'Fechar A Hoje', 'TSTFEC-CID', '%1'),\n"
                            " ('TSTFEC-R2', 'Fechar B Ontem', 'TSTFEC-CID', '%2'),\n"
                            " ('TSTFEC-R3', 'Fechar C Nulo', 'TSTFEC-CID', NULL),\n"
                            " ('TSTFEC-R4', 'Fechar D Gemeo', 'TSTFEC-CID', NULL),\n"
                            " ('TSTFEC-R5', 'Fechar D Gemeo', 'TSTFEC-CID', NULL);")
                 .arg(hoje.toString(Qt::ISODate), hoje.addDays(-1).toString(Qt::ISODate)));
}

void TstFecharRestaurantes::cleanup()
{
    // Closes the subwindow and waits until the form is deleted, so the next abrir gets a new
    // window instead of the old one. The session is then reset for the next test.
    if (m_janela) {
        if (QMdiSubWindow *sub = frmPrincipal->subjanela(m_janela))
            sub->close();
        QTRY_VERIFY(m_janela.isNull());
        QCOMPARE(frmPrincipal->janela<TfrmFecharRestaurantes>(), nullptr);
    }
    mivo::session().setRestricted(false);
    mivo::session().setCity(QStringLiteral("NOCITY"), QString(), QString());
    m_prompts.clear();
}

void TstFecharRestaurantes::cleanupTestCase()
{
    adminSql(QStringLiteral("delete from restaurant where id like 'TSTFEC-%';\n"
                            "delete from cities where id like 'TSTFEC-%';"));
}

// ---- helpers

void TstFecharRestaurantes::abrir(bool restrito)
{
    // The session is set before the window opens because its first load reads it; a restricted
    // partner is listed at once.
    mivo::session().setRestricted(restrito);
    mivo::session().setCity(restrito ? Cidade : QStringLiteral("NOCITY"), QString(), QString());
    m_janela = frmPrincipal->abrirJanela<TfrmFecharRestaurantes>();
    QVERIFY(m_janela);
    // The first load has finished once its timer stops.
    QTRY_VERIFY(!m_janela->tmLoad()->isActive());
}

void TstFecharRestaurantes::listar()
{
    auto *cidade = controle<QComboBox>("cbCidade");
    cidade->setFocus();
    // Selects the old text first, so the typed name replaces it instead of being appended.
    cidade->lineEdit()->selectAll();
    QTest::keyClicks(cidade->lineEdit(), NomeCidade);
    QCOMPARE(m_janela->CidadeEscolhida(), Cidade);
    controle<QPushButton>("btListar")->click();
    // All five rows inserted by init belong to the test city.
    QCOMPARE(restaurantes()->recordCount(), 5);
}

int TstFecharRestaurantes::linhaDe(const QString &nome) const
{
    // Returns the first row with that name, or -1 if none; for the two twins this is always the
    // upper one.
    const int campo = restaurantes()->fieldIndex(QStringLiteral("name"));
    for (int linha = 0; linha < restaurantes()->recordCount(); ++linha)
        if (restaurantes()->textAt(linha, campo) == nome)
            return linha;
    return -1;
}

void TstFecharRestaurantes::clicarLinha(int linha)
{
    QVERIFY(linha >= 0);
    const QModelIndex indice = grade()->model()->index(linha, 0);
    // A real mouse click on the row's cell: the window reacts to clicks, whereas keyboard moves
    // change only the current record.
    QTest::mouseClick(
        grade()->viewport(), Qt::LeftButton, {}, grade()->visualRect(indice).center());
    QCOMPARE(restaurantes()->recNo(), linha);
}

QString TstFecharRestaurantes::fechadoNoBanco(const QString &id) const
{
    // A NULL date comes back as the text NULL, which um turns into an empty string; other dates
    // are YYYY-MM-DD.
    return um(QStringLiteral("select ifnull(date_format(closed, '%Y-%m-%d'), 'NULL') "
                             "from restaurant where id = '")
        + id + QLatin1Char('\''));
}

// ---- tests

void TstFecharRestaurantes::janela()
{
    abrir(false);
    QCOMPARE(m_janela->windowTitle(), QStringLiteral("Mivo - Fechar restaurantes"));
    QCOMPARE(controle<QLabel>("Panel1")->text(), QStringLiteral("  : : Fechar restaurantes"));
    QCOMPARE(controle<QLabel>("Panel3")->text(), QStringLiteral("  : : Escolha a cidade"));
    QCOMPARE(controle<QLabel>("Panel4")->text(), QStringLiteral("  : : Click no restaurante"));
    QVERIFY(controle<QComboBox>("cbCidade")->isVisible());
    QCOMPARE(controle<QPushButton>("btListar")->text(), QStringLiteral("Listar"));
    // Before any row is clicked, the switch is off.
    QVERIFY(!chave()->ligado());
    // The chooser offers the served cities read by the first load.
    QVERIFY(controle<QComboBox>("cbCidade")->findText(NomeCidade) >= 0);
    QCOMPARE(controle<QComboBox>("cbCidade")->currentText(), QString());
    listar();
    QCOMPARE(grade()->model()->columnCount(), 1);
    QCOMPARE(grade()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nome"));
    QCOMPARE(grade()->columnWidth(0), 326);
    QCOMPARE(grade()->palette().color(QPalette::Base), QColor(215, 230, 240));
    // No keys of its own: Esc leaves it open.
    QTest::keyClick(grade(), Qt::Key_Escape);
    QVERIFY(m_janela && m_janela->isVisible());
    // A text that names no city lists nothing.
    controle<QComboBox>("cbCidade")->setEditText(QStringLiteral("Cidade Que Não Existe"));
    QCOMPARE(m_janela->CidadeEscolhida(), QString());
    controle<QPushButton>("btListar")->click();
    QCOMPARE(restaurantes()->recordCount(), 0);
}

void TstFecharRestaurantes::estadoAoClicar_data()
{
    QTest::addColumn<QString>("restaurante");
    QTest::addColumn<bool>("aberto");
    // A date before today counts as open, and so does no date at all; only a date of today counts
    // as closed.
    QTest::newRow("closed today") << QStringLiteral("Fechar A Hoje") << false;
    QTest::newRow("closed yesterday") << QStringLiteral("Fechar B Ontem") << true;
    QTest::newRow("never closed") << QStringLiteral("Fechar C Nulo") << true;
}

void TstFecharRestaurantes::estadoAoClicar()
{
    QFETCH(QString, restaurante);
    QFETCH(bool, aberto);
    abrir(false);
    listar();
    // Start from the opposite position, so the click is what sets it.
    chave()->setLigado(!aberto);
    // Stored dates taken before the click, to prove the click writes nothing.
    const QMap<QString, QString> antes
        = { { QStringLiteral("TSTFEC-R1"), fechadoNoBanco(QStringLiteral("TSTFEC-R1")) },
              { QStringLiteral("TSTFEC-R2"), fechadoNoBanco(QStringLiteral("TSTFEC-R2")) },
              { QStringLiteral("TSTFEC-R3"), fechadoNoBanco(QStringLiteral("TSTFEC-R3")) } };
    clicarLinha(linhaDe(restaurante));
    QCOMPARE(nome(), restaurante);
    QCOMPARE(chave()->ligado(), aberto);
    QCOMPARE(estado(), aberto ? QStringLiteral("Aberto") : QStringLiteral("Fechado"));
    // Setting the switch from a click stores nothing.
    for (auto it = antes.cbegin(); it != antes.cend(); ++it)
        QCOMPARE(fechadoNoBanco(it.key()), it.value());
}

void TstFecharRestaurantes::interruptorGravaHojeOuNulo()
{
    abrir(false);
    listar();
    // Closed today: the switch opens it (null), then closes it again (today).
    clicarLinha(linhaDe(QStringLiteral("Fechar A Hoje")));
    // A click on the switch both flips it and stores the change.
    QTest::mouseClick(chave(), Qt::LeftButton);
    QCOMPARE(fechadoNoBanco(QStringLiteral("TSTFEC-R1")), QString());
    QCOMPARE(estado(), QStringLiteral("Aberto"));
    QCOMPARE(frmAguarde->texto(), QStringLiteral("Restaurante Aberto"));
    // Read again; the same restaurant is current and shows the stored state.
    QCOMPARE(restaurantes()->asString(QStringLiteral("id")), QStringLiteral("TSTFEC-R1"));
    QVERIFY(restaurantes()->isNull(QStringLiteral("closed")));

    QTest::mouseClick(chave(), Qt::LeftButton);
    QCOMPARE(fechadoNoBanco(QStringLiteral("TSTFEC-R1")), hojeIso());
    QCOMPARE(estado(), QStringLiteral("Fechado"));
    QCOMPARE(frmAguarde->texto(), QStringLiteral("Restaurante Fechado"));
    QCOMPARE(restaurantes()->asString(QStringLiteral("id")), QStringLiteral("TSTFEC-R1"));
    // The record set shows the date as dd/MM/yyyy, while the database holds it as ISO.
    QCOMPARE(restaurantes()->asString(QStringLiteral("closed")),
        QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));

    // Closed on an earlier day counts as open: the switch closes it for today.
    clicarLinha(linhaDe(QStringLiteral("Fechar B Ontem")));
    QVERIFY(chave()->ligado());
    QTest::mouseClick(chave(), Qt::LeftButton);
    QCOMPARE(fechadoNoBanco(QStringLiteral("TSTFEC-R2")), hojeIso());
    QCOMPARE(restaurantes()->asString(QStringLiteral("id")), QStringLiteral("TSTFEC-R2"));
    QVERIFY(m_prompts.messages.isEmpty());
}

void TstFecharRestaurantes::interruptorSemCliqueNaGrade()
{
    abrir(false);
    listar();
    // Nothing clicked yet: the switch flips but stores nothing.
    QTest::mouseClick(chave(), Qt::LeftButton);
    QCOMPARE(estado(), QStringLiteral("Clique no restaurante"));
    QVERIFY(chave()->ligado());
    // The unclicked switch left R1 closed today and R3 with no date.
    QCOMPARE(fechadoNoBanco(QStringLiteral("TSTFEC-R1")), hojeIso());
    QCOMPARE(fechadoNoBanco(QStringLiteral("TSTFEC-R3")), QString());

    // Moving with the keyboard changes neither the name nor the switch; the switch then
    // refuses to act on the row it did not show.
    clicarLinha(linhaDe(QStringLiteral("Fechar B Ontem")));
    const bool posicao = chave()->ligado();
    grade()->setFocus();
    // The down arrow moves the current record from B to C, while the label still shows B.
    QTest::keyClick(grade(), Qt::Key_Down);
    QCOMPARE(restaurantes()->asString(QStringLiteral("name")), QStringLiteral("Fechar C Nulo"));
    QCOMPARE(nome(), QStringLiteral("Fechar B Ontem"));
    QCOMPARE(chave()->ligado(), posicao);
    QTest::mouseClick(chave(), Qt::LeftButton);
    QCOMPARE(estado(), QStringLiteral("Clique no restaurante"));
    // The refusal leaves R2 at yesterday's date and R3 with no date.
    QCOMPARE(fechadoNoBanco(QStringLiteral("TSTFEC-R2")),
        QDate::currentDate().addDays(-1).toString(Qt::ISODate));
    QCOMPARE(fechadoNoBanco(QStringLiteral("TSTFEC-R3")), QString());
}

void TstFecharRestaurantes::restaurantesDeMesmoNome()
{
    abrir(false);
    listar();
    const int primeiro = linhaDe(QStringLiteral("Fechar D Gemeo"));
    // linhaDe gives the upper twin, so +1 is the lower one. Which id it holds depends on the
    // grid's order, so the id is read back rather than assumed.
    clicarLinha(primeiro + 1);
    const QString segundo = restaurantes()->asString(QStringLiteral("id"));
    const QString outro = segundo == QLatin1String("TSTFEC-R4") ? QStringLiteral("TSTFEC-R5")
                                                                : QStringLiteral("TSTFEC-R4");
    QTest::mouseClick(chave(), Qt::LeftButton);
    // The clicked one is closed; after the re-read the first of that name is current.
    QCOMPARE(fechadoNoBanco(segundo), hojeIso());
    QCOMPARE(fechadoNoBanco(outro), QString());
    // After the re-read, the current row is the upper twin, not the one that was closed.
    QCOMPARE(restaurantes()->recNo(), primeiro);
    // Its twin was never clicked: the switch will not change it.
    QTest::mouseClick(chave(), Qt::LeftButton);
    QCOMPARE(estado(), QStringLiteral("Clique no restaurante"));
    QCOMPARE(fechadoNoBanco(outro), QString());
    QCOMPARE(fechadoNoBanco(segundo), hojeIso());
}

void TstFecharRestaurantes::parceiroVeSoSuaCidade()
{
    abrir(true);
    // No empty city band above the list.
    QVERIFY(!controle<QFrame>("Panel2")->isVisible());
    QVERIFY(!controle<QComboBox>("cbCidade")->isVisible());
    QVERIFY(!controle<QPushButton>("btListar")->isVisible());
    // The first load lists the partner's city at once.
    QCOMPARE(restaurantes()->recordCount(), 5);
    const int campo = restaurantes()->fieldIndex(QStringLiteral("city_id"));
    // Every row listed belongs to the partner's city.
    for (int linha = 0; linha < restaurantes()->recordCount(); ++linha)
        QCOMPARE(restaurantes()->textAt(linha, campo), Cidade);

    clicarLinha(linhaDe(QStringLiteral("Fechar C Nulo")));
    QTest::mouseClick(chave(), Qt::LeftButton);
    QCOMPARE(fechadoNoBanco(QStringLiteral("TSTFEC-R3")), hojeIso());
    QCOMPARE(estado(), QStringLiteral("Fechado"));
    // After closing and the re-read, all five rows are still listed and the closed restaurant is
    // current.
    QCOMPARE(restaurantes()->recordCount(), 5);
    QCOMPARE(restaurantes()->asString(QStringLiteral("id")), QStringLiteral("TSTFEC-R3"));
}

QTEST_MAIN(TstFecharRestaurantes)
#include "tst_fecharrestaurantes.moc"
