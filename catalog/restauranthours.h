#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QLineEdit;
class QToolButton;

namespace mivo
{
class RecordSet;
}

// The opening-hours panel of the restaurant register: the time_window rows of one
// restaurant, shown one at a time in fourteen "hh:mm" fields, inserted, changed, deleted
// and stepped through. The editor's state is in the captions of btIncluir and
// btAltHorarios ("+"/"A" idle, "G"/"C" inserting, "C"/"G" changing).
//
// The rows always belong to the restaurant the editor was given (setRestaurante): the
// register hands it the restaurant in its ID field whenever that changes, so a change or a
// delete never reaches another restaurant's row.
class HoursEditor final : public QObject
{
    Q_OBJECT

public:
    enum class State { Idle, Inserting, Changing };

    struct Widgets {
        QList<QLineEdit *> campos; // 14: Monday open, Monday close, Tuesday open, ...
        QToolButton *btIncluir = nullptr; // "+" / "G" / "C"
        QToolButton *btAltHorarios = nullptr; // "A" / "C" / "G"
        QToolButton *btExcluir = nullptr; // "-" (SpeedButton9)
        QToolButton *btAnterior = nullptr; // "<" (SpeedButton8)
        QToolButton *btProximo = nullptr; // ">" (SpeedButton10)
    };

    HoursEditor(const Widgets &widgets, QWidget *janela);
    ~HoursEditor() override;

    // The time_window columns in the fields' order (mon_open, mon_close, ... sun_close).
    static const QStringList &colunas();

    // --- statements
    // A new row; each time is "hh:mm", sent with ":00".
    static QString sqlIncluir(
        const QString &idLinha, const QString &idRestaurante, const QStringList &horas);
    // A change of the row; each time "hh:mm".
    static QString sqlAlterar(const QStringList &horas, const QString &idLinha);
    static QString sqlExcluir(const QString &idLinha);

    // "hh:mm" of a field's text ("08:00"); nullopt when it is empty, incomplete or not a time
    // of day (hours 00-23, minutes 00-59).
    static std::optional<QString> horaDoTexto(const QString &texto);

    // --- what the register does with it
    // The restaurant whose rows the editor shows: fetches them (or empties them when `id` is
    // empty) and shows the first. A failed fetch leaves no rows, so nothing acts on rows of
    // the restaurant shown before.
    void setRestaurante(const QString &id);
    QString restaurante() const { return m_restaurante; }
    mivo::RecordSet *linhas() const { return m_linhas; }
    State estado() const { return m_estado; }

    // Whether the register is in browse mode: the panel's buttons work only then.
    void setPainelAtivo(bool ativo);
    // The fields editable for the register's New (else only while inserting or changing).
    void setCamposEditaveis(bool editaveis);
    // Every field := text ("00:00" on New, empty to clear).
    void preencherCampos(const QString &texto);

    // Every field holds a time of day; otherwise says "Horário inválido: " and the field's
    // name, puts the focus there and returns false.
    bool horasValidas();
    // The first row of a new restaurant from the fields (they must be valid); true when stored.
    bool incluirDosCampos(const QString &idRestaurante, const QString &mensagem);
    // Leaves inserting or changing without storing, showing the current row again.
    void cancelar();

    // The field's name in messages ("Segunda - Abre").
    static QString nomeDoCampo(int indice);

public Q_SLOTS:
    void btIncluirClick();
    void btAltHorariosClick();
    void SpeedButton9Click(); // "-"
    void SpeedButton8Click(); // "<"
    void SpeedButton10Click(); // ">"

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void comecarInclusao();
    void gravarInclusao();
    void comecarAlteracao();
    void gravarAlteracao();
    void mostrarLinha();
    bool recarregar(const QString &localizar = QString());
    void setEstado(State estado);
    void aplicarEdicao();
    void atualizarBotoes();
    QStringList horasDosCampos() const;
    QString idLinhaAtual() const;

    Widgets m_w;
    QWidget *m_janela;
    mivo::RecordSet *m_linhas;
    QString m_restaurante;
    State m_estado = State::Idle;
    bool m_painelAtivo = true;
    bool m_camposDoCadastro = false; // editable for the register's New
    bool m_passouDoFim = false; // ">" tried to go past the last row
    bool m_passouDoInicio = false; // "<" tried to go before the first row
};
