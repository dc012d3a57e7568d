#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

#include <memory>

class QTimer;

namespace Ui
{
class TfrmPesquisaImg;
}

namespace mivo
{
class RecordSet;
class RecordSetModel;
} // namespace mivo

// The picture search: products of every restaurant whose name holds a text, with a preview
// of each one's picture, so a product can take over a picture already on the server.
// The caller sets Assunto, TextoSQL and the search text (setTextoBusca), runs exec(), and on
// Accepted reads `img` of Destino's current record and the preview (imagem()).
class TfrmPesquisaImg final : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmPesquisaImg(QWidget *parent = nullptr);
    ~TfrmPesquisaImg() override;

    QString Assunto; // " Produtos": shown in the wait popup and the strip
    QString TextoSQL; // the select of the next load
    mivo::RecordSet *Destino = nullptr; // the dialog's own qrPesProdutos, ordered by name

    void setTextoBusca(const QString &texto);
    // The preview: the chosen row's picture; null when it could not be fetched.
    QImage imagem() const { return m_preview; }
    QTimer *tmLoad() const { return m_tmLoad; }

public Q_SLOTS:
    void tmLoadTimer();
    void SpeedButton1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buscarImagem(const QString &nome);
    void mostrarPrevia(const QImage &imagem);
    void centralizarNaPrincipal();

    std::unique_ptr<Ui::TfrmPesquisaImg> ui;
    mivo::RecordSetModel *m_model = nullptr;
    QTimer *m_tmLoad = nullptr;
    QImage m_preview;
    bool m_carregando = false;
};
