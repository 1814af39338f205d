/* Test-only observer that runs inside the updater's process (the setupapi
 * stand-in is loaded there). Started only when LMX_SIM_AGENT names a file:
 * it appends a JSON line to that file whenever what the dialog shows
 * changes, including the Close command's state, which another process
 * cannot read under Wine. With LMX_SIM_AGENT_RESOURCES naming a file too,
 * it appends the process's handle, thread and memory counts there each
 * time it is sent the registered message "LmxSimAgentMeasure". */
#pragma once

void UiAgentStartIfAsked(void);

/* Subclasses the dialog now if it exists and is not watched yet. Called at
 * the top of the device enumeration: a check reports to the dialog only
 * after enumerating, so the agent then sees every report. */
void UiAgentWatchDialog(void);
