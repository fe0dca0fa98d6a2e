#pragma once

#include <QObject>
#include <QString>

// Adds a history entry for a tool whose failure to record must not disturb the user: a failed
// write ends quietly here and is handed to the launcher, which tells it once. Safe on any
// thread. Returns whether the entry was written.
bool record_history(const QString &tool, const QString &detail);

// The store's failed data-file writes, raised on any thread. A receiver on the UI thread gets
// them there through a queued connection.
class StoreFailures final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StoreFailures)

public:
    using QObject::QObject;

signals:
    void failed(const QString &message);
};

// The program's one instance.
StoreFailures &store_failures();

// Raises a failed data-file write (from any thread).
void report_store_failure(const QString &message);
