// Keeps the clipboard pasteable after the program ends. On X11 a clipboard's
// content lives in the program that set it: where a clipboard manager runs,
// Qt hands the text over to it as the application object goes; where none
// runs, a small background copy of this program serves the text until
// another program takes the clipboard.
#pragma once

namespace morwick::qt {

// The argument that makes this program the background keeper.
inline constexpr char kKeeperArgument[] = "--keep-clipboard";

// True on X11 while some program owns the clipboard; false elsewhere.
bool ClipboardHasOwner();

// Hands what this program last put on the clipboard to a background keeper,
// when it is X11, this program still owns the clipboard and no clipboard
// manager runs. Returns once the keeper holds the clipboard; says so on
// standard error when it could not be started.
void KeepClipboardAfterExit();

// The keeper's whole run: reads the text from standard input, takes the
// clipboard, answers "+" (or "-" when it could not) on standard output, and
// serves the text until another program takes the clipboard.
int RunClipboardKeeper(int argc, char* argv[]);

}  // namespace morwick::qt
