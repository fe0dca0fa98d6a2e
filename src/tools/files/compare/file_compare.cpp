/*
 * Tells whether two files hold the same content, by size first and by digest when the sizes agree.
 */
#include "tools/files/compare/file_compare.h"

#include "common/digest.h"
#include "common/paths.h"

namespace fs = std::filesystem;

namespace files {

Verdict compare_files(const fs::path &a, const fs::path &b, const FileDigest &digest,
                      const task::Control *control)
{
    const std::uint64_t size_a = paths::file_size(a);
    const std::uint64_t size_b = paths::file_size(b);
    if (size_a != size_b)
        return Verdict::Different;
    if (control)
        control->set_total_bytes(size_a + size_b);
    // Keeping the `control` pointer is enough: the lambda is called twice below and is gone when
    // this function returns.
    const FileDigest sha256 = digest ? digest : FileDigest([control](const fs::path &file) {
        return digest::sha256_file(file, control);
    });
    const std::string digest_a = sha256(a);
    const std::string digest_b = sha256(b);
    return digest_a == digest_b ? Verdict::Identical : Verdict::Different;
}

} // namespace files
