#pragma once

namespace mivo
{

// Ends the process at once with `codigo`: no window is asked, nothing is saved. Used by
// "Sair", the log-in's exits and the cancelled first city choice.
// Callers return right after the call: under a test the replacement below does return.
void exitNow(int codigo);

// The GUI tests run the program in their own process and watch it end: the replacement is
// called instead of ending the process and must make the running event loops return (for
// example with QCoreApplication::exit). Returns the one it replaces; nullptr restores the
// real exit.
using ExitHook = void (*)(int codigo);
ExitHook replaceExit(ExitHook novo);

} // namespace mivo
