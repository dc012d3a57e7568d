/*
 * Implements the program's dialog calls on Qt's standard boxes: each is parented to the active
 * modal widget or else the active window, takes the program's name as title when the caption is
 * empty and shows Portuguese button texts; the file dialogs first turn a pipe-separated filter
 * into Qt's own form.
 */
#include "widgetprompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace mivo
{

namespace
{

QWidget *janelaAtiva()
{
    // A modal dialog on screen wins over the active window, so a box raised from inside a modal
    // dialog is parented to that dialog.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

QString titulo(const QString &caption)
{
    return caption.isEmpty() ? QStringLiteral("Mivo Desktop") : caption;
}

} // namespace

void WidgetPrompts::message(const QString &text, const QString &caption)
{
    QMessageBox caixa(QMessageBox::NoIcon, titulo(caption), text, QMessageBox::Ok, janelaAtiva());
    caixa.exec();
}

void WidgetPrompts::messageWithDetails(const QString &text, const QString &details)
{
    QMessageBox caixa(
        QMessageBox::Warning, titulo(QString()), text, QMessageBox::Ok, janelaAtiva());
    caixa.setDetailedText(details);
    caixa.exec();
}

Prompts::Answer WidgetPrompts::question(
    const QString &text, const QString &caption, bool withCancel)
{
    QMessageBox::StandardButtons botoes = QMessageBox::Yes | QMessageBox::No;
    if (withCancel)
        botoes |= QMessageBox::Cancel;
    QMessageBox caixa(QMessageBox::Question, titulo(caption), text, botoes, janelaAtiva());
    // Yes and No are added on every call, so button() finds both here; the & marks the Alt
    // shortcut letter.
    caixa.button(QMessageBox::Yes)->setText(QStringLiteral("&Sim"));
    caixa.button(QMessageBox::No)->setText(QStringLiteral("&Não"));
    if (withCancel)
        caixa.button(QMessageBox::Cancel)->setText(QStringLiteral("Cancelar"));
    switch (caixa.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    // Any other result, such as the box closed when no Cancel was offered, counts as No.
    default:
        return withCancel ? Answer::Cancel : Answer::No;
    }
}

std::optional<QString> WidgetPrompts::input(
    const QString &caption, const QString &prompt, const QString &defaultText, bool masked)
{
    QInputDialog caixa(janelaAtiva());
    caixa.setInputMode(QInputDialog::TextInput);
    caixa.setWindowTitle(titulo(caption));
    caixa.setLabelText(prompt);
    caixa.setTextValue(defaultText);
    caixa.setOkButtonText(QStringLiteral("OK"));
    caixa.setCancelButtonText(QStringLiteral("Cancelar"));
    if (masked) {
        caixa.setTextEchoMode(QLineEdit::Password);
        // Every typed character shows as "*" (the style's own mask is a bullet).
        caixa.setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    }
    // A cancelled box gives nullopt, which the caller can tell apart from an accepted empty text.
    if (caixa.exec() != QDialog::Accepted)
        return std::nullopt;
    return caixa.textValue();
}

QString WidgetPrompts::openFileName(
    const QString &caption, const QString &filter, const QString &dir)
{
    return QFileDialog::getOpenFileName(janelaAtiva(), caption, dir, qtFilter(filter));
}

QString WidgetPrompts::saveFileName(
    const QString &caption, const QString &filter, const QString &dir)
{
    return QFileDialog::getSaveFileName(janelaAtiva(), caption, dir, qtFilter(filter));
}

QString WidgetPrompts::qtFilter(const QString &filter)
{
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    const QStringList partes = filter.split(QLatin1Char('|'));
    QStringList filtros;
    // Walks name/pattern pairs, and a trailing name with no pattern is dropped;
    // "Imagens|*.jpg;*.png" gives the name "Imagens" and the patterns "*.jpg *.png".
    for (qsizetype i = 0; i + 1 < partes.size(); i += 2) {
        QString padroes = partes.at(i + 1);
        padroes.replace(QLatin1Char(';'), QLatin1Char(' '));
        // "*.*" becomes "*" so that names without an extension are listed too.
        padroes.replace(QStringLiteral("*.*"), QStringLiteral("*"));
        QString nome = partes.at(i);
        // The old form often repeats the patterns in the name: "Imagens (*.jpg)".
        const qsizetype parentese = nome.indexOf(QLatin1Char('('));
        // Only a parenthesis after the first character cuts the name: "Imagens (*.jpg)" becomes
        // "Imagens" before the patterns are appended again.
        if (parentese > 0)
            nome = nome.left(parentese).trimmed();
        filtros << QStringLiteral("%1 (%2)").arg(nome, padroes);
    }
    return filtros.join(QStringLiteral(";;"));
}

} // namespace mivo
