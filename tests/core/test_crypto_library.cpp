// libcrypto, loaded by the first digest or random draw and not before; what a digest and a draw
// say when it cannot be loaded.
#include "common/crypto_functions.h"
#include "common/digest.h"
#include "common/secure_random.h"

#include <QTest>

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

Q_DECLARE_METATYPE(std::function<void()>)

namespace {

// Whether the process has the library in memory, without loading it.
bool loaded(const std::string &file)
{
#ifdef _WIN32
    const std::wstring wide(file.begin(), file.end());
    return GetModuleHandleW(wide.c_str()) != nullptr;
#else
    void *handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
#endif
}

std::string sha256_of_abc()
{
    digest::Digest digest(digest::Algorithm::Sha256);
    digest.start();
    digest.update("abc", 3);
    return digest.finish();
}

const char *const ABC_SHA256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// Loads the library the build names again when the test ends, however it ends.
struct BackToTheBuildsLibrary
{
    ~BackToTheBuildsLibrary() { crypto::testing::load_from({}); }
};

} // namespace

class TestCryptoLibrary : public QObject
{
    Q_OBJECT

private slots:
    // First: nothing of this program has drawn or digested yet.
    void loaded_by_the_first_digest_only()
    {
        const std::string &file = crypto::library_file();
        QVERIFY(!file.empty());
        QVERIFY2(!loaded(file), file.c_str());
        QCOMPARE(sha256_of_abc(), std::string(ABC_SHA256));
        QVERIFY2(loaded(file), file.c_str());
    }

    void missing_library_data()
    {
        QTest::addColumn<std::function<void()>>("use");
        QTest::addRow("digest") << std::function<void()>([] { sha256_of_abc(); });
        QTest::addRow("MD5 digest")
            << std::function<void()>([] { digest::Digest md5(digest::Algorithm::Md5); });
        QTest::addRow("random draw") << std::function<void()>([] {
            std::array<std::uint8_t, 4> bytes{};
            secure::random_bytes(bytes);
        });
        QTest::addRow("random number") << std::function<void()>([] { secure::random_below(10); });
    }

    // The failure names the library in French, and the library comes back once it is there.
    void missing_library()
    {
        QFETCH(std::function<void()>, use);
        const BackToTheBuildsLibrary back;
        crypto::testing::load_from("libcrypto-absente.so.0");
        try {
            use();
            QFAIL("no failure");
        } catch (const std::runtime_error &failure) {
            QCOMPARE(QString::fromUtf8(failure.what()),
                     QStringLiteral("la bibliothèque de chiffrement libcrypto-absente.so.0 est "
                                    "introuvable ou ne peut pas être chargée"));
        }
        crypto::testing::load_from({});
        use();
        QCOMPARE(sha256_of_abc(), std::string(ABC_SHA256));
    }

    // A library that loads but is not libcrypto: the first function it lacks is named.
    void library_without_the_functions()
    {
#ifdef _WIN32
        const std::string other = "kernel32.dll";
#else
        const std::string other = "libc.so.6";
#endif
        const BackToTheBuildsLibrary back;
        crypto::testing::load_from(other);
        try {
            secure::random_below(10);
            QFAIL("no failure");
        } catch (const std::runtime_error &failure) {
            QCOMPARE(QString::fromUtf8(failure.what()),
                     QStringLiteral("la bibliothèque de chiffrement %1 n'a pas la fonction "
                                    "EVP_MD_fetch")
                         .arg(QString::fromStdString(other)));
        }
    }

    // Threads that need the library at the same moment share one load.
    void threads_share_one_load()
    {
        crypto::testing::load_from({});
        std::vector<const crypto::Functions *> seen(8, nullptr);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < seen.size(); ++i)
            threads.emplace_back([&seen, i] { seen[i] = &crypto::functions(); });
        for (std::thread &thread : threads)
            thread.join();
        const std::set<const crypto::Functions *> distinct(seen.begin(), seen.end());
        QCOMPARE(distinct.size(), std::size_t(1));
        QVERIFY(*distinct.begin() != nullptr);
        QVERIFY((*distinct.begin())->RAND_bytes != nullptr);
    }
};

QTEST_GUILESS_MAIN(TestCryptoLibrary)
#include "test_crypto_library.moc"
