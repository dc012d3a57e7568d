#pragma once

#include "variationlist.h"

#include <QDialog>

#include <memory>

namespace Ui
{
class TfrmLista;
}

// The typed list of the bulk item entry and its choices. One for the whole run: the text
// and the choices are still there at the next use.
class TfrmLista final : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmLista(QWidget *parent = nullptr);
    ~TfrmLista() override;

    // The one list dialog, made on first use under the main window.
    static TfrmLista *instancia();

    QString texto() const;
    mivo::ListOptions opcoes() const;

private:
    std::unique_ptr<Ui::TfrmLista> ui;
};
