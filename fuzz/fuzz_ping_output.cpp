// The ping output decoder: any captured bytes, as Windows (CP850) and as Linux (UTF-8) output,
// through the same path as a finished run.
#include "tools/system/ping.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const auto os : {platform::Os::Windows, platform::Os::Other}) {
        const QString text = ping::decode_output(bytes, os);
        if (text.contains(u'\r'))
            __builtin_trap(); // every line end is folded to LF
        platform::RunResult run;
        run.outcome = platform::RunResult::Outcome::Finished;
        run.out = bytes;
        run.err = bytes.left(16);
        (void)ping::result_text(run, os);
    }
    return 0;
}
