#pragma once

#include <QLineEdit>

#include <optional>

// The numeric edit of the registers: money with two decimals shown as "R$ 1.234,50", or
// plain whole numbers. While it has the focus and is editable it shows the bare number
// ("1234,50") so it can be typed; otherwise the formatted text. A point typed as decimal
// separator is taken as the comma. Negative numbers are not taken: every amount and
// quantity the registers keep is zero or more.
//
// In a .ui file: promote a QLineEdit to NumberEdit and set the dynamic properties
// "moeda" (bool) and, for other than 2 or 0 decimals, "casas" (int).
class NumberEdit final : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(bool moeda READ moeda WRITE setMoeda)
    Q_PROPERTY(int casas READ casas WRITE setCasas)
    Q_PROPERTY(double valor READ valor WRITE setValor)

public:
    explicit NumberEdit(QWidget *parent = nullptr);

    bool moeda() const { return m_moeda; }
    void setMoeda(bool moeda); // also sets 2 decimals (0 when switched off)
    int casas() const { return m_casas; }
    void setCasas(int casas);

    // The number; 0 when empty.
    double valor() const;
    void setValor(double valor);
    // No number typed (the required check treats it as an empty text).
    bool vazio() const;
    // The number as the operator reads it, without "R$" and grouping: "12,50", "7";
    // empty when there is no number.
    QString texto() const;
    // Leaves it without a number.
    void limpar();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    std::optional<double> lerDigitado() const;
    void mostrar();
    QString textoEdicao() const;
    QString textoFormatado() const;
    void ajustarValidador();
    void comecarEdicao();
    void encerrarEdicao();

    std::optional<double> m_valor;
    bool m_moeda = false;
    int m_casas = 0;
    bool m_editando = false;
};
