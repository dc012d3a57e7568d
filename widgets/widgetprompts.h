#pragma once

#include "prompts.h"

namespace mivo
{

// The program's dialog seam on real widgets: message and question boxes, the one-line input
// box (masked with "*" when asked) and the file dialogs, each over the active window.
class WidgetPrompts final : public Prompts
{
public:
    void message(const QString &text, const QString &caption) override;
    void messageWithDetails(const QString &text, const QString &details) override;
    Answer question(const QString &text, const QString &caption, bool withCancel) override;
    std::optional<QString> input(const QString &caption, const QString &prompt,
        const QString &defaultText, bool masked) override;
    QString openFileName(
        const QString &caption, const QString &filter, const QString &dir) override;
    QString saveFileName(
        const QString &caption, const QString &filter, const QString &dir) override;

    // "Imagens|*.jpg;*.png|Todos|*.*" (the old form) becomes "Imagens (*.jpg *.png);;Todos (*)";
    // a filter already in Qt's form is kept.
    static QString qtFilter(const QString &filter);
};

} // namespace mivo
