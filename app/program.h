#pragma once

#include <QStringList>

#include <optional>

namespace mivo
{

// The whole program once QApplication exists: the application title, the settings (a clear
// message and exit code 1 when they cannot be used), the forms in start-up order, the main
// window with its first show (log-in, city) and the message loop. Returns the exit code.
// main() runs it; the GUI tests run it too, with their own dialog seam and exit hook.
// A command line other than --help and --version that Qt's parser refuses ends with code 2
// and the parser's message on stderr.
int runProgram(const QStringList &argumentos);

// --help and --version, answered on stdout before any window exists (no display needed).
// The exit code when the command line asked for one of them.
std::optional<int> answerInfoOptions(const QStringList &argumentos);

// Qt's own texts (print preview, file dialogs, standard buttons, the command line's help) in
// Portuguese, from Qt's translations (qt6-translations-l10n). False when they are missing:
// Qt's English texts stay.
bool loadQtTranslations();

} // namespace mivo
