/*
 * The base of the register forms, which carries a form between browse, insert and change modes.
 * iniciarCadastro stores the Config, starts the window's deferred list load, wires the command
 * buttons to their slots and puts the fields in their browse state. New and Change flip the speed
 * buttons and editable fields. Store checks the required fields and validarGravacao, then runs
 * gravar. Cancel, or a successful Store, flips them back through voltarNavegacao. The mode lives
 * in a static map keyed by class name, so all open windows of one form class share it. Lookups
 * added with adicionarPesquisa fill a field's text and keep the chosen id in the field's
 * "idEscolhido" property.
 */
#include "cadastrobase.h"

#include "numberedit.h"
#include "untPesquisa.h"

#include "helpers.h"
#include "prompts.h"
#include "recordset.h"
#include "untDM.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabBar>
#include <QThread>
#include <QToolButton>

namespace
{

// One mode per form class, kept for the whole run.
QHash<QString, TfrmCadastro::EditMode> &modes()
{
    // A function-local static, built on the first call and never emptied; the key is the
    // metaObject class name, so each subclass has its own entry.
    static QHash<QString, TfrmCadastro::EditMode> byClass;
    return byClass;
}

// Line edits that belong to composite widgets (spin boxes, combo boxes) are not fields.
bool ehLinhaPropria(const QObject *controle)
{
    // Anything that is not a QLineEdit gives false, so callers may static_cast to QLineEdit after
    // a true result.
    auto *linha = qobject_cast<const QLineEdit *>(controle);
    if (!linha)
        return false;
    const QObject *pai = linha->parent();
    return !qobject_cast<const QAbstractSpinBox *>(pai) && !qobject_cast<const QComboBox *>(pai);
}

bool ehPosicaoDeEntrada(QChar c)
{
    // These are the QLineEdit input-mask characters that take a typed character; every other mask
    // character is shown as a literal.
    return QStringLiteral("AaNnXx90DdHhBb#").contains(c);
}

// The mask proper and its blank character, from QLineEdit::inputMask() ("99/99/9999; ").
QString mascaraSemBranco(const QLineEdit *campo, QChar *branco)
{
    // Example: "99/99/9999; " has its last ';' at 10, preceded by '9', so the blank becomes the '
    // ' at 11 and the mask becomes "99/99/9999". A ';' that ends the mask keeps the blank at ' '.
    // A ';' escaped with a backslash is a literal, so the mask stays whole.
    QString mascara = campo->inputMask();
    *branco = QLatin1Char(' ');
    const qsizetype pv = mascara.lastIndexOf(QLatin1Char(';'));
    if (pv >= 0 && (pv == 0 || mascara.at(pv - 1) != QLatin1Char('\\'))) {
        if (pv + 1 < mascara.size())
            *branco = mascara.at(pv + 1);
        mascara.truncate(pv);
    }
    return mascara;
}

} // namespace

TfrmCadastro::TfrmCadastro(QWidget *parent)
    : MdiChild(parent)
{
}

TfrmCadastro::~TfrmCadastro() = default;

void TfrmCadastro::iniciarCadastro(const Config &config)
{
    m_config = config;
    // Hands the list, its statement, the wait text and the delay to MdiChild's deferred load.
    startWindow({ config.lista, config.sqlLista, config.textoAguarde, config.atrasoCarga });

    // connectButton does nothing for a name the form lacks, so any command button may be absent.
    connectButton("btNovo", &TfrmCadastro::btNovoClick);
    connectButton("btPesquisar", &TfrmCadastro::btPesquisarClick);
    connectButton("btAlterar", &TfrmCadastro::btAlterarClick);
    connectButton("btGravar", &TfrmCadastro::btGravarClick);
    connectButton("btCancelar", &TfrmCadastro::btCancelarClick);

    // Browse state: fields read-only (check boxes disabled in the extended variant).
    for (QWidget *w : camposEmOrdem()) {
        // Every QLineEdit of its own starts read-only in both variants. Check boxes are disabled
        // only in Estendida; in Basica they stay live.
        if (auto *linha = qobject_cast<QLineEdit *>(w); linha && ehLinhaPropria(linha))
            linha->setReadOnly(true);
        else if (auto *caixa = qobject_cast<QCheckBox *>(w);
                 caixa && m_config.variante == Variante::Estendida)
            caixa->setEnabled(false);
    }
}

void TfrmCadastro::connectButton(const char *name, void (TfrmCadastro::*slot)())
{
    if (QToolButton *b = botao(name))
        connect(b, &QAbstractButton::clicked, this, [this, slot] { (this->*slot)(); });
}

QToolButton *TfrmCadastro::botao(const char *nome) const
{
    // findChild searches all descendants and returns the first match by object name, or nullptr.
    return findChild<QToolButton *>(QString::fromLatin1(nome));
}

// ---- mode

TfrmCadastro::EditMode TfrmCadastro::ModoEdicao() const
{
    // A class that never set a mode reads Browse.
    return modes().value(QString::fromLatin1(metaObject()->className()), EditMode::Browse);
}

void TfrmCadastro::setModoEdicao(EditMode modo)
{
    modes().insert(QString::fromLatin1(metaObject()->className()), modo);
}

// ---- controls

int TfrmCadastro::tag(const QObject *controle)
{
    // A missing property is an invalid QVariant, and toInt gives 0, so an untagged control counts
    // as optional and editable.
    return controle->property("tag").toInt();
}

QString TfrmCadastro::hint(const QWidget *controle)
{
    const QVariant h = controle->property("hint");
    // A "hint" property that is present but empty still wins over the tool tip.
    return h.isValid() ? h.toString() : controle->toolTip();
}

bool TfrmCadastro::ehEditSimples(const QObject *controle)
{
    // Plain and masked edits differ only in whether inputMask is empty; a NumberEdit is neither.
    return ehLinhaPropria(controle) && !qobject_cast<const NumberEdit *>(controle)
        && static_cast<const QLineEdit *>(controle)->inputMask().isEmpty();
}

bool TfrmCadastro::ehMascara(const QObject *controle)
{
    return ehLinhaPropria(controle) && !qobject_cast<const NumberEdit *>(controle)
        && !static_cast<const QLineEdit *>(controle)->inputMask().isEmpty();
}

bool TfrmCadastro::ehNumerico(const QObject *controle)
{
    return qobject_cast<const NumberEdit *>(controle) != nullptr;
}

QString TfrmCadastro::textoMascara(const QLineEdit *campo)
{
    const QVariant manter = campo->property("manterLiterais");
    // The literals are stripped only when manterLiterais is present and false and the edit has a
    // mask; in every other case text() is returned unchanged.
    if (!manter.isValid() || manter.toBool() || campo->inputMask().isEmpty())
        return campo->text();
    QChar branco;
    const QString mascara = mascaraSemBranco(campo, &branco);
    const QString mostrado = campo->displayText();
    QString digitado;
    qsizetype pos = 0;
    // Walks the mask and displayText side by side. Case modifiers take no display position. Input
    // positions still holding the blank are dropped. Example: mask "(99)99999-9999" showing
    // "(88)99999-1234" gives "88999991234". An untouched edit gives "", which CamposObrigatorios
    // treats as missing.
    for (qsizetype i = 0; i < mascara.size() && pos < mostrado.size(); ++i) {
        const QChar c = mascara.at(i);
        if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('!'))
            continue;
        if (c == QLatin1Char('\\')) {
            // Together with the loop's ++i this passes over both the backslash and the escaped
            // character, which fills one display position.
            ++i; // the next character is a literal
            ++pos;
            continue;
        }
        if (ehPosicaoDeEntrada(c) && mostrado.at(pos) != branco)
            digitado += mostrado.at(pos);
        ++pos;
    }
    return digitado;
}

void TfrmCadastro::setTextoMascara(QLineEdit *campo, const QString &texto)
{
    // QLineEdit fills the mask from the typed characters alone as well as from a text
    // that carries the literals.
    campo->setText(texto);
}

QList<QWidget *> TfrmCadastro::camposEmOrdem() const
{
    // findChildren walks depth first in children order, which is the order uic created
    // the widgets in, i.e. the order of the .ui file.
    QList<QWidget *> todos = findChildren<QWidget *>();
    // With no ordemCampos the plain findChildren order is used.
    if (m_config.ordemCampos.isEmpty())
        return todos;
    QList<QWidget *> ordenados;
    // Named widgets come first, in the listed order; a name with no widget is skipped, and with
    // duplicate object names only the first is taken. All other widgets follow in their original
    // order.
    for (const QString &nome : m_config.ordemCampos) {
        for (QWidget *w : std::as_const(todos)) {
            if (w->objectName() == nome) {
                ordenados << w;
                break;
            }
        }
    }
    for (QWidget *w : std::as_const(todos))
        if (!ordenados.contains(w))
            ordenados << w;
    return ordenados;
}

QList<QToolButton *> TfrmCadastro::botoesRapidos() const
{
    QList<QToolButton *> lista;
    for (QToolButton *b : findChildren<QToolButton *>()) {
        const QString nome = b->objectName();
        // Unnamed buttons, Qt's internal "qt_" buttons and a tab bar's scroll arrows are never
        // toggled.
        if (nome.isEmpty() || nome.startsWith(QLatin1String("qt_"))
            || qobject_cast<QTabBar *>(b->parent()))
            continue;
        const QVariant alternar = b->property("alternar");
        // A button without the "alternar" property is toggled; only an explicit false leaves it
        // out.
        if (alternar.isValid() && !alternar.toBool())
            continue;
        lista << b;
    }
    return lista;
}

// ---- building blocks

void TfrmCadastro::AlternarBotoes()
{
    // Each button is inverted, not set, so two calls restore the original states, and an unpaired
    // call leaves them inverted.
    for (QToolButton *b : botoesRapidos())
        b->setEnabled(!b->isEnabled());
}

bool TfrmCadastro::alternavel(const QWidget *controle, int tag) const
{
    Q_UNUSED(controle);
    // Tag 2 or more is never flipped, so such a field keeps the read-only state iniciarCadastro
    // gave it.
    return tag < 2;
}

void TfrmCadastro::AlternarEdicao()
{
    const bool estendida = m_config.variante == Variante::Estendida;
    for (QWidget *w : camposEmOrdem()) {
        // Basica flips plain edits only. Estendida also flips masked and numeric edits, and its
        // check boxes flip whatever their tag.
        if (ehEditSimples(w) || (estendida && (ehMascara(w) || ehNumerico(w)))) {
            if (alternavel(w, tag(w))) {
                auto *linha = static_cast<QLineEdit *>(w);
                linha->setReadOnly(!linha->isReadOnly());
            }
        } else if (auto *caixa = qobject_cast<QCheckBox *>(w); caixa && estendida) {
            caixa->setEnabled(!caixa->isEnabled());
        }
    }
}

void TfrmCadastro::LimparCampos()
{
    for (QWidget *w : camposEmOrdem()) {
        // NumberEdit is tested first so it is cleared by its own limpar. A line edit also loses
        // its kept lookup id, so a cleared lookup field carries no stale id.
        if (auto *numero = qobject_cast<NumberEdit *>(w)) {
            numero->limpar();
        } else if (auto *linha = qobject_cast<QLineEdit *>(w); linha && ehLinhaPropria(linha)) {
            linha->clear();
            linha->setProperty("idEscolhido", QVariant());
        } else if (auto *caixa = qobject_cast<QCheckBox *>(w)) {
            caixa->setChecked(false);
        }
    }
}

bool TfrmCadastro::focarSePuder(QWidget *controle)
{
    // Hidden, disabled or unfocusable controls are left alone; the result tells the caller whether
    // focus moved.
    if (!controle->isVisible() || !controle->isEnabled() || controle->focusPolicy() == Qt::NoFocus)
        return false;
    controle->setFocus(Qt::OtherFocusReason);
    return true;
}

bool TfrmCadastro::exigir(QWidget *controle, bool vazio)
{
    if (!vazio)
        return true;
    // The check stops at the first missing field: one message, then focus goes to that field when
    // it can take it.
    mivo::Prompts::instance().message(QStringLiteral("Campo obtigatório: ") + hint(controle));
    focarSePuder(controle);
    return false;
}

bool TfrmCadastro::CamposObrigatorios()
{
    const QList<QWidget *> campos = camposEmOrdem();
    // Basica requires only plain edits tagged exactly 1. Estendida requires every tag above 0, in
    // three passes: plain, then masked, then numeric. A missing plain field is therefore reported
    // before an earlier masked one.
    if (m_config.variante == Variante::Basica) {
        // A blank counts as filled: no trimming.
        for (QWidget *w : campos)
            if (ehEditSimples(w) && tag(w) == 1
                && !exigir(w, static_cast<QLineEdit *>(w)->text().isEmpty()))
                return false;
        return true;
    }
    for (QWidget *w : campos)
        if (ehEditSimples(w) && tag(w) > 0
            && !exigir(w, static_cast<QLineEdit *>(w)->text().isEmpty()))
            return false;
    for (QWidget *w : campos)
        if (ehMascara(w) && tag(w) > 0
            && !exigir(w, textoMascara(static_cast<QLineEdit *>(w)).isEmpty()))
            return false;
    for (QWidget *w : campos)
        if (ehNumerico(w) && tag(w) > 0 && !exigir(w, static_cast<NumberEdit *>(w)->vazio()))
            return false;
    return true;
}

QString TfrmCadastro::NovoID()
{
    return mivo::NovoID();
}

// ---- helpers

QString TfrmCadastro::sqlFormatado(const QString &formato, const QStringList &valores)
{
    QString sql;
    sql.reserve(formato.size() + 16 * valores.size());
    qsizetype proximo = 0;
    // Example: "UPDATE t SET a=%s WHERE id=%s" with {"'x'", "7"} gives "UPDATE t SET a='x' WHERE
    // id=7". Once the values run out, further "%s" and a lone '%' are copied as they are.
    for (qsizetype i = 0; i < formato.size(); ++i) {
        if (formato.at(i) == QLatin1Char('%') && i + 1 < formato.size()
            && formato.at(i + 1) == QLatin1Char('s') && proximo < valores.size()) {
            sql += valores.at(proximo++);
            ++i;
        } else {
            sql += formato.at(i);
        }
    }
    // Checked only in debug builds: every value must have found a "%s".
    Q_ASSERT(proximo == valores.size());
    return sql;
}

bool TfrmCadastro::pesquisar(
    const QString &rotulo, const QString &sql, mivo::RecordSet *destino, const QString &ordem)
{
    if (!destino)
        return false;
    // The order is set on the target before the dialog opens; an empty ordem leaves the target's
    // current order.
    if (!ordem.isEmpty())
        destino->setIndexFieldNames(ordem);
    TfrmPesquisa pesquisa(this);
    pesquisa.Rotulo = rotulo;
    pesquisa.TextoSQL = sql;
    pesquisa.Destino = destino;
    return pesquisa.exec() == QDialog::Accepted;
}

void TfrmCadastro::adicionarPesquisa(const CampoPesquisa &pesquisa)
{
    m_pesquisas << pesquisa;
    if (!pesquisa.botao)
        return;
    // The button starts disabled; AlternarBotoes enables it when it is one of the speed buttons.
    pesquisa.botao->setEnabled(false);
    // The lambda captures its own copy of the CampoPesquisa, so later changes to m_pesquisas do
    // not affect it.
    connect(pesquisa.botao, &QAbstractButton::clicked, this, [this, pesquisa] {
        if (!pesquisa.botao->isEnabled() || !pesquisa.campo)
            return;
        // Without a statement generator the dialog gets an empty statement.
        const QString sql = pesquisa.sql ? pesquisa.sql() : QString();
        if (!pesquisar(pesquisa.rotulo, sql, pesquisa.destino, pesquisa.ordem))
            return;
        // Both the name and the id come from the current record of destino, the row chosen in the
        // dialog.
        pesquisa.campo->setText(pesquisa.destino->asString(pesquisa.campoNome));
        setIdEscolhido(pesquisa.campo, pesquisa.destino->asString(pesquisa.campoId));
    });
}

QString TfrmCadastro::idEscolhido(const QLineEdit *campo)
{
    return campo->property("idEscolhido").toString();
}

void TfrmCadastro::setIdEscolhido(QLineEdit *campo, const QString &id)
{
    campo->setProperty("idEscolhido", id);
}

QString TfrmCadastro::nomeDoId(
    const QString &sql, const QString &id, mivo::RecordSet *destino, bool *achou)
{
    if (achou)
        *achou = false;
    // A blank id, no target or no data module gives an empty name and leaves *achou false without
    // a fetch.
    if (id.trimmed().isEmpty() || !destino || !mivo::DM)
        return QString();
    QString nome;
    const bool ok = comAguarde(QString(), [&] {
        QThread::msleep(50); // the popup gets painted before the fetch blocks
        // The quoted id is appended straight after sql, so sql must end where a value belongs, as
        // in "... WHERE id = ".
        if (!mivo::DM->BuscarDados(QString(), destino, sql + mivo::QuotedSQL(id)))
            return false;
        // Always reads the "name" column, whatever campoNome a lookup uses.
        nome = destino->asString(QStringLiteral("name"));
        return true;
    });
    if (achou)
        *achou = ok;
    return nome;
}

void TfrmCadastro::mostrarEscolhido(
    QLineEdit *campo, const QString &id, const QString &sqlNome, mivo::RecordSet *destino)
{
    // The id is kept even when the name fetch fails.
    setIdEscolhido(campo, id);
    bool achou = false;
    const QString nome = nomeDoId(sqlNome, id, destino, &achou);
    if (achou)
        campo->setText(nome);
}

// ---- commands

void TfrmCadastro::btNovoClick()
{
    AlternarBotoes();
    AlternarEdicao();
    if (m_config.variante == Variante::Estendida)
        LimparCampos();
    if (m_config.edtID)
        m_config.edtID->setText(NovoID());
    // The mode is set before aposNovo, so the hook already sees Insert.
    setModoEdicao(EditMode::Insert);
    aposNovo();
}

void TfrmCadastro::btPesquisarClick()
{
    const QString sql = m_config.sqlPesquisa ? m_config.sqlPesquisa() : QString();
    // A cancelled search leaves the fields and the current record as they were.
    if (!pesquisar(m_config.rotuloPesquisa, sql, m_config.destinoPesquisa, m_config.ordemPesquisa))
        return;
    // Clearing first means fields the record does not fill show no values left from before.
    // m_registroAtual is set before copiarRegistro so an override can read registroAtual().
    LimparCampos();
    m_registroAtual = m_config.destinoPesquisa;
    copiarRegistro(m_config.destinoPesquisa);
    if (m_config.campoFoco)
        focarSePuder(m_config.campoFoco);
}

void TfrmCadastro::btAlterarClick()
{
    if (temLista()) {
        // With an empty or missing list, Change does nothing: no toggle and no mode change.
        if (!m_config.lista || m_config.lista->recordCount() == 0)
            return;
        AlternarBotoes();
        AlternarEdicao();
        m_registroAtual = m_config.lista;
        copiarRegistro(m_config.lista);
        setModoEdicao(EditMode::Change);
    } else {
        // The change goes on even when this search is cancelled.
        if (m_config.edtID && m_config.edtID->text().isEmpty())
            btPesquisarClick();
        AlternarBotoes();
        AlternarEdicao();
        setModoEdicao(EditMode::Change);
    }
    if (m_config.campoFoco)
        focarSePuder(m_config.campoFoco);
}

void TfrmCadastro::copiarRegistro(mivo::RecordSet *registro)
{
    Q_UNUSED(registro);
}

bool TfrmCadastro::gravar()
{
    // The mode chooses both the statement and the message. Empty SQL, the default of both hooks,
    // or no data module gives false and keeps the window in edit mode.
    const bool incluir = ModoEdicao() == EditMode::Insert;
    const QString sql = incluir ? sqlIncluir() : sqlAlterar();
    if (sql.isEmpty() || !mivo::DM)
        return false;
    const bool ok = mivo::DM->GravarDados(
        incluir ? m_config.msgIncluir : m_config.msgAlterar, sql, m_config.lista);
    if (ok)
        aposGravar(incluir);
    return ok;
}

void TfrmCadastro::btGravarClick()
{
    // Required fields are checked first, then the register's own checks, and the store runs only
    // when both pass.
    if (!CamposObrigatorios() || !validarGravacao())
        return;
    // A failed store stays in edit mode with the typed values: back in browse mode, a
    // later Change would update no row (a failed insert's id is stored nowhere) and
    // still report success.
    if (!gravar())
        return;
    voltarNavegacao();
}

void TfrmCadastro::btCancelarClick()
{
    voltarNavegacao();
}

void TfrmCadastro::voltarNavegacao()
{
    AlternarBotoes();
    AlternarEdicao();
    setModoEdicao(EditMode::Browse);
    // Lookup buttons are disabled after the flip, so they end disabled whether or not
    // AlternarBotoes toggled them.
    for (const CampoPesquisa &p : std::as_const(m_pesquisas))
        if (p.botao)
            p.botao->setEnabled(false);
    aposVoltarNavegacao();
}

bool TfrmCadastro::FormKeyDown(QKeyEvent *event)
{
    // click() emits clicked, so the key runs the same slot as the button. A missing or disabled
    // button leaves the key unhandled, which makes each key follow the mode.
    auto rodar = [this](const char *nome) {
        QToolButton *b = botao(nome);
        if (!b || !b->isEnabled())
            return false;
        b->click();
        return true;
    };
    // Keys with Alt, Ctrl or Meta are passed on untouched.
    if (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_F2:
        return rodar("btNovo");
    case Qt::Key_F3:
        return rodar("btPesquisar");
    case Qt::Key_F5:
        return rodar("btAlterar");
    case Qt::Key_Escape:
        // In edit mode Esc cancels; otherwise it closes the window. Either way the key is
        // consumed.
        if (rodar("btCancelar"))
            return true;
        btFecharClick();
        return true;
    case Qt::Key_F12:
        return rodar("btGravar");
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Without enterComoTab, Enter is left to the focused control.
        if (!m_config.enterComoTab)
            return false;
        focusNextChild();
        return true;
    default:
        return false;
    }
}

bool TfrmCadastro::canClose() const
{
    QToolButton *fechar = botao("btFechar");
    // A form without btFechar can always close.
    return !fechar || fechar->isEnabled();
}
