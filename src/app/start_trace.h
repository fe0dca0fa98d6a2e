#pragma once

class QWidget;

// A timeline of the start, for finding where the time goes between the process's creation and
// the launcher's first paint. Silent unless TAVRENDO_START_TRACE is set; then each step is a
// line on standard error: milliseconds since the process was created, and the step's name.
namespace start_trace {

bool enabled();
// The step that just ended.
void mark(const char *step);
// Marks "première peinture" once `window` has painted for the first time, with the process's
// resident memory at that moment.
void watch_first_paint(QWidget *window);

} // namespace start_trace
