#pragma once

#include <string>

// OpenSSL's libcrypto, loaded the first time a digest or a random draw needs it rather than
// with the program: the launcher never uses it, and its relocations alone would add more than
// a mebibyte to the memory of every start.
namespace crypto {

// The functions of the library that the program calls (common/crypto_functions.h, for the
// sources that call them: OpenSSL's headers stay out of everything else).
struct Functions;

// The library's file name the loader asks the system for: its soname on Linux
// ("libcrypto.so.3"), its DLL on Windows ("libcrypto-3-x64.dll").
const std::string &library_file();

// The library's functions, loaded once for the whole process by the first caller (any thread).
// Throws std::runtime_error with a French text naming the library when it cannot be loaded or
// lacks one of them; the next call tries again.
const Functions &functions();

namespace testing {

// The next call of `functions` loads `file` in place of the library the build names; the empty
// text brings that one back. Only for tests, while no digest or draw is running: a library
// already loaded stays in memory.
void load_from(const std::string &file);

} // namespace testing

} // namespace crypto
