#pragma once

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <string>

// OpenSSL's libcrypto, loaded the first time a digest or a random draw needs it rather than
// with the program: the launcher never uses it, and its relocations alone would add more than
// a mebibyte to the memory of every start.
namespace crypto {

// The functions of the library that the program calls, under their own names.
struct Functions
{
    decltype(&::EVP_MD_fetch) EVP_MD_fetch = nullptr;
    decltype(&::EVP_MD_CTX_new) EVP_MD_CTX_new = nullptr;
    decltype(&::EVP_MD_CTX_free) EVP_MD_CTX_free = nullptr;
    decltype(&::EVP_DigestInit_ex2) EVP_DigestInit_ex2 = nullptr;
    decltype(&::EVP_DigestUpdate) EVP_DigestUpdate = nullptr;
    decltype(&::EVP_DigestFinal_ex) EVP_DigestFinal_ex = nullptr;
    decltype(&::ERR_get_error) ERR_get_error = nullptr;
    decltype(&::ERR_reason_error_string) ERR_reason_error_string = nullptr;
    decltype(&::RAND_bytes) RAND_bytes = nullptr;
};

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
