#pragma once

#include <QDialog>
#include <memory>

namespace Ui
{
class TfrmSobre;
}

// About box: logo, name and version; created for one showing and freed by its caller.
class TfrmSobre final : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmSobre(QWidget *parent = nullptr);
    ~TfrmSobre() override;

    void setVersao(const QString &versao);
    QString versao() const;

private:
    std::unique_ptr<Ui::TfrmSobre> ui;
};
