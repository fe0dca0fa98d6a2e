#pragma once

#include <QString>

#include <functional>

// Adds a history entry for a tool whose failure to record must not disturb the user: a failed
// write ends quietly here and is handed to the launcher, which tells it once. Safe on any
// thread. Returns whether the entry was written.
bool record_history(const QString &tool, const QString &detail);

// Hands a failed data-file write to the launcher (from any thread).
void report_store_failure(const QString &message);

// The launcher's receiver of such failures, called on the UI thread; empty to stop.
void set_store_failure_sink(std::function<void(const QString &)> sink);
