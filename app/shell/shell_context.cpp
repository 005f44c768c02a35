/*
 * Gives the shell's one ShellContext record from the application's context records.
 */
#include "app/shell/shell_context.h"

ShellContext& ShellCtx() { return UIContextRecord<ShellContext>(kUIContextShell); }
