#pragma once

#include "prompts.h"

#include <QQueue>
#include <QStringList>

namespace mivo::test
{

// Installs itself for its lifetime. Records every message shown and answers questions,
// input boxes and file dialogs from queues filled by the test; an empty queue answers
// No / cancel / empty, so an unexpected prompt never blocks a test.
class ScriptedPrompts final : public Prompts
{
public:
    ScriptedPrompts() { Prompts::install(this); }
    ~ScriptedPrompts() override { Prompts::install(nullptr); }

    QStringList messages; // every message() text, in order
    QStringList details; // the details of every messageWithDetails(), in order
    QStringList questions; // every question() text
    QStringList inputs; // every input() prompt
    QList<bool> inputMasked;

    QQueue<Answer> nextAnswers;
    QQueue<std::optional<QString>> nextInputs;
    QQueue<QString> nextFiles;

    void message(const QString &text, const QString &) override { messages << text; }
    void messageWithDetails(const QString &text, const QString &detail) override
    {
        messages << text;
        details << detail;
    }
    Answer question(const QString &text, const QString &, bool) override
    {
        questions << text;
        return nextAnswers.isEmpty() ? Answer::No : nextAnswers.dequeue();
    }
    std::optional<QString> input(
        const QString &, const QString &prompt, const QString &, bool masked) override
    {
        inputs << prompt;
        inputMasked << masked;
        return nextInputs.isEmpty() ? std::nullopt : nextInputs.dequeue();
    }
    QString openFileName(const QString &, const QString &, const QString &) override
    {
        return nextFiles.isEmpty() ? QString() : nextFiles.dequeue();
    }
    QString saveFileName(const QString &, const QString &, const QString &) override
    {
        return nextFiles.isEmpty() ? QString() : nextFiles.dequeue();
    }

    QString lastMessage() const { return messages.isEmpty() ? QString() : messages.last(); }
    void clear()
    {
        messages.clear();
        details.clear();
        questions.clear();
        inputs.clear();
        inputMasked.clear();
    }
};

} // namespace mivo::test
