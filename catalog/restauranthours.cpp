/*
 * Drives the opening-hours panel through a three-state machine (Idle, Inserting, Changing) kept in
 * m_estado and mirrored in the captions of btIncluir and btAltHorarios. Each click on those two
 * buttons is dispatched on that state to begin, store or cancel. The fourteen line edits map by
 * index to colunas(), so field i reads and writes column i, and mostrarLinha copies the record
 * set's current row into them. Stores go through mivo::DM->GravarDados with statements from the
 * static sql* helpers, after which recarregar refetches the restaurant's rows and finds the stored
 * one again. setEstado and atualizarBotoes run after every change of state, rows or position, so
 * the read-only flags and button enablement follow them.
 */
#include "restauranthours.h"

#include "helpers.h"
#include "prompts.h"
#include "recordset.h"
#include "untDM.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

using mivo::QuotedSQL;

namespace
{

// These are the captions setEstado writes on the two state buttons. The state itself lives in
// m_estado and is never read back from a caption.
const QString Incluir = QStringLiteral("+");
const QString Alterar = QStringLiteral("A");
const QString Gravar = QStringLiteral("G");
const QString Cancelar = QStringLiteral("C");

// Shows a passing confirmation through the data module's mostrarAguarde callback. It does nothing
// when there is no data module or the callback is unset, so callers need no checks of their own.
void confirmar(const QString &mensagem)
{
    if (mivo::DM && mivo::DM->mostrarAguarde)
        mivo::DM->mostrarAguarde(mensagem);
}

} // namespace

// The editor is parented to the window, and m_linhas is parented to the editor, so both go away
// with the window. Fields start read-only, and each one gets this object as its event filter for
// the auto-advance. setEstado(Idle) sets the captions and enablement before any restaurant has
// been given.
HoursEditor::HoursEditor(const Widgets &widgets, QWidget *janela)
    : QObject(janela)
    , m_w(widgets)
    , m_janela(janela)
    , m_linhas(mivo::TDM::create(mivo::TDM::Set::TimeWindow, this))
{
    // Index i of campos pairs with colunas().at(i) and nomeDoCampo(i), which both assume exactly
    // fourteen entries. mostrarLinha indexes colunas() by field index, so more fields would read
    // past its end.
    Q_ASSERT(m_w.campos.size() == 14);
    for (QLineEdit *campo : std::as_const(m_w.campos)) {
        campo->setReadOnly(true);
        campo->installEventFilter(this);
    }
    connect(m_w.btIncluir, &QAbstractButton::clicked, this, &HoursEditor::btIncluirClick);
    connect(m_w.btAltHorarios, &QAbstractButton::clicked, this, &HoursEditor::btAltHorariosClick);
    connect(m_w.btExcluir, &QAbstractButton::clicked, this, &HoursEditor::SpeedButton9Click);
    connect(m_w.btAnterior, &QAbstractButton::clicked, this, &HoursEditor::SpeedButton8Click);
    connect(m_w.btProximo, &QAbstractButton::clicked, this, &HoursEditor::SpeedButton10Click);
    setEstado(State::Idle);
}

HoursEditor::~HoursEditor() = default;

// The list is built once, on the first call. Day is the outer loop and side the inner one, so even
// indices are opening columns and odd ones closing columns; for example, index 5 is wed_close.
const QStringList &HoursEditor::colunas()
{
    static const QStringList nomes = [] {
        QStringList lista;
        for (const char *dia : { "mon", "tue", "wed", "thu", "fri", "sat", "sun" })
            for (const char *lado : { "open", "close" })
                lista << QString::fromLatin1(dia) + QLatin1Char('_') + QString::fromLatin1(lado);
        return lista;
    }();
    return nomes;
}

// Uses the same index layout as colunas(): index 5 gives dias[2] and is odd, so it reads "Quarta -
// Fecha". Any index outside 0..13 gives an empty name.
QString HoursEditor::nomeDoCampo(int indice)
{
    static const char *const dias[]
        = { "Segunda", "Terça", "Quarta", "Quinta", "Sexta", "Sábado", "Domingo" };
    if (indice < 0 || indice >= 14)
        return QString();
    return QString::fromUtf8(dias[indice / 2])
        + (indice % 2 == 0 ? QStringLiteral(" - Abre") : QStringLiteral(" - Fecha"));
}

// Values follow the colunas() order after id and restaurant_id, and each time gets ":00" seconds,
// so "08:30" is sent as 08:30:00. horas must hold fourteen times for the column count and value
// count to match.
QString HoursEditor::sqlIncluir(
    const QString &idLinha, const QString &idRestaurante, const QStringList &horas)
{
    QStringList valores { QuotedSQL(idLinha), QuotedSQL(idRestaurante) };
    for (const QString &hora : horas)
        valores << QuotedSQL(hora + QStringLiteral(":00"));
    return QStringLiteral("INSERT INTO time_window(id,restaurant_id,")
        + colunas().join(QLatin1Char(',')) + QStringLiteral(") values (")
        + valores.join(QStringLiteral(", ")) + QStringLiteral(");");
}

// Pairs columns with times up to the shorter of the two lists, so a short list updates only the
// leading columns. Unlike sqlIncluir, the times are sent without ":00" appended.
QString HoursEditor::sqlAlterar(const QStringList &horas, const QString &idLinha)
{
    QStringList partes;
    for (int i = 0; i < colunas().size() && i < horas.size(); ++i) {
        // The opening columns carry two blanks before the equals sign, as the program
        // always wrote them.
        const QString literal
            = colunas().at(i) + (i % 2 == 0 ? QStringLiteral("  = ") : QStringLiteral(" = "));
        partes << literal + QuotedSQL(horas.at(i));
    }
    return QStringLiteral("update time_window set ") + partes.join(QStringLiteral(", "))
        + QStringLiteral(" where id = ") + QuotedSQL(idLinha) + QLatin1Char(';');
}

QString HoursEditor::sqlExcluir(const QString &idLinha)
{
    return QStringLiteral("delete from time_window where id = ") + QuotedSQL(idLinha)
        + QLatin1Char(';');
}

// After trimming, only exactly "hh:mm" is accepted. " 8:00" trims to "8:00", which has four
// characters and is rejected; "24:00" passes the digit check but fails hours > 23. The trimmed
// text is returned, so surrounding blanks never reach the SQL.
std::optional<QString> HoursEditor::horaDoTexto(const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.size() != 5 || t.at(2) != QLatin1Char(':'))
        return std::nullopt;
    for (int i : { 0, 1, 3, 4 })
        if (t.at(i) < QLatin1Char('0') || t.at(i) > QLatin1Char('9'))
            return std::nullopt;
    const int horas = t.left(2).toInt();
    const int minutos = t.mid(3, 2).toInt();
    if (horas > 23 || minutos > 59)
        return std::nullopt;
    return t;
}

// ---- what the register does with it

void HoursEditor::setRestaurante(const QString &id)
{
    // Any insert or change in progress is dropped first, so nothing typed for the previous
    // restaurant is stored under the new id.
    setEstado(State::Idle);
    m_restaurante = id;
    bool leu = false;
    if (!id.isEmpty() && mivo::DM)
        leu = mivo::DM->BuscarDados(QString(), m_linhas,
            QStringLiteral("select * from time_window where restaurant_id = ") + QuotedSQL(id));
    // A failed fetch leaves the record set as it was: it would still hold the rows of the
    // restaurant shown before.
    if (!leu)
        m_linhas->emptyDataSet();
    // Rewinding and clearing both edge flags re-enables "<" and ">" for the new list. With no
    // rows, mostrarLinha clears every field.
    m_linhas->first();
    m_passouDoFim = m_passouDoInicio = false;
    mostrarLinha();
    atualizarBotoes();
}

void HoursEditor::setPainelAtivo(bool ativo)
{
    // Turning the panel off in the middle of an edit cancels it and restores the current row's
    // values. Otherwise the panel would stay in an edit state, where atualizarBotoes enables the
    // two state buttons regardless of m_painelAtivo.
    if (!ativo && m_estado != State::Idle)
        cancelar();
    m_painelAtivo = ativo;
    atualizarBotoes();
}

void HoursEditor::setCamposEditaveis(bool editaveis)
{
    m_camposDoCadastro = editaveis;
    aplicarEdicao();
}

void HoursEditor::aplicarEdicao()
{
    // Fields are editable in either edit state, or when the register asks for it; otherwise they
    // are read-only. setEstado and setCamposEditaveis both come through here, so neither one
    // overrides the other.
    const bool editaveis = m_estado != State::Idle || m_camposDoCadastro;
    for (QLineEdit *campo : std::as_const(m_w.campos))
        campo->setReadOnly(!editaveis);
}

void HoursEditor::preencherCampos(const QString &texto)
{
    for (QLineEdit *campo : std::as_const(m_w.campos))
        campo->setText(texto);
}

// Checks fields in order and stops at the first bad one. For example, with Monday valid and
// Tuesday's opening empty, the message names "Terça - Abre" and focus goes to field 2. displayText
// is checked, so what the user sees is what gets validated.
bool HoursEditor::horasValidas()
{
    for (int i = 0; i < m_w.campos.size(); ++i) {
        QLineEdit *campo = m_w.campos.at(i);
        if (horaDoTexto(campo->displayText()))
            continue;
        mivo::Prompts::instance().message(QStringLiteral("Horário inválido: ") + nomeDoCampo(i));
        campo->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

// The row gets a fresh id from mivo::NovoID. Without a data module or restaurant id the call
// returns false and writes nothing. It does not validate, so callers run horasValidas first.
bool HoursEditor::incluirDosCampos(const QString &idRestaurante, const QString &mensagem)
{
    if (!mivo::DM || idRestaurante.isEmpty())
        return false;
    return mivo::DM->GravarDados(
        mensagem, sqlIncluir(mivo::NovoID(), idRestaurante, horasDosCampos()));
}

// No refetch: mostrarLinha rewrites the fields from the record set's current row, which discards
// whatever was typed.
void HoursEditor::cancelar()
{
    setEstado(State::Idle);
    mostrarLinha();
    atualizarBotoes();
}

// ---- the buttons

void HoursEditor::btIncluirClick()
{
    // One button with three meanings: it begins an insert when idle, stores it while inserting,
    // and cancels while changing, when its caption reads "C".
    switch (m_estado) {
    case State::Idle:
        comecarInclusao();
        break;
    case State::Inserting:
        gravarInclusao();
        break;
    case State::Changing:
        cancelar();
        break;
    }
}

void HoursEditor::btAltHorariosClick()
{
    // Mirror of btIncluirClick: it begins a change when idle, cancels an insert, and stores a
    // change.
    switch (m_estado) {
    case State::Idle:
        comecarAlteracao();
        break;
    case State::Inserting:
        cancelar();
        break;
    case State::Changing:
        gravarAlteracao();
        break;
    }
}

void HoursEditor::comecarInclusao()
{
    // Rows are written only for a stored restaurant: never with an empty restaurant id.
    if (!m_painelAtivo || m_restaurante.isEmpty())
        return;
    // Fields start empty, so every time must be typed; horasValidas rejects any field left blank.
    preencherCampos(QString());
    setEstado(State::Inserting);
    m_w.campos.first()->setFocus(Qt::OtherFocusReason);
    m_w.campos.first()->setCursorPosition(0); // typing starts at the hours
}

void HoursEditor::gravarInclusao()
{
    if (!horasValidas() || !mivo::DM)
        return;
    // The id is generated before the insert so that recarregar can find and show the new row after
    // the refetch.
    const QString id = mivo::NovoID();
    // A failed insert stays inserting, with the fields as typed.
    if (!mivo::DM->GravarDados(QStringLiteral("Horarios incluídos com sucesso"),
            sqlIncluir(id, m_restaurante, horasDosCampos())))
        return;
    setEstado(State::Idle);
    recarregar(id);
}

void HoursEditor::comecarAlteracao()
{
    // There is nothing to change without a current row. The fields keep that row's values as the
    // starting point and become editable through setEstado.
    if (!m_painelAtivo || m_linhas->recordCount() == 0)
        return;
    setEstado(State::Changing);
    m_w.campos.first()->setFocus(Qt::OtherFocusReason);
    m_w.campos.first()->setCursorPosition(0);
}

void HoursEditor::gravarAlteracao()
{
    // The row id is taken before the write. Navigation is disabled outside Idle, so the update
    // targets the row that was shown when the change began.
    const QString id = idLinhaAtual();
    if (id.isEmpty() || !horasValidas() || !mivo::DM)
        return;
    // A failed change stays changing, with the typed values.
    if (!mivo::DM->GravarDados(QString(), sqlAlterar(horasDosCampos(), id)))
        return;
    setEstado(State::Idle);
    // "Concluído" only when the row is still there, now with the new times.
    if (recarregar(id))
        confirmar(QStringLiteral("Concluído"));
    else
        mivo::Prompts::instance().message(
            QStringLiteral("Esse horário não existe mais: foi excluído em outro lugar."));
}

// Deletes the current row, but only after a Yes to the question. Nothing happens in an edit state,
// with the panel off or without a current row.
void HoursEditor::SpeedButton9Click()
{
    const QString id = idLinhaAtual();
    if (m_estado != State::Idle || !m_painelAtivo || id.isEmpty() || !mivo::DM)
        return;
    if (mivo::Prompts::instance().question(
            QStringLiteral("Excluir horários"), QStringLiteral("Atenção"))
        != mivo::Prompts::Answer::Yes)
        return;
    if (!mivo::DM->GravarDados(QString(), sqlExcluir(id)))
        return;
    // After the delete, recarregar looks for the deleted id. The confirmation appears only when
    // the refetched list no longer holds it, and the first row is then shown.
    if (!recarregar(id))
        confirmar(QStringLiteral("Concluído"));
}

void HoursEditor::SpeedButton8Click()
{
    if (m_estado != State::Idle || !m_painelAtivo || m_linhas->recordCount() == 0)
        return;
    // An unchanged recNo after prior() is taken as being at the first row. The flag then disables
    // "<" until a move the other way or a reload clears it.
    const int antes = m_linhas->recNo();
    m_linhas->prior();
    m_passouDoInicio = m_linhas->recNo() == antes;
    m_passouDoFim = false;
    mostrarLinha();
    atualizarBotoes();
}

void HoursEditor::SpeedButton10Click()
{
    if (m_estado != State::Idle || !m_painelAtivo || m_linhas->recordCount() == 0)
        return;
    // An unchanged recNo after next() is taken as being at the last row, and ">" is disabled until
    // a move back or a reload.
    const int antes = m_linhas->recNo();
    m_linhas->next();
    m_passouDoFim = m_linhas->recNo() == antes;
    m_passouDoInicio = false;
    mostrarLinha();
    atualizarBotoes();
}

// ---- inside

bool HoursEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Four digits typed in a row fill a field and go on to the next one.
    if (event->type() == QEvent::KeyRelease) {
        auto *campo = qobject_cast<QLineEdit *>(watched);
        const auto *tecla = static_cast<QKeyEvent *>(event);
        // Acts on key release, after the digit is already in the text. A cursor past position 4
        // means five characters precede it, the length of "hh:mm". Read-only or unfocused fields
        // are skipped, so browsing never moves focus.
        if (campo && m_w.campos.contains(campo) && !campo->isReadOnly() && campo->hasFocus()
            && tecla->key() >= Qt::Key_0 && tecla->key() <= Qt::Key_9
            && campo->cursorPosition() > 4) {
            // A synthetic Tab press moves focus along the window's tab order, not to a fixed next
            // field.
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QApplication::sendEvent(campo, &tab);
        }
    }
    // The event is never consumed, so the field still handles every key itself.
    return QObject::eventFilter(watched, event);
}

void HoursEditor::mostrarLinha()
{
    // A negative recNo counts as no current row, the same test idLinhaAtual uses.
    const bool vazio = m_linhas->recordCount() == 0 || m_linhas->recNo() < 0;
    for (int i = 0; i < m_w.campos.size(); ++i) {
        QLineEdit *campo = m_w.campos.at(i);
        const QString coluna = colunas().at(i);
        if (vazio || m_linhas->isNull(coluna))
            campo->clear();
        else
            campo->setText(m_linhas->asString(coluna).left(5)); // "08:00:00" shows "08:00"
    }
}

// Refetches only when there is a data module and a restaurant, and the fetch result is not
// checked. If the fetch fails, the record set keeps its previous rows and locate searches those.
// The return value tells callers whether the given id is present.
bool HoursEditor::recarregar(const QString &localizar)
{
    if (mivo::DM && !m_restaurante.isEmpty())
        mivo::DM->BuscarDados(QString(), m_linhas,
            QStringLiteral("select * from time_window where restaurant_id = ")
                + QuotedSQL(m_restaurante));
    bool achou = false;
    if (!localizar.isEmpty())
        achou = m_linhas->locate(QStringLiteral("id"), localizar);
    if (!achou)
        m_linhas->first();
    m_passouDoFim = m_passouDoInicio = false;
    mostrarLinha();
    atualizarBotoes();
    return achou;
}

void HoursEditor::setEstado(State estado)
{
    m_estado = estado;
    switch (estado) {
    case State::Idle:
        m_w.btIncluir->setText(Incluir);
        m_w.btAltHorarios->setText(Alterar);
        break;
    case State::Inserting:
        m_w.btIncluir->setText(Gravar);
        m_w.btAltHorarios->setText(Cancelar);
        break;
    case State::Changing:
        m_w.btIncluir->setText(Cancelar);
        m_w.btAltHorarios->setText(Gravar);
        break;
    }
    // Re-applied on every state change, so the read-only flags and enablement always follow
    // m_estado.
    aplicarEdicao();
    atualizarBotoes();
}

void HoursEditor::atualizarBotoes()
{
    // While editing, only the two state buttons work, as store and cancel. Delete and navigation
    // stay off, so the current row cannot change under an edit.
    if (m_estado != State::Idle) {
        m_w.btIncluir->setEnabled(true);
        m_w.btAltHorarios->setEnabled(true);
        m_w.btExcluir->setEnabled(false);
        m_w.btAnterior->setEnabled(false);
        m_w.btProximo->setEnabled(false);
        return;
    }
    const bool linhas = m_painelAtivo && m_linhas->recordCount() > 0;
    // Insert needs only an active panel and a restaurant, not existing rows. Change, delete and
    // navigation need at least one row, and the edge flags turn off whichever direction already
    // hit an end.
    m_w.btIncluir->setEnabled(m_painelAtivo && !m_restaurante.isEmpty());
    m_w.btAltHorarios->setEnabled(linhas);
    m_w.btExcluir->setEnabled(linhas);
    m_w.btAnterior->setEnabled(linhas && !m_passouDoInicio);
    m_w.btProximo->setEnabled(linhas && !m_passouDoFim);
}

// Each field gives its normalised "hh:mm" when valid and its raw text otherwise, so callers
// validate first.
QStringList HoursEditor::horasDosCampos() const
{
    QStringList horas;
    for (QLineEdit *campo : std::as_const(m_w.campos))
        horas << horaDoTexto(campo->displayText()).value_or(campo->displayText());
    return horas;
}

// Returns an empty id when there is no current row, and callers treat an empty id as nothing to
// act on.
QString HoursEditor::idLinhaAtual() const
{
    if (m_linhas->recordCount() == 0 || m_linhas->recNo() < 0)
        return QString();
    return m_linhas->asString(QStringLiteral("id"));
}
