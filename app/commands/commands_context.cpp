/*
 * CommandsCtx returns the commands' shared record, looked up under kUIContextCommands.
 */
#include "app/commands/commands_context.h"

CommandsContext& CommandsCtx() { return UIContextRecord<CommandsContext>(kUIContextCommands); }
