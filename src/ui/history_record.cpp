/*
 * Writes a history entry and turns any exception into a logged failure and a false result; a
 * StoreError also has its message sent through the failed signal of one shared instance.
 */
#include "ui/history_record.h"

#include "common/failure.h"
#include "store/data_file.h"
#include "store/history.h"

bool record_history(const QString &tool, const QString &detail)
{
    try {
        add_history(tool, detail);
        return true;
    } catch (const store::StoreError &error) {
        failure::log("history");
        report_store_failure(error.message());
    } catch (...) {
        failure::log("history");
    }
    return false;
}

StoreFailures &store_failures()
{
    static StoreFailures instance;
    return instance;
}

void report_store_failure(const QString &message)
{
    emit store_failures().failed(message);
}
