/*
 * Line edit for a non-negative number held in m_valor, rounded to m_casas places, with two faces:
 * outside editing it shows the Brazilian-formatted text (with "R$ " when moeda), and while editing
 * it shows plain digits with a decimal comma. Gaining focus or becoming editable switches to
 * editing; losing focus or becoming read-only reads the typed text back into m_valor and
 * reformats.
 */
#include "numberedit.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLocale>
#include <QRegularExpressionValidator>

#include <cmath>

namespace
{

const QLocale &brasil()
{
    static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

} // namespace

NumberEdit::NumberEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ajustarValidador();
}

void NumberEdit::setMoeda(bool moeda)
{
    m_moeda = moeda;
    // Currency means two places; a later setCasas can still change that.
    m_casas = moeda ? 2 : 0;
    ajustarValidador();
    mostrar();
}

void NumberEdit::setCasas(int casas)
{
    // Clamped to 0..6, so 9 gives 6 places.
    m_casas = qBound(0, casas, 6);
    ajustarValidador();
    mostrar();
}

double NumberEdit::valor() const
{
    // While editing, the typed, not yet committed text counts; empty or unreadable text gives 0.
    const auto v = m_editando ? lerDigitado() : m_valor;
    return v.value_or(0.0);
}

void NumberEdit::setValor(double valor)
{
    // Negative, NaN and infinite values become 0. With 0 places 2.5 is stored as 3, since
    // std::round rounds halves away from zero.
    if (!std::isfinite(valor) || valor < 0)
        valor = 0;
    const double escala = std::pow(10.0, m_casas);
    m_valor = std::round(valor * escala) / escala;
    mostrar();
}

bool NumberEdit::vazio() const
{
    return !(m_editando ? lerDigitado() : m_valor).has_value();
}

QString NumberEdit::texto() const
{
    if (m_editando)
        return text();
    return textoEdicao();
}

void NumberEdit::limpar()
{
    m_valor.reset();
    mostrar();
}

std::optional<double> NumberEdit::lerDigitado() const
{
    QString digitado = text().trimmed();
    if (digitado.isEmpty())
        return std::nullopt;
    // Either separator is accepted: ",5" becomes "0.5" before conversion.
    digitado.replace(QLatin1Char(','), QLatin1Char('.'));
    if (digitado.startsWith(QLatin1Char('.')))
        digitado.prepend(QLatin1Char('0'));
    bool ok = false;
    const double v = digitado.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

void NumberEdit::mostrar()
{
    setText(m_editando ? textoEdicao() : textoFormatado());
}

QString NumberEdit::textoEdicao() const
{
    if (!m_valor)
        return QString();
    QString s = QString::number(*m_valor, 'f', m_casas);
    return s.replace(QLatin1Char('.'), QLatin1Char(','));
}

QString NumberEdit::textoFormatado() const
{
    if (!m_valor)
        return QString();
    const QString numero = brasil().toString(*m_valor, 'f', m_casas);
    if (m_moeda)
        return QStringLiteral("R$ ") + numero;
    // With no places and no currency, no thousands grouping: 1234 shows as "1234", not "1.234".
    return m_casas == 0 ? QString::number(qint64(*m_valor)) : numero;
}

void NumberEdit::ajustarValidador()
{
    // Validators do not apply to setText(), so the formatted "R$ 1.234,50" shown outside
    // editing is not refused; only what the operator types is checked.
    const QString padrao = m_casas > 0 ? QStringLiteral("\\d{0,13}([.,]\\d{0,%1})?").arg(m_casas)
                                       : QStringLiteral("\\d{0,12}");
    const QValidator *antigo = validator();
    // Up to 13 integer digits (12 with no places) and no sign, so a negative number cannot be
    // typed. The old validator is deleted only after the new one is set.
    setValidator(new QRegularExpressionValidator(QRegularExpression(padrao), this));
    delete antigo;
}

void NumberEdit::comecarEdicao()
{
    if (isReadOnly() || m_editando)
        return;
    m_editando = true;
    setText(textoEdicao());
}

void NumberEdit::encerrarEdicao()
{
    if (!m_editando)
        return;
    m_editando = false;
    // Empty or unreadable typed text clears the value instead of setting 0.
    const auto v = lerDigitado();
    if (v)
        setValor(*v);
    else
        limpar();
}

void NumberEdit::focusInEvent(QFocusEvent *event)
{
    comecarEdicao();
    QLineEdit::focusInEvent(event);
}

void NumberEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    encerrarEdicao();
}

void NumberEdit::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() != QEvent::ReadOnlyChange)
        return;
    // Becoming read-only commits the typed text; becoming editable while focused enters editing at
    // once.
    if (isReadOnly())
        encerrarEdicao();
    else if (hasFocus())
        comecarEdicao();
}
