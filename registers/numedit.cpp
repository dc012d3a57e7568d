/*
 * A right-aligned line edit holding an optional number with a fixed count of decimals. Outside
 * editing it shows the value in Brazilian format, with "R$ " for currency; while focused it shows
 * plain digits with a comma. Focus in switches to that edit text, and focus out parses what was
 * typed back into the stored, rounded value; a read-only change does the same. While editing,
 * valor and vazio read the typed text, so they see keystrokes before focus leaves.
 */
#include "numedit.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLocale>
#include <QRegularExpressionValidator>

#include <cmath>

namespace
{

const QLocale &brasil()
{
    // Built once, on the first call, and shared by every field.
    static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

} // namespace

TNumEdit::TNumEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ajustarValidador();
}

void TNumEdit::setMoeda(bool moeda)
{
    m_moeda = moeda;
    // Currency fixes two decimals and leaving it sets none, so a later setCasas is what decides
    // the final count.
    m_casas = moeda ? 2 : 0;
    ajustarValidador();
    mostrar();
}

void TNumEdit::setCasas(int casas)
{
    // Limited to 0..6: asking for 9 gives 6.
    m_casas = qBound(0, casas, 6);
    ajustarValidador();
    mostrar();
}

double TNumEdit::valor() const
{
    // An empty field reads as 0; only vazio tells empty from zero.
    const auto v = m_editando ? lerDigitado() : m_valor;
    return v.value_or(0.0);
}

void TNumEdit::setValor(double valor)
{
    // Negative, NaN and infinite values are stored as 0.
    if (!std::isfinite(valor) || valor < 0)
        valor = 0;
    const double escala = std::pow(10.0, m_casas);
    // Rounded to the decimals shown: with 2 decimals, 12.346 becomes 1234.6, then 1235, then
    // 12.35.
    m_valor = std::round(valor * escala) / escala;
    mostrar();
}

bool TNumEdit::vazio() const
{
    return !(m_editando ? lerDigitado() : m_valor).has_value();
}

QString TNumEdit::texto() const
{
    if (m_editando)
        return text();
    return textoEdicao();
}

void TNumEdit::limpar()
{
    m_valor.reset();
    mostrar();
}

std::optional<double> TNumEdit::lerDigitado() const
{
    QString digitado = text().trimmed();
    if (digitado.isEmpty())
        return std::nullopt;
    // Comma and dot are both accepted: ",5" becomes ".5", then "0.5".
    digitado.replace(QLatin1Char(','), QLatin1Char('.'));
    if (digitado.startsWith(QLatin1Char('.')))
        digitado.prepend(QLatin1Char('0'));
    bool ok = false;
    const double v = digitado.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

void TNumEdit::mostrar()
{
    setText(m_editando ? textoEdicao() : textoFormatado());
}

QString TNumEdit::textoEdicao() const
{
    if (!m_valor)
        return QString();
    // For example, 1234.5 with 2 decimals gives "1234,50", with no grouping, so lerDigitado can
    // read it back.
    QString s = QString::number(*m_valor, 'f', m_casas);
    return s.replace(QLatin1Char('.'), QLatin1Char(','));
}

QString TNumEdit::textoFormatado() const
{
    if (!m_valor)
        return QString();
    const QString numero = brasil().toString(*m_valor, 'f', m_casas);
    if (m_moeda)
        return QStringLiteral("R$ ") + numero;
    // A plain whole number shows no grouping (1234, not "1.234"); the stored value is truncated to
    // an integer.
    return m_casas == 0 ? QString::number(qint64(*m_valor)) : numero;
}

void TNumEdit::ajustarValidador()
{
    // Validators do not apply to setText(), so the formatted "R$ 1.234,50" shown outside
    // editing is not refused; only what the operator types is checked.
    const QString padrao = m_casas > 0 ? QStringLiteral("\\d{0,13}([.,]\\d{0,%1})?").arg(m_casas)
                                       : QStringLiteral("\\d{0,12}");
    // Typing allows up to 13 integer digits plus up to m_casas decimals, or 12 digits when there
    // are no decimals.
    const QValidator *antigo = validator();
    setValidator(new QRegularExpressionValidator(QRegularExpression(padrao), this));
    // The new validator is installed before the old one is deleted, so the edit never keeps a
    // pointer to a freed validator.
    delete antigo;
}

void TNumEdit::comecarEdicao()
{
    // Read-only fields never switch to the edit text.
    if (isReadOnly() || m_editando)
        return;
    m_editando = true;
    setText(textoEdicao());
}

void TNumEdit::encerrarEdicao()
{
    if (!m_editando)
        return;
    m_editando = false;
    const auto v = lerDigitado();
    if (v)
        setValor(*v);
    else
        limpar();
}

void TNumEdit::focusInEvent(QFocusEvent *event)
{
    comecarEdicao();
    QLineEdit::focusInEvent(event);
}

void TNumEdit::focusOutEvent(QFocusEvent *event)
{
    // The base handler runs first; afterwards the typed text is committed, or the value is cleared
    // when the text does not parse.
    QLineEdit::focusOutEvent(event);
    encerrarEdicao();
}

void TNumEdit::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    // Becoming read-only commits the typed text; becoming editable while focused switches back to
    // the edit text.
    if (event->type() != QEvent::ReadOnlyChange)
        return;
    if (isReadOnly())
        encerrarEdicao();
    else if (hasFocus())
        comecarEdicao();
}
