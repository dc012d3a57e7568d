#pragma once

#include <QStringList>

namespace mivo
{

// The whole program once QApplication exists: the application title, the settings (a clear
// message and exit code 1 when they cannot be used), the forms in start-up order, the main
// window with its first show (log-in, city) and the message loop. Returns the exit code.
// main() runs it; the GUI tests run it too, with their own dialog seam and exit hook.
int runProgram(const QStringList &argumentos);

} // namespace mivo
