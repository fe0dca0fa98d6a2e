#pragma once

#include <functional>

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
// The same, and `later` runs once that first paint is drawn and flushed (from the event loop,
// not within the paint), whether the timeline is on or not.
void watch_first_paint(QWidget *window, std::function<void()> later);

} // namespace start_trace
