#include "ui/history_record.h"

#include "common/failure.h"
#include "store/data_file.h"
#include "store/history.h"
#include "ui/worker.h"

namespace {

std::function<void(const QString &)> &sink()
{
    static std::function<void(const QString &)> installed;
    return installed;
}

} // namespace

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

void report_store_failure(const QString &message)
{
    worker::post_to_ui([message] {
        if (sink())
            sink()(message);
    });
}

void set_store_failure_sink(std::function<void(const QString &)> receiver)
{
    sink() = std::move(receiver);
}
