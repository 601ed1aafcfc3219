// The status bar: one line of status in the host terminal's window title and on the display.
#pragma once

void supervisor_status_bar_init(void);
void supervisor_status_bar_update(void);
void supervisor_status_bar_request_update(bool force_dirty);
void supervisor_status_bar_suspend(void);
void supervisor_status_bar_resume(void);
void supervisor_status_bar_clear(void);

// The sinks of supervisor.status_bar.
bool supervisor_status_bar_get_console(void);
void supervisor_status_bar_set_console(bool enabled);
bool supervisor_status_bar_get_display(void);
void supervisor_status_bar_set_display(bool enabled);
