// The picture search dialog: the search text as it reaches the server (scripted
// connector), and against the test stack a name shared by two restaurants listed twice,
// each row previewing its own picture, a missing picture leaving the preview empty.

#include "fakeconnector.h"
#include "programhost.h"
#include "scriptedprompts.h"
#include "teststack.h"

#include "untPesquisaImagens.h"

#include "recordset.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using mivo::test::adminText;

namespace
{

// A name used only by this test, so the delete statements remove only the rows it inserted.
const QString marca = QStringLiteral("ZZ Refri Teste Imagem");

} // namespace

class TstPesquisaImg final : public QObject
{
    Q_OBJECT

private slots:
    void listarBuildsTheSearch();
    void sharedNameListsBoth();

private:
    // Confirmations are recorded instead of shown; the texts collect in confirmations, which
    // listarBuildsTheSearch compares.
    std::unique_ptr<mivo::test::ProgramHost> iniciar(mivo::test::ProgramHost::Backend backend)
    {
        return mivo::test::ProgramHost::started(
            mivo::test::ProgramHost::Confirmations::Recorded, backend);
    }
};

void TstPesquisaImg::listarBuildsTheSearch()
{
    mivo::test::ScriptedPrompts prompts;
    auto programa = iniciar(mivo::test::ProgramHost::Backend::Fake);
    QVERIFY(programa);
    // The pattern is a regular expression, hence the escaped parentheses. Any posted select that
    // contains it is answered with this one row.
    programa->fake().answer(QStringLiteral("upper\\(name\\) like"),
        "[{\"id\":\"P1\",\"name\":\"Suco\",\"img\":\"7E57-A.jpg\"}]");
    TfrmPesquisaImg dialogo;
    dialogo.Assunto = QStringLiteral(" Produtos");
    dialogo.TextoSQL = QStringLiteral("select id, name, img from products where upper(name) like "
                                      "'%SUCO%'");
    dialogo.show();
    // Listing is done by a timer after show, so the count is polled.
    QTRY_COMPARE(dialogo.Destino->recordCount(), 1);
    // The picture server cannot be reached: no preview rather than another row's.
    QVERIFY(dialogo.imagem().isNull());

    auto *campo = dialogo.findChild<QLineEdit *>(QStringLiteral("Edit1"));
    campo->setFocus();
    // Typed in lower case: the field keeps its text upper-cased.
    QTest::keyClicks(campo, QStringLiteral("d'agua"));
    QCOMPARE(campo->text(), QStringLiteral("D'AGUA"));
    // Counts the posts made so far, so the check below sees exactly the one that Enter causes.
    const int antes = programa->fake().posted.size();
    QTest::keyClick(campo, Qt::Key_Return);
    QVERIFY(dialogo.isVisible()); // Enter lists, it does not close
    QTRY_COMPARE(programa->fake().posted.size(), antes + 1);
    QCOMPARE(programa->fake().posted.last(),
        QStringLiteral("select id, name, img from products where upper(name) like '%D''AGUA%'"));

    // A blank search asks for a description and never starts the load timer.
    campo->setText(QStringLiteral("   "));
    dialogo.findChild<QToolButton *>(QStringLiteral("SpeedButton1"))->click();
    QCOMPARE(programa->confirmations, QStringList { QStringLiteral("Informe uma descrição") });
    QVERIFY(!dialogo.tmLoad()->isActive());
}

void TstPesquisaImg::sharedNameListsBoth()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("MIVO_TEST_STACK"), "needs the test stack");
    // Takes an existing product's picture name, so only the first inserted row has a file the
    // server can give; the second names a file that does not exist.
    const QString imagem = adminText(
        QStringLiteral("select img from products where name = 'Coca-Cola Lata 350ml' limit 1"));
    const QStringList restaurantes
        = adminText(QStringLiteral("select id from restaurant order by name limit 2"))
              .split(QLatin1Char('\n'));
    QCOMPARE(restaurantes.size(), 2);
    // Removes rows left from a run that stopped before its final delete, so the listing finds
    // exactly two.
    adminText(QStringLiteral("delete from products where name = '%1'").arg(marca));
    adminText(QStringLiteral("insert into products (id, restaurant_id, name, img) values "
                             "('7E57-IMG-1', '%1', '%3', '%4'), ('7E57-IMG-2', '%2', '%3', "
                             "'7E57-nao-existe.jpg')")
                  .arg(restaurantes.at(0), restaurantes.at(1), marca, imagem));

    mivo::test::ScriptedPrompts prompts;
    auto programa = iniciar(mivo::test::ProgramHost::Backend::Stack);
    QVERIFY(programa);
    TfrmPesquisaImg dialogo;
    dialogo.Assunto = QStringLiteral(" Produtos");
    dialogo.TextoSQL
        = QStringLiteral("select id, name, img from products where upper(name) like '%REFRI TESTE "
                         "IMAGEM%'");
    dialogo.show();
    QTRY_COMPARE(dialogo.Destino->recordCount(), 2);
    QVERIFY(!dialogo.tmLoad()->isActive());
    // Going back to IMG-1 after IMG-2 shows that the preview returns after being emptied.
    for (const QString &id : { QStringLiteral("7E57-IMG-1"), QStringLiteral("7E57-IMG-2"),
             QStringLiteral("7E57-IMG-1") }) {
        QVERIFY(dialogo.Destino->locate(QStringLiteral("id"), id));
        const bool temImagem = id.endsWith(QLatin1Char('1'));
        QCOMPARE(!dialogo.imagem().isNull(), temImagem);
        QCOMPARE(
            dialogo.findChild<QLabel *>(QStringLiteral("Image1"))->pixmap().isNull(), !temImagem);
    }
    // A missing picture raises no message; it only leaves the preview empty.
    QVERIFY(prompts.messages.isEmpty());
    adminText(QStringLiteral("delete from products where name = '%1'").arg(marca));
}

QTEST_MAIN(TstPesquisaImg)
#include "tst_pesquisaimg.moc"
