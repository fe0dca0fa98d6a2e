#include "common/crypto_functions.h"

#include <atomic>
#include <forward_list>
#include <mutex>
#include <stdexcept>
#include <type_traits>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace crypto {

namespace {

// A system handle of a loaded library, or null.
using Handle = void *;

Handle open_library(const std::string &file)
{
#ifdef _WIN32
    // The usual search order, as for a DLL named in the executable's imports: the program's
    // folder first.
    const std::wstring wide(file.begin(), file.end()); // a file name of ASCII letters
    return reinterpret_cast<Handle>(LoadLibraryW(wide.c_str()));
#else
    // Searched through the executable's run path too, which names the bundle's lib folder.
    return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
}

void close_library(Handle handle)
{
#ifdef _WIN32
    FreeLibrary(reinterpret_cast<HMODULE>(handle));
#else
    dlclose(handle);
#endif
}

// Null when the library has no such function.
template <class Function> Function find(Handle handle, const char *name)
{
#ifdef _WIN32
    // Through the generic function type, which converts to any other without a warning.
    const auto generic =
        reinterpret_cast<void (*)()>(GetProcAddress(reinterpret_cast<HMODULE>(handle), name));
    return reinterpret_cast<Function>(generic);
#else
    return reinterpret_cast<Function>(dlsym(handle, name));
#endif
}

struct Loader
{
    std::mutex mutex;
    std::atomic<const Functions *> loaded{nullptr};
    std::string file = library_file();
    // Every table ever loaded, kept: a caller may hold one while a test loads another.
    std::forward_list<Functions> tables;
};

Loader &loader()
{
    static Loader instance;
    return instance;
}

const Functions &load(Loader &state)
{
    const std::string &file = state.file;
    const Handle handle = open_library(file);
    if (!handle)
        throw std::runtime_error("la bibliothèque de chiffrement " + file +
                                 " est introuvable ou ne peut pas être chargée");
    Functions table;
    std::string missing;
    const auto resolve = [&](auto &slot, const char *name) {
        slot = find<std::remove_reference_t<decltype(slot)>>(handle, name);
        if (!slot && missing.empty())
            missing = name;
    };
    resolve(table.EVP_MD_fetch, "EVP_MD_fetch");
    resolve(table.EVP_MD_CTX_new, "EVP_MD_CTX_new");
    resolve(table.EVP_MD_CTX_free, "EVP_MD_CTX_free");
    resolve(table.EVP_DigestInit_ex2, "EVP_DigestInit_ex2");
    resolve(table.EVP_DigestUpdate, "EVP_DigestUpdate");
    resolve(table.EVP_DigestFinal_ex, "EVP_DigestFinal_ex");
    resolve(table.ERR_get_error, "ERR_get_error");
    resolve(table.ERR_reason_error_string, "ERR_reason_error_string");
    resolve(table.RAND_bytes, "RAND_bytes");
    if (!missing.empty()) {
        close_library(handle);
        throw std::runtime_error("la bibliothèque de chiffrement " + file +
                                 " n'a pas la fonction " + missing);
    }
    // Never unloaded: digests of detached workers may still run when the program ends.
    state.tables.push_front(table);
    return state.tables.front();
}

} // namespace

const std::string &library_file()
{
    static const std::string file = TAVRENDO_CRYPTO_LIBRARY;
    return file;
}

const Functions &functions()
{
    Loader &state = loader();
    if (const Functions *table = state.loaded.load(std::memory_order_acquire))
        return *table;
    const std::lock_guard lock(state.mutex);
    if (const Functions *table = state.loaded.load(std::memory_order_relaxed))
        return *table;
    const Functions &table = load(state);
    state.loaded.store(&table, std::memory_order_release);
    return table;
}

namespace testing {

void load_from(const std::string &file)
{
    Loader &state = loader();
    const std::lock_guard lock(state.mutex);
    state.file = file.empty() ? library_file() : file;
    state.loaded.store(nullptr, std::memory_order_release);
}

} // namespace testing

} // namespace crypto
